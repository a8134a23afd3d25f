/*
 * Tests the definition parser from the bottom up: finding a separator while skipping escapes,
 * parsing leg phrases and relation chains, parsing whole lines into fields, and splitting
 * catalogue text into lines. The parsed legs and relations are flattened into short notation
 * strings, so each case compares a single string.
 */
#include "engine/spreadfinder/DefinitionParser.h"

#include <gtest/gtest.h>

#include "CatalogueHelpers.h"
#include "platform/text/Strings.h"

namespace {

using namespace spreadfinder_test;

TEST(FindUnescapedChar, StepsOverEveryEscapePair) {
  // In a\|b|c, the escaped bar at index 2 is skipped and the plain bar at index 4 is found; in
  // a\\|b, the pair of backslashes is consumed as one escape, so the bar at index 3 counts.
  EXPECT_EQ(FindUnescapedChar(u"a\\|b|c", u'|'), 4u);
  EXPECT_EQ(FindUnescapedChar(u"a\\\\|b", u'|'), 3u) << "an escaped backslash does not escape the bar";
  EXPECT_EQ(FindUnescapedChar(u"a\\|", u'|'), std::nullopt);
  EXPECT_EQ(FindUnescapedChar(u"", u'|'), std::nullopt);
}

struct LegCase {
  const char* text;
  const char* legs;
};

// Legs are separated by spaces; each leg is b or s, then a count that is omitted when it is 1,
// then c, p or u for the leg type, and an #op suffix when an operator was read (for example, "sell
// 2n calls" gives "s2c").
TEST(ParseStrategyLegs, QuantityTokensAndSides) {
  const LegCase cases[] = {
      {"buy n calls", "bc"},
      {"sell 2n calls", "s2c"},
      {"buy >n calls", "bc#op5"},
      {"sell <=2n puts", "s2p#op1"},
      {"buy <>n puts", "bp#op5"},  // ">" is tried before "<", so "<>" reads as ">"
      {"buy >=n calls", "bc#op2"},
      {"sell 3 put", "s3p"},
      {"buy under", "bu"},
      {"sell stock", "su"},
      {"buy 12 calls", "b12c"},
      {"buy 1 call & sell 2 call", "bc s2c"},
      {"sell put  & buy put  & buy put  & sell put", "sp bp bp sp"},
      {"Buy Call", "su"},  // case-sensitive: neither "buy" nor "call"
  };
  for (const LegCase& c : cases) EXPECT_EQ(LegsNotation(ParseStrategyLegs(plat::U16(c.text))), c.legs) << c.text;
}

struct RelationCase {
  const char* text;
  const char* prefix;
  const char* relations;
};

TEST(ParseLegRelations, ChainsCommasAndStops) {
  // Each neighbour pair in a chain becomes one relation, a comma starts a new chain, and parsing
  // stops at the first unknown operator or missing prefix, keeping the relations read before it.
  const RelationCase cases[] = {
      {"str1 < str2 < str3", "str", "1<2 2<3"},
      {"str1 = str4 < str2 = str3", "str", "1=4 4<2 2=3"},
      {"str1 = str2, str3 = str4", "str", "1=2 3=4"},
      {"exp3 > exp1, exp3 > exp2, exp4 > exp1, exp4 > exp2", "exp", "3>1 3>2 4>1 4>2"},
      {"str10 >= str2 != str3 <= str1", "str", "10>=2 2!=3 3<=1"},
      {"", "str", ""},
      {"str1 < str2 => str3", "str", "1<2"},   // an unknown operator ends the field
      {"str1 < 2", "str", ""},                 // a missing prefix ends it too
      {"exp1 < exp2", "str", ""},
  };
  for (const RelationCase& c : cases)
    EXPECT_EQ(RelationsNotation(ParseLegRelations(plat::U16(c.text), plat::U16(c.prefix))), c.relations) << c.text;
}

TEST(ParseDefinitionLine, FieldsEscapesAndSeparators) {
  CStrategyDefinition d;
  ASSERT_TRUE(ParseDefinitionLine(u"  A\\|B\\t |buy n calls & sell n calls| str1 < str2 |same exp| Says \\'x\\'\\nthen\\\\y  | ignored", u'|', d));
  EXPECT_EQ(d.name.View(), u"A|B\t");
  EXPECT_EQ(LegsNotation(d.legs), "bc sc");
  EXPECT_EQ(RelationsNotation(d.strikeRelations), "1<2");
  EXPECT_EQ(RelationsNotation(d.expirationRelations), "1=2");
  EXPECT_EQ(d.description.View(), u"Says 'x'\nthen\\y");
}

TEST(ParseDefinitionLine, NeedsFourSeparators) {
  CStrategyDefinition d;
  // Two separators fail, and the escaped bar in the second line does not count, so three
  // separators fail too; four separators pass even with an empty description.
  EXPECT_FALSE(ParseDefinitionLine(u"Name | buy call | str1 = str2", u'|', d));
  EXPECT_FALSE(ParseDefinitionLine(u"Name | buy call | | same exp \\| no", u'|', d));
  ASSERT_TRUE(ParseDefinitionLine(u"Name | buy call & buy put & sell put | | same exp |", u'|', d));
  EXPECT_EQ(d.description.Length(), 0);
  EXPECT_EQ(RelationsNotation(d.expirationRelations), "1=2 2=3") << "same exp ties each leg to the next";
  ASSERT_TRUE(ParseDefinitionLine(u"One | sell put | | same exp | d", u'|', d));
  EXPECT_TRUE(d.expirationRelations.empty()) << "one leg has nothing to tie";
}

TEST(ForEachDefinitionLine, SkipsCommentsAndBlankLinesAndKeepsEscapesTogether) {
  // A line whose first non-blank character is a quote is a comment, but an escaped quote is kept;
  // an escaped newline keeps the line together; lines of only whitespace are skipped; leading
  // blanks are trimmed; and a last line without a line break is still delivered.
  const std::string text =
      "' title\r\n"
      "\r\n"
      "   \t' indented comment | a | b | c | d\r\n"
      "  first | x\r\n"
      "\\' not a comment\r\n"
      "escaped \\\nbreak\n"
      "   \t  \r\n"
      "last";
  std::vector<std::u16string> lines;
  ForEachDefinitionLine(text, [&](std::u16string_view line) { lines.emplace_back(line); });
  const std::vector<std::u16string> expected = {u"first | x", u"\\' not a comment", u"escaped \\\nbreak", u"last"};
  EXPECT_EQ(lines, expected);
}

TEST(ForEachDefinitionLine, CutsOverlongLinesAndConvertsUtf8) {
  // The 2000-character line is cut to the maximum length, and the UTF-8 bytes of the second line
  // are converted to the UTF-16 text that the test expects.
  const std::string text = std::string(2000, 'a') + "\r\nd\xC3\xA9j\xC3\xA0\r\n";
  std::vector<std::u16string> lines;
  ForEachDefinitionLine(text, [&](std::u16string_view line) { lines.emplace_back(line); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), kMaxDefinitionLineLength);
  EXPECT_EQ(lines[1], u"d\u00E9j\u00E0");
}

}  // namespace
