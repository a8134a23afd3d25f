/*
 * Checks the compiled-in strategy catalogue against a golden table. The forty-five active
 * definitions must appear in text order with their legs and relations, be exact, carry a
 * description and have distinct name hashes. Further tests cover the raw text's CR LF layout and
 * line limit, and the fifteen retired strategies kept as comment lines. They also cover how
 * normalization reorders legs and renumbers relations, and the ordering used for identification.
 */
#include <gtest/gtest.h>

#include <set>

#include "CatalogueHelpers.h"
#include "platform/text/Strings.h"
#include "resources/strategies/StrategyCatalogue.h"

namespace {

using namespace spreadfinder_test;

// One row per active definition, in the helpers' notation, with legs numbered from 1.
struct GoldenDefinition {
  const char* name;
  const char* legs;
  const char* strikes;
  const char* expirations;
};

// The catalogue as it reads, leg numbers from 1. "Strangle Long", "Covered Put Write" and the two
// "Iron Butterfly" lines carry the corrections that make them what their names say.
const GoldenDefinition kGolden[] = {
    {"Bear Call Spread", "bc sc", "1>2", "1=2"},
    {"Bear Put Spread", "bp sp", "1>2", "1=2"},
    {"Box Spread", "bc sc bp sp", "1=4 4<2 2=3", "1=2 2=3 3=4"},
    {"Bull Call Spread", "bc sc", "1<2", "1=2"},
    {"Bull Put Spread", "bp sp", "1<2", "1=2"},
    {"Butterfly Call Long", "bc s2c bc", "1<2 2<3", "1=2 2=3"},
    {"Butterfly Call Short", "sc b2c sc", "1<2 2<3", "1=2 2=3"},
    {"Butterfly Put Long", "bp s2p bp", "1<2 2<3", "1=2 2=3"},
    {"Butterfly Put Short", "sp b2p sp", "1<2 2<3", "1=2 2=3"},
    {"Calendar Call Long", "bc sc", "1=2", "1>2"},
    {"Calendar Call Short", "bc sc", "1=2", "1<2"},
    {"Calendar Put Long", "bp sp", "1=2", "1>2"},
    {"Calendar Put Short", "bp sp", "1=2", "1<2"},
    {"Call Long", "bc", "", ""},
    {"Call Short", "sc", "", ""},
    {"Christmas Tree Call Long", "bc sc sc", "1<2 2<3", "1=2 2=3"},
    {"Christmas Tree Call Short", "sc bc bc", "1<2 2<3", "1=2 2=3"},
    {"Christmas Tree Put Long", "sp sp bp", "1<2 2<3", "1=2 2=3"},
    {"Christmas Tree Put Short", "bp bp sp", "1<2 2<3", "1=2 2=3"},
    {"Covered Call Write", "sc bu", "", ""},
    {"Covered Put Write", "sp su", "", ""},
    {"Fence Long", "bp sc bu", "1<2", "1=2 2=3"},
    {"Fence Short", "sp bc su", "1<2", "1=2 2=3"},
    {"Iron Butterfly Long", "sp bp bc sc", "1<2 2=3 3<4", "1=2 2=3 3=4"},
    {"Iron Butterfly Short", "bp sp sc bc", "1<2 2=3 3<4", "1=2 2=3 3=4"},
    {"Put Long", "bp", "", ""},
    {"Put Short", "sp", "", ""},
    {"Straddle Long", "bc bp", "1=2", "1=2"},
    {"Straddle Short", "sp sc", "1=2", "1=2"},
    {"Strangle Long", "bc bp", "1>2", "1=2"},
    {"Strangle Short", "sp sc", "1<2", "1=2"},
    {"Married Put", "bp bu", "", ""},
    {"Jelly Roll", "bp sc sp bc", "1=2 3=4", "3>1 3>2 4>1 4>2"},
    {"Condor Long Call", "bc sc sc bc", "4>3 3>2 2>1", "1=2 2=3 3=4"},
    {"Condor Short Call", "sc bc bc sc", "4>3 3>2 2>1", "1=2 2=3 3=4"},
    {"Condor Long Put", "bp sp sp bp", "4>3 3>2 2>1", "1=2 2=3 3=4"},
    {"Condor Short Put", "sp bp bp sp", "4>3 3>2 2>1", "1=2 2=3 3=4"},
    {"Call Ratio Spread 1-2", "bc s2c", "2>1", "1=2"},
    {"Call Ratio Spread 1-3", "bc s3c", "2>1", "1=2"},
    {"Call Ratio Back-Spread 1-2", "sc b2c", "2>1", "1=2"},
    {"Call Ratio Back-Spread 1-3", "sc b3c", "2>1", "1=2"},
    {"Put Ratio Spread 1-2", "bp s2p", "2<1", "1=2"},
    {"Put Ratio Spread 1-3", "bp s3p", "2<1", "1=2"},
    {"Put Ratio Back-Spread 1-2", "sp b2p", "2<1", "1=2"},
    {"Put Ratio Back-Spread 1-3", "sp b3p", "2<1", "1=2"},
};

TEST(StrategyCatalogue, YieldsTheFortyFiveDefinitionsInOrderWithTheirLegsAndRelations) {
  const auto definitions = ParseCatalogue();
  // Stops on a count mismatch, since every later index pairing would be off.
  ASSERT_EQ(definitions.size(), std::size(kGolden));
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    const CStrategyDefinition& d = definitions[i];
    const GoldenDefinition& g = kGolden[i];
    SCOPED_TRACE(g.name);
    EXPECT_EQ(plat::Utf16ToUtf8(d.name.View()), g.name);
    EXPECT_EQ(LegsNotation(d.legs), g.legs);
    EXPECT_EQ(RelationsNotation(d.strikeRelations), g.strikes);
    EXPECT_EQ(RelationsNotation(d.expirationRelations), g.expirations);
    // Every active definition must be exact and carry a description longer than twenty characters.
    EXPECT_TRUE(d.IsExact());
    EXPECT_GT(d.description.Length(), 20);
  }
}

TEST(StrategyCatalogue, NamesHaveDistinctHashes) {
  const auto definitions = ParseCatalogue();
  std::set<std::uint32_t> hashes;
  // Any two names sharing a hash would leave the set smaller than the list.
  for (const CStrategyDefinition& d : definitions) hashes.insert(d.name.Hash());
  EXPECT_EQ(hashes.size(), definitions.size());
}

// CR LF lines within the line limit; the fifteen retired strategies stay in the text as comments.
TEST(StrategyCatalogue, TextLayout) {
  const std::string text(StrategyCatalogueText());
  std::vector<std::string> lines;
  // Splits on CR LF only. A final line without CR LF fails the ASSERT rather than being dropped
  // silently.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  std::vector<std::string> retired;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), kMaxDefinitionLineLength);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "no bare CR or LF";
    // Only lines starting with "' " are comment lines. Their remainder is parsed, and a single
    // definition marks a retired strategy unless the line is the quick reference.
    if (line.rfind("' ", 0) != 0) continue;
    std::vector<CStrategyDefinition> parsed = ParseAll(line.substr(2));
    if (parsed.size() == 1 && line.find("Quick reference") == std::string::npos)
      retired.push_back(plat::Utf16ToUtf8(parsed[0].name.View()));
  }
  const std::vector<std::string> expected = {
      "Back Spread Call", "Back Spread Put", "Ratio Spread Call", "Ratio Spread Put",
      "Semi-Underlying Long", "Semi-Underlying Short", "Synthetic Call Long", "Synthetic Call Short",
      "Synthetic Put Long", "Synthetic Put Short", "Synthetic Underlying Long", "Synthetic Underlying Short",
      "Collar", "Strip", "Strap"};
  // Order matters: the retired strategies must appear in this text order.
  EXPECT_EQ(retired, expected);
}

TEST(StrategyCatalogue, CondorShortPutParsesLikeCondorLongPutWithSidesExchanged) {
  const auto all = NormalizedCatalogue();
  const CStrategyDefinition& shortPut = all.at(u"Condor Short Put");
  CStrategyDefinition longPut = all.at(u"Condor Long Put");
  // Flipping every side of Condor Long Put must reproduce Condor Short Put's legs and relations
  // exactly.
  for (tagSTRATEGYLEG& leg : longPut.legs) leg.isBuy = !leg.isBuy;
  EXPECT_EQ(shortPut.legs, longPut.legs);
  EXPECT_EQ(shortPut.strikeRelations, longPut.strikeRelations);
  EXPECT_EQ(shortPut.expirationRelations, longPut.expirationRelations);
}

struct ReorderCase {
  const char* name;
  const char* legs;
  const char* strikes;
  const char* expirations;
};

// Underlying legs first, then calls, then puts, by the exchange rule; relations follow their legs.
TEST(StrategyCatalogue, ReorderingExamples) {
  // Iron Butterfly Long "sp bp bc sc" becomes "bc sc sp bp", so old legs 3, 4, 1, 2 become 1, 2,
  // 3, 4. Its strike relations 1<2, 2=3 and 3<4 are therefore renumbered to 3<4, 4=1 and 1<2.
  const ReorderCase cases[] = {
      {"Iron Butterfly Long", "bc sc sp bp", "3<4 4=1 1<2", "3=4 4=1 1=2"},
      {"Fence Long", "bu sc bp", "3<2", "3=2 2=1"},
      {"Jelly Roll", "sc bc sp bp", "4=1 3=2", "3>4 3>1 2>4 2>1"},
      {"Covered Put Write", "su sp", "", ""},
      {"Strangle Long", "bc bp", "1>2", "1=2"},
      {"Strangle Short", "sc sp", "2<1", "2=1"},
  };
  const auto all = NormalizedCatalogue();
  for (const ReorderCase& c : cases) {
    const CStrategyDefinition& d = all.at(plat::U16(c.name));
    EXPECT_EQ(LegsNotation(d.legs), c.legs) << c.name;
    EXPECT_EQ(RelationsNotation(d.strikeRelations), c.strikes) << c.name;
    EXPECT_EQ(RelationsNotation(d.expirationRelations), c.expirations) << c.name;
  }
}

TEST(StrategyCatalogue, IdentificationOrderPutsLooserQuantityTestsFirstAndKeepsTies) {
  // Builds a one-leg definition from the two lambda arguments, so only they differ between the
  // compared definitions.
  auto legs = [](std::int32_t kind, std::int32_t op) {
    CStrategyDefinition d;
    d.legs.push_back({0, 1, 0, kind, 1, op});
    return d;
  };
  // Equal definitions compare false both ways, as a strict ordering needs for ties to keep their
  // place.
  EXPECT_FALSE(CompareDefinitionOrder(legs(1, 3), legs(1, 3)));
  EXPECT_TRUE(CompareDefinitionOrder(legs(1, 5), legs(1, 3)));
  EXPECT_FALSE(CompareDefinitionOrder(legs(1, 3), legs(1, 5)));
  // A higher first argument orders first, and so does an op of 5 over 3.
  EXPECT_TRUE(CompareDefinitionOrder(legs(2, 0), legs(1, 0)));
  // Any one-leg definition orders before an empty one.
  EXPECT_TRUE(CompareDefinitionOrder(legs(1, 3), CStrategyDefinition{}));
}

}  // namespace
