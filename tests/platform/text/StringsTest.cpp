/*
 * Checks the layer's text routines: UTF-8 to UTF-16 round trips, replacement of malformed input by
 * U+FFFD, the well-formedness test, the search for unpaired surrogates, case-insensitive
 * comparison and HTML escaping.
 */
#include "platform/text/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, Utf8RoundTripsThroughUtf16) {
  const std::string samples[] = {"", "IBM", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x93\x88 chart"};
  for (const auto& s : samples) EXPECT_EQ(plat::Utf16ToUtf8(plat::Utf8ToUtf16(s)), s) << s;
  // A four-byte UTF-8 sequence encodes a code point above U+FFFF, which UTF-16 stores as two
  // units.
  EXPECT_EQ(plat::Utf8ToUtf16("\xF0\x9F\x93\x88").size(), 2u);  // a surrogate pair
}

TEST(Strings, MalformedInputBecomesReplacementCharacter) {
  // The bad byte becomes one U+FFFD and decoding resumes at the next byte, so 'b' survives.
  EXPECT_EQ(plat::Utf8ToUtf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
  EXPECT_EQ(plat::Utf8ToUtf16("\xC3"), std::u16string(1, 0xFFFD));         // truncated
  // The overlong form gets one replacement per byte, two in all, rather than one for the pair.
  EXPECT_EQ(plat::Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD}));  // overlong
  // A lone surrogate is written as the three-byte UTF-8 form of U+FFFD.
  EXPECT_EQ(plat::Utf16ToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");  // lone surrogate
}

// Exactly the texts that would lose nothing in the conversion are well formed: a U+FFFD written
// out is a character like any other.
TEST(Strings, WellFormedTextIsTheTextConvertedWithoutReplacement) {
  struct {
    const char* text;
    bool wellFormed;
  } const kCases[] = {
      {"", true},           {"caf\xC3\xA9", true},     {"\xEF\xBF\xBD", true},      {"\xF0\x9F\x98\x80", true},
      {"caf\xE9", false},    {"\x80", false},           {"\xC3", false},             {"\xC0\xAF", false},
      {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"ab\xEF\xBF", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plat::IsWellFormedUtf8(c.text), c.wellFormed);
  }
  // npos means every surrogate is paired; otherwise the index of the first lone unit is returned,
  // whether it is a high unit with no low after it (1), a low unit with no high before it (2), or
  // a high unit at the very end (0).
  EXPECT_EQ(plat::FindUnpairedSurrogate(u"ab\U0001F600c"), std::u16string_view::npos);
  EXPECT_EQ(plat::FindUnpairedSurrogate(std::u16string{u'a', 0xD83D, u'b'}), 1u);
  EXPECT_EQ(plat::FindUnpairedSurrogate(std::u16string{u'a', u'b', 0xDE00}), 2u);
  EXPECT_EQ(plat::FindUnpairedSurrogate(std::u16string{0xD83D}), 0u);
}

TEST(Strings, CompareNoCaseFoldsAsciiAndLatin1) {
  struct Case { std::u16string a, b; int sign; } cases[] = {
      {u"ibm", u"IBM", 0}, {u"Model Price", u"MODEL PRICE", 0}, {u"\u00e9t\u00e9", u"\u00c9T\u00c9", 0},
      {u"abc", u"abd", -1}, {u"ab", u"abc", -1}, {u"b", u"A", 1}, {u"", u"", 0},
      {u"_", u"A", -1},  // folding is to lower case, as _wcsicmp does: 0x5F < 0x61
  };
  for (const auto& c : cases) {
    const int r = plat::CompareNoCase(c.a, c.b);
    // (r > 0) - (r < 0) maps any result to -1, 0 or 1, so only the sign of CompareNoCase is
    // compared.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << plat::Utf16ToUtf8(c.a) << " vs " << plat::Utf16ToUtf8(c.b);
  }
  EXPECT_TRUE(plat::EqualsNoCase(std::string_view("dalmux"), std::string_view("DALMUX")));
}

}  // namespace

TEST(Strings, HtmlEscapeWritesTheFiveMarkupCharactersAsEntities) {
  // Only the five characters <, >, &, " and ' are replaced; the other text, including the UTF-8
  // bytes below, passes through unchanged.
  EXPECT_EQ(plat::HtmlEscape("<b>&\"x'"), "&lt;b&gt;&amp;&quot;x&#39;");
  EXPECT_EQ(plat::HtmlEscape("plain caf\xc3\xa9 1.5"), "plain caf\xc3\xa9 1.5");
  EXPECT_EQ(plat::HtmlEscape(""), "");
  EXPECT_EQ(plat::HtmlEscape("&amp;"), "&amp;amp;") << "an entity already there is text too";
}
