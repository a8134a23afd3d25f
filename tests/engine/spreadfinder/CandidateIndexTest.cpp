/*
 * Tests CCandidateIndex, a tree of lazily built child nodes over a candidate list. Each node holds
 * groups of list positions, and each child refines its parent's groups by a mode. The table shows
 * the modes: 0 keeps the underlying, 1 puts, 2 calls, 3 groups by expiry key and 4 by strike.
 * Children are reached only through GetChild, which builds a child once and returns the same node
 * afterwards. The file also checks MakeTradeLeg's choice of price and the packing of a position
 * and buy flag into one word.
 */
#include "engine/spreadfinder/CandidateIndex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Groups = std::vector<std::vector<std::uint32_t>>;

enum Kind { kStock, kCall, kPut };

// Sets only kind, strike and expiry key; every other field keeps its default.
tagSPREADFINDERCANDIDATE Candidate(Kind kind, double strike, std::int32_t expiryKey) {
  tagSPREADFINDERCANDIDATE c;
  c.isStock = kind == kStock;
  c.isPut = kind == kPut;
  c.strike = strike;
  c.expiryKey = expiryKey;
  return c;
}

// Over an empty list the root and filtering modes still hold one empty group. The expiry and
// strike modes produce no groups at all.
TEST(CandidateIndex, RootOverAnEmptyListHasOneEmptyGroupAndEmptyChildren) {
  const SpreadfinderCandidateList none;
  CCandidateIndex root(none);
  EXPECT_EQ(root.Mode(), CCandidateIndex::kRoot);
  EXPECT_EQ(root.Groups(), Groups{{}});
  EXPECT_EQ(root.GetChild(CCandidateIndex::kCalls).Groups(), Groups{{}});
  EXPECT_TRUE(root.GetChild(CCandidateIndex::kByExpiryKey).Groups().empty());
  EXPECT_TRUE(root.GetChild(CCandidateIndex::kByStrike).Groups().empty());
}

TEST(CandidateIndex, ChildIsBuiltOnceAndKeepsItsMode) {
  const SpreadfinderCandidateList list = {Candidate(kCall, 40, 1)};
  CCandidateIndex root(list);
  CCandidateIndex& calls = root.GetChild(CCandidateIndex::kCalls);
  EXPECT_EQ(&calls, &root.GetChild(CCandidateIndex::kCalls));
  EXPECT_EQ(calls.Mode(), CCandidateIndex::kCalls);
  // Any mode past the last valid one throws rather than building a node.
  EXPECT_THROW(root.GetChild(5), std::out_of_range);
}

struct GroupingCase {
  const char* what;
  SpreadfinderCandidateList list;
  std::vector<int> path;  // modes from the root
  Groups expected;
};

// Each case walks its path of modes from a fresh root and compares the resulting groups. For
// example, strike inside expiry on byKey first groups by ascending key: {1,3}, {0,2}, {4}. The
// strike sort across those groups is 40, 40, 40, 45, 45, already in order. Cutting it by the old
// sizes 2, 2, 1 and then splitting each piece where the strike changes gives {1,3}, {0}, {2}, {4}.
TEST(CandidateIndex, GroupingTable) {
  // Positions:                  0                      1                     2                      3                    4
  const SpreadfinderCandidateList byKey = {Candidate(kCall, 40, 5), Candidate(kPut, 40, 3), Candidate(kCall, 45, 5),
                                           Candidate(kCall, 40, 3), Candidate(kPut, 45, 7)};
  const SpreadfinderCandidateList mixed = {Candidate(kStock, 50, 0), Candidate(kPut, 45, 30), Candidate(kCall, 45, 30),
                                           Candidate(kCall, 40, 60), Candidate(kPut, 40, 60)};
  const GroupingCase cases[] = {
      {"root keeps list order", byKey, {}, {{0, 1, 2, 3, 4}}},
      {"by expiry key 5,3,5,3,7", byKey, {3}, {{1, 3}, {0, 2}, {4}}},
      {"calls after expiry keep the groups, one may empty", byKey, {3, 2}, {{3}, {0, 2}, {}}},
      {"puts after expiry", byKey, {3, 1}, {{1}, {}, {4}}},
      {"by strike", byKey, {4}, {{0, 1, 3}, {2, 4}}},
      {"strike inside expiry: sorted across groups, cut by old sizes, split by key",
       byKey, {3, 4}, {{1, 3}, {0}, {2}, {4}}},
      {"underlying only", mixed, {0}, {{0}}},
      {"calls only, list order", mixed, {2}, {{2, 3}}},
      {"puts then by strike", mixed, {1, 4}, {{4}, {1}}},
      {"expiry then calls then strike: strikes reorder across expiries", mixed, {3, 2, 4}, {{3}, {2}}},
      {"a strike that is not a number sorts last", {Candidate(kCall, NAN, 1), Candidate(kCall, 45, 1), Candidate(kCall, NAN, 1)},
       {4}, {{1}, {0, 2}}},
  };
  for (const GroupingCase& c : cases) {
    CCandidateIndex root(c.list);
    CCandidateIndex* node = &root;
    // GetChild returns a reference owned by the parent, so the pointer stays valid while root
    // lives.
    for (int mode : c.path) node = &node->GetChild(mode);
    EXPECT_EQ(node->Groups(), c.expected) << c.what;
  }
}

// A bought leg takes the ask and a sold leg the bid. A missing quote falls back to the last price:
// an ask under 0.0001 or a bid of zero.
TEST(MakeTradeLeg, PricesBoughtLegsAtTheAskAndSoldLegsAtTheBidElseAtTheLast) {
  tagSPREADFINDERCANDIDATE c = Candidate(kPut, 42.5, 30);
  c.symbol.Assign(u"XYZ P42.5");
  c.last = 1.2;
  c.bid = 0.0;
  c.ask = 0.00005;
  c.expiration = 1079654400;
  const SpreadfinderCandidateList list = {c};

  const CTradeLeg bought = MakeTradeLeg(0, true, 2, list);
  EXPECT_EQ(bought.symbol.View(), u"XYZ P42.5");
  EXPECT_EQ(bought.isStock, 0);
  EXPECT_EQ(bought.isBuy, 1);
  EXPECT_EQ(bought.isPut, 1);
  EXPECT_EQ(bought.quantity, 2);
  EXPECT_EQ(bought.strike, 42.5);
  EXPECT_EQ(bought.price, 1.2) << "an ask below 0.0001 counts as missing";
  EXPECT_EQ(bought.expiration, 1079654400);

  EXPECT_EQ(MakeTradeLeg(0, false, 1, list).price, 1.2) << "a zero bid counts as missing";

  SpreadfinderCandidateList quoted = list;
  quoted[0].bid = 1.1;
  quoted[0].ask = 1.3;
  EXPECT_EQ(MakeTradeLeg(0, true, 1, quoted).price, 1.3);
  EXPECT_EQ(MakeTradeLeg(0, false, 1, quoted).price, 1.1);
}

TEST(ChosenLegWord, CarriesPositionAndBuyFlag) {
  // A large position must come back unchanged next to a set buy flag, and a cleared flag must read
  // back false.
  const std::uint32_t word = MakeChosenLegWord(0x7FFFFFFEu, true);
  EXPECT_EQ(ChosenLegPosition(word), 0x7FFFFFFEu);
  EXPECT_TRUE(ChosenLegIsBuy(word));
  EXPECT_FALSE(ChosenLegIsBuy(MakeChosenLegWord(3, false)));
}

}  // namespace
