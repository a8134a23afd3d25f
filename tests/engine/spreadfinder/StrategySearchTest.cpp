/*
 * Checks the spread finder's combination search from start to finish. Chain turns compact quote
 * rows into a candidate list, and the Search fixture indexes that list with CCandidateIndex. It
 * then runs CStrategySearch for one strategy taken from a catalogue that is built once per suite.
 * Symbols flattens the matches into slash-joined leg names, so whole result lists can be compared
 * at once. The search tests cover pairing rules, expiration rules, quantity sizing and stopping
 * the search through its callback, and SizeToCapital is also exercised directly against a table of
 * costs and capitals.
 */
#include "engine/spreadfinder/StrategySearch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CatalogueHelpers.h"
#include "engine/spreadfinder/CapitalSizing.h"
#include "platform/text/Strings.h"

namespace {

using namespace spreadfinder_test;

// One chain row as a test writes it: stock and put are given as 0 or 1, and expiryKey is a day
// count that Chain also turns into an expiration in seconds.
struct Quote {
  const char* symbol;
  bool stock;
  bool put;
  double strike;
  double bid;
  double ask;
  std::int32_t expiryKey;
};

// Candidates keep the order of the initializer list; last is the bid/ask midpoint and expiration
// is expiryKey days in seconds, so key 30 gives 2592000.
SpreadfinderCandidateList Chain(std::initializer_list<Quote> quotes) {
  SpreadfinderCandidateList list;
  for (const Quote& q : quotes) {
    tagSPREADFINDERCANDIDATE c;
    c.symbol.Assign(plat::U16(q.symbol));
    c.isStock = q.stock;
    c.isPut = q.put;
    c.strike = q.strike;
    c.bid = q.bid;
    c.ask = q.ask;
    c.last = (q.bid + q.ask) / 2;
    c.expiryKey = q.expiryKey;
    c.expiration = q.expiryKey * 86400;
    list.push_back(c);
  }
  return list;
}

class Search : public ::testing::Test {
 protected:
  // The catalogue is shared by every test in the suite and freed in TearDownTestSuite; lookups use
  // at(), so an unknown strategy name throws std::out_of_range.
  static void SetUpTestSuite() { s_catalogue = new auto(NormalizedCatalogue()); }
  static void TearDownTestSuite() { delete s_catalogue; }

  // Each call builds a fresh index over the list and runs one search with a callback that does
  // nothing, collecting matches in the order the search appends them.
  std::vector<tagSPREADFINDERMATCH> Find(const char* strategy, const SpreadfinderCandidateList& list,
                                         std::int32_t capital = 1000000) {
    CCandidateIndex root(list);
    std::vector<tagSPREADFINDERMATCH> matches;
    CStrategySearch(root, s_catalogue->at(plat::U16(strategy)), capital, [] {}).Run(matches);
    return matches;
  }

  // "C40/S45" style: each leg's symbol, joined by "/", one entry per match.
  static std::vector<std::string> Symbols(const std::vector<tagSPREADFINDERMATCH>& matches) {
    std::vector<std::string> result;
    for (const auto& m : matches) {
      std::string text;
      // The separator is added only between legs, so a one-leg match appears as its bare symbol.
      for (const CTradeLeg& leg : m.legs) text += (text.empty() ? "" : "/") + plat::Utf16ToUtf8(leg.symbol.View());
      result.push_back(text);
    }
    return result;
  }

  static std::map<std::u16string, CStrategyDefinition>* s_catalogue;
};
std::map<std::u16string, CStrategyDefinition>* Search::s_catalogue = nullptr;

// The expected pairs show that once C40 and C45 are paired, neither is used again, so overlapping
// pairs such as C45/C50 never appear.
TEST_F(Search, BullCallSpreadUsesEachCandidateOfAGroupInOneAcceptedPairOnly) {
  const auto list = Chain({{"C40", 0, 0, 40, 5.9, 6.0, 30}, {"C45", 0, 0, 45, 2.9, 3.0, 30},
                           {"C50", 0, 0, 50, 1.4, 1.5, 30}, {"C55", 0, 0, 55, 0.5, 0.6, 30}});
  const auto matches = Find("Bull Call Spread", list);
  EXPECT_EQ(Symbols(matches), (std::vector<std::string>{"C40/C45", "C50/C55"}));
  ASSERT_EQ(matches.size(), 2u);
  // isBuy is compared as an integer flag, 1 for the bought leg and 0 for the sold one.
  EXPECT_EQ(matches[0].legs[0].isBuy, 1);
  EXPECT_EQ(matches[0].legs[0].price, 6.0) << "bought at the ask";
  EXPECT_EQ(matches[0].legs[1].isBuy, 0);
  EXPECT_EQ(matches[0].legs[1].price, 2.9) << "sold at the bid";
}

// C45f has key 60, so the bull call spread pairs only the two 30-day calls, while both calendar
// spreads pair the two strike-45 calls of different keys, in opposite leg order for long and
// short.
TEST_F(Search, OnlyLegsOfOneExpirationAreCombinedWhenTheStrategyRequiresIt) {
  const auto list = Chain({{"C40n", 0, 0, 40, 1, 1, 30}, {"C45f", 0, 0, 45, 1, 1, 60}, {"C45n", 0, 0, 45, 1, 1, 30}});
  EXPECT_EQ(Symbols(Find("Bull Call Spread", list)), (std::vector<std::string>{"C40n/C45n"}));
  EXPECT_EQ(Symbols(Find("Calendar Call Long", list)), (std::vector<std::string>{"C45f/C45n"}));
  EXPECT_EQ(Symbols(Find("Calendar Call Short", list)), (std::vector<std::string>{"C45n/C45f"}));
}

// Unlike the bull call case, the single strike-40 put is reused for each strike-40 call; P40f is
// left out because its key is 60, and P45 pairs only with C45.
TEST_F(Search, StraddlePairsEveryCallOfAStrikeWithEveryPutOfTheSameStrikeAndExpiration) {
  const auto list = Chain({{"C40a", 0, 0, 40, 1, 1, 30}, {"P40", 0, 1, 40, 1, 1, 30}, {"C40b", 0, 0, 40, 1, 1, 30},
                           {"P45", 0, 1, 45, 1, 1, 30}, {"C45", 0, 0, 45, 1, 1, 30}, {"P40f", 0, 1, 40, 1, 1, 60}});
  EXPECT_EQ(Symbols(Find("Straddle Long", list)), (std::vector<std::string>{"C40a/P40", "C40b/P40", "C45/P45"}));
}

TEST_F(Search, ButterflyLegsAreSizedByTheirCounts) {
  // Per count: 3.00 + 2 x 1.00 + 0.50 = 5.50; 10000 / 5.50 = 1818.2, so 1800 units (9900 spent).
  const auto list = Chain({{"C40", 0, 0, 40, 2.9, 3.0, 30}, {"C45", 0, 0, 45, 1.0, 1.1, 30},
                           {"C50", 0, 0, 50, 0.4, 0.5, 30}, {"C55", 0, 0, 55, 0.1, 0.2, 30}});
  const auto matches = Find("Butterfly Call Long", list, 10000);
  ASSERT_EQ(Symbols(matches), (std::vector<std::string>{"C40/C45/C50"}));
  // The middle leg has count 2, so its quantity is twice the 1800 units of the outer legs.
  EXPECT_EQ(matches[0].legs[0].quantity, 1800);
  EXPECT_EQ(matches[0].legs[1].quantity, 3600);
  EXPECT_EQ(matches[0].legs[2].quantity, 1800);
  // definition points at the catalogue entry itself, so the address comparison checks identity,
  // not equal contents.
  EXPECT_EQ(matches[0].definition, &s_catalogue->at(u"Butterfly Call Long"));
  EXPECT_EQ(matches[0].flag, 1);
}

// U carries key 30, so only P45 and C55 join it and the 60-day options are ignored; the expected
// text lists the stock leg first, then the call, then the put.
TEST_F(Search, FenceCombinesOnlyOptionsOfTheUnderlyingsExpiryKey) {
  const auto list = Chain({{"U", 1, 0, 50, 49.9, 50.0, 30}, {"P45", 0, 1, 45, 1, 1, 30}, {"C55", 0, 0, 55, 1, 1, 30},
                           {"P45f", 0, 1, 45, 1, 1, 60}, {"C55f", 0, 0, 55, 1, 1, 60}});
  EXPECT_EQ(Symbols(Find("Fence Long", list)), (std::vector<std::string>{"U/C55/P45"}));
}

// With an ask of 2.0, a capital of 200 buys exactly 100 units; an ask of 0.5 with 1000 gives 2000
// units, and a zero price gives no match at all.
TEST_F(Search, CombinationsTheCapitalCannotBuyAreDropped) {
  const auto list = Chain({{"C40", 0, 0, 40, 1.9, 2.0, 30}});
  EXPECT_TRUE(Find("Call Long", list, 50).empty()) << "50 buys 25 units, no whole contract";
  EXPECT_EQ(Find("Call Long", list, 200).at(0).legs[0].quantity, 100);
  const auto cheap = Chain({{"C90", 0, 0, 90, 0.4, 0.5, 30}});
  EXPECT_EQ(Find("Call Long", cheap, 1000).at(0).legs[0].quantity, 2000) << "a cost below 1 is kept";
  const auto free = Chain({{"C90", 0, 0, 90, 0, 0, 30}});
  EXPECT_TRUE(Find("Call Long", free, 1000).empty()) << "no price, no size";
}

// The callback runs during Run, and an exception thrown from it leaves Run while keeping the
// matches already appended; Stop is a local type, so nothing else can throw it.
TEST_F(Search, AbandonedSearchKeepsWhatItFoundBefore) {
  const auto list = Chain({{"C40", 0, 0, 40, 1, 1, 30}, {"C45", 0, 0, 45, 1, 1, 30}, {"C50", 0, 0, 50, 1, 1, 30}});
  struct Stop {};
  CCandidateIndex root(list);
  std::vector<tagSPREADFINDERMATCH> matches;
  CStrategySearch search(root, s_catalogue->at(u"Call Long"), 100000, [&] {
    if (!matches.empty()) throw Stop();  // abandon as soon as the first match is in
  });
  EXPECT_THROW(search.Run(matches), Stop);
  EXPECT_EQ(Symbols(matches), (std::vector<std::string>{"C40"}));
}

// One table row: the cost per unit, the capital, the largest leg count and the size SizeToCapital
// must return.
struct SizingCase {
  double cost;
  std::int32_t capital;
  std::int32_t largestCount;
  std::int32_t size;
};

// Sizes in the table come out in whole hundreds: 5000 / 3.20 = 1562.5 becomes 1500. Zero, negative
// or infinite cost and negative capital all give 0. In the last row, 3 × 715827800 = 2147483400
// still fits in a signed 32-bit quantity.
TEST(SizeToCapital, NeverSpendsMoreThanTheCapital) {
  const SizingCase cases[] = {
      {3.20, 5000, 1, 1500},   // 1600 contracts' worth would cost 5120
      {2.0, 50, 1, 0},
      {0.5, 1000, 1, 2000},
      {2.5, 1000, 1, 400},     // exactly the capital
      {0.0, 1000, 1, 0},
      {-1.0, 1000, 1, 0},
      {HUGE_VAL, 1000, 1, 0},
      {1.0, -1000, 1, 0},
      {1e-9, 2000000000, 3, 715827800},  // kept within 32-bit quantities for a count of 3
  };
  for (const SizingCase& c : cases) {
    EXPECT_EQ(SizeToCapital(c.cost, c.capital, c.largestCount), c.size) << c.cost << " " << c.capital;
    if (c.size > 0) {
      // Every positive size is also checked to spend no more than the capital, which is widened to
      // double before the comparison.
      EXPECT_LE(c.size * c.cost, c.capital + 0.0) << c.cost;
    }
  }
}

}  // namespace
