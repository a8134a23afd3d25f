// A position row: its legs, the changes that concern it, the raw fields it offers its columns, and
// the trades it refuses.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/symbols/PositionSymbol.h"
#include "engine/symbols/RawFields.h"
#include "tests/engine/positions/PositionsTestSupport.h"

TEST(PositionLegs, LegsFollowTheFirstTradeOfEachSymbolAndCaseCounts) {
  CPositionSymbol position(u"Pos1", nullptr, 0);
  // Legs follow the first trade of each symbol: B, A, b. Later trades on B and A add no leg, and b
  // is a separate symbol from B.
  ASSERT_TRUE(position.SetTrades(
      {Buy(u"B", 1, 1.0), Buy(u"A", 1, 1.0), Sell(u"B", 1, 1.0), Buy(u"b", 1, 1.0), Sell(u"A", 2, 1.0)}));
  // The stale entry shows that GetLegSymbols replaces the vector's contents rather than appending
  // to it.
  std::vector<std::u16string> vLegs{u"stale"};
  ASSERT_TRUE(position.GetLegSymbols(vLegs));
  EXPECT_EQ(vLegs, (std::vector<std::u16string>{u"B", u"A", u"b"}));
  EXPECT_EQ(position.GetLegCount(), 3);
  // A leg whose trades cancel out stays a leg: the symbol is still traded.
  CHolding holding;
  EXPECT_FALSE(position.GetHolding(u"B", holding));
  // Clearing the trades removes every leg.
  position.ClearTrades();
  ASSERT_TRUE(position.GetLegSymbols(vLegs));
  EXPECT_TRUE(vLegs.empty());
}

TEST(PositionLegs, WhichChangesConcernThePosition) {
  CPositionSymbol position(u"Pos1", nullptr, 0);
  // Pos9 is traded like any other symbol, so the checks below include it.
  ASSERT_TRUE(position.SetTrades({Buy(u"SPX", 1, 1.0), Buy(u"SPX C100", 1, 1.0), Buy(u"Pos9", 1, 1.0)}));
  struct {
    int kind;
    const char16_t* name;
    bool concerns;
  } const kCases[] = {
      {3, nullptr, true}, {3, u"Pos1", true}, {3, u"Pos2", false},    {3, u"Pos9", true},
      {2, nullptr, true}, {1, nullptr, true}, {2, u"SPX C100", true}, {2, u"SPX P100", false},
      {1, u"SPX", true},  {1, u"spx", false}, {1, u"Pos1", false},    {0, u"SPX", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << (c.name != nullptr ? "named" : "no name"));
    EXPECT_EQ(position.IsSymbol(c.kind, c.name), c.concerns);
  }
}

TEST(PositionLegs, RefusedTradesChangeNothing) {
  CPositionsTestInstance engine;
  ASSERT_TRUE(
      engine.Positions().AddSymbol(std::make_unique<CPositionSymbol>(u"Pos1", &engine.Positions(), 0), true, false, 0));
  auto& position = dynamic_cast<CPositionSymbol&>(*engine.Positions().FindSymbol(u"Pos1"));
  // The second argument 1 spreads the change at once (see the timer test below).
  ASSERT_EQ(position.AddTrade(Buy(u"A", 10, 2.0), 1), 0);
  // Clearing the events makes the check below see only events from the refused trades.
  engine.valueEvents.clear();

  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Refused: zero or negative units on either side, an empty symbol, a zero price, and NaN or
  // infinite prices of either sign.
  const tagTRADE kRefused[] = {Buy(u"A", 0, 2.0),       Sell(u"A", 0, 2.0),        Buy(u"A", -5, 2.0),
                               Sell(u"A", -5, 2.0),     Buy(u"", 5, 2.0),          Buy(u"A", 5, 0.0),
                               Buy(u"A", 5, kNaN),      Sell(u"A", 5, -kNaN),      Buy(u"A", 5, kInfinity),
                               Sell(u"A", 5, -kInfinity)};
  for (const tagTRADE& trade : kRefused) {
    EXPECT_EQ(position.AddTrade(trade, 1), -1);
    // One bad trade makes SetTrades refuse the whole list, valid trade included.
    EXPECT_FALSE(position.SetTrades({Buy(u"B", 1, 1.0), trade}));
  }
  EXPECT_EQ(position.GetTrades(), (std::vector<tagTRADE>{Buy(u"A", 10, 2.0)}));
  EXPECT_TRUE(engine.valueEvents.empty());
  // No raw field is marked changed after a refusal.
  EXPECT_EQ(position.GetChangedRawMask(), 0u);
  // A negative price is a credit, not a missing price.
  EXPECT_EQ(position.AddTrade(Sell(u"A", 5, -0.5), 1), 1);
  // With two trades, indexes -1 and 2 are out of range and change nothing.
  EXPECT_FALSE(position.RemoveTrade(-1, 1));
  EXPECT_FALSE(position.RemoveTrade(2, 1));
  EXPECT_TRUE(position.RemoveTrade(0, 1));
  EXPECT_EQ(position.GetTrades(), (std::vector<tagTRADE>{Sell(u"A", 5, -0.5)}));
}

TEST(PositionLegs, RawFieldsOfferTheLegsInLegOrder) {
  CPositionsTestInstance engine;
  ASSERT_TRUE(engine.Asset().AddAssetSymbol(u"SPX", 3, 0, true, false, 0, 1.0));
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"SPX C100", 3, 0, u"SPX", 0, 0, true, false, 0, 100.0, 100.0));
  ASSERT_TRUE(
      engine.Positions().AddSymbol(std::make_unique<CPositionSymbol>(u"Pos2", &engine.Positions(), 0), true, false, 0));
  auto pPosition = std::make_unique<CPositionSymbol>(u"Pos1", &engine.Positions(), 0);
  CPositionSymbol& position = *pPosition;
  ASSERT_TRUE(engine.Positions().AddSymbol(std::move(pPosition), true, false, 0));
  // Legs follow first appearance: SPX C100, SPX, Pos2, QQQ. The second C100 trade adds no leg.
  ASSERT_TRUE(position.SetTrades({Buy(u"SPX C100", 2, 4.0), Sell(u"SPX", 100, 99.0), Buy(u"Pos2", 1, 1.0),
                                  Buy(u"QQQ", 1, 1.0), Buy(u"SPX C100", 1, 5.0)}));

  std::int32_t nCount = 0;
  ASSERT_TRUE(position.GetRaw(u"RawPosItemsCount", nullptr, &nCount, -1));
  // The count gives the caller the size of the buffers for the next two queries.
  ASSERT_EQ(nCount, 4);
  std::vector<CSymbol*> vItems(4, nullptr);
  ASSERT_TRUE(position.GetRaw(u"RawPosItems", nullptr, vItems.data(), -1));
  // Each item is the symbol from the group that holds that leg's name: options, asset and
  // positions.
  EXPECT_EQ(vItems[0], engine.Options().FindSymbol(u"SPX C100"));
  EXPECT_EQ(vItems[1], engine.Asset().FindSymbol(u"SPX"));
  EXPECT_EQ(vItems[2], engine.Positions().FindSymbol(u"Pos2"));
  EXPECT_EQ(vItems[3], nullptr);  // no group holds it
  std::vector<CHolding> vLegs(4);
  ASSERT_TRUE(position.GetRaw(u"RawPosLegs", nullptr, vLegs.data(), -1));
  EXPECT_EQ(vLegs[0].GetSymbol(), u"SPX C100");
  // Both buys on SPX C100 stay as separate long lots, oldest first.
  EXPECT_EQ(vLegs[0].GetLots(), (std::vector<tagTRADELOT>{{2, 4.0, 1, 0}, {1, 5.0, 1, 0}}));
  // Selling 100 SPX with no holding opens a short lot at 99.0.
  EXPECT_EQ(vLegs[1].GetLots(), (std::vector<tagTRADELOT>{{100, 99.0, 0, 0}}));
  EXPECT_FALSE(vLegs[1].IsLong());
  EXPECT_EQ(vLegs[3].GetSymbol(), u"QQQ");
  // The base still answers the rest.
  std::int32_t nResolution = -1;
  ASSERT_TRUE(position.GetRaw(u"RawBarResolution", nullptr, &nResolution, -1));
  // Names the position does not handle itself still get an answer from its base.
  EXPECT_EQ(nResolution, 0);
}

TEST(PositionLegs, ATradeChangeWaitsForTheRefreshTimerWhenAskedTo) {
  CPositionsTestInstance engine;
  engine.refreshInterval = 15;
  ASSERT_TRUE(
      engine.Positions().AddSymbol(std::make_unique<CPositionSymbol>(u"Pos1", &engine.Positions(), 0), true, false, 0));
  auto& position = dynamic_cast<CPositionSymbol&>(*engine.Positions().FindSymbol(u"Pos1"));
  // Calculating first clears the pending flag, so a later pending flag can only come from
  // propagation.
  engine.Positions().CalculateSymbol(u"Pos1");  // settle the records
  const unsigned kSettled = FlagsOf(engine.Positions(), u"Pos1", u"Leg Count");
  // A trade change marks these two raw fields, item count and legs.
  const std::uint32_t kTradeBits = RawBit(RAW_POS_ITEMS_COUNT) | RawBit(RAW_POS_LEGS);

  // 0 waits while a refresh interval runs, below 0 always waits: the bits stay for the timer.
  for (const int nPropagate : {0, -1}) {
    ASSERT_GE(position.AddTrade(Buy(u"A", 1, 1.0), nPropagate), 0);
    EXPECT_EQ(position.GetChangedRawMask(), kTradeBits);
    EXPECT_EQ(FlagsOf(engine.Positions(), u"Pos1", u"Leg Count"), kSettled);
  }
  // The timer's propagation clears the held bits and marks the record pending.
  engine.Positions().PropagateAllChanges();
  EXPECT_EQ(position.GetChangedRawMask(), 0u);
  EXPECT_TRUE(FlagsOf(engine.Positions(), u"Pos1", u"Leg Count") & RECORD_FLAG_PENDING);

  // Above 0 spreads at once; so does 0 when the instance calculates in real time.
  engine.Positions().CalculateSymbol(u"Pos1");
  ASSERT_TRUE(position.RemoveTrade(0, 1));
  EXPECT_EQ(position.GetChangedRawMask(), 0u);
  EXPECT_TRUE(FlagsOf(engine.Positions(), u"Pos1", u"Leg Count") & RECORD_FLAG_PENDING);
  // With the refresh interval at 0 the instance calculates in real time, so a propagate value of 0
  // now spreads at once.
  engine.refreshInterval = 0;
  engine.Positions().CalculateSymbol(u"Pos1");
  ASSERT_TRUE(position.RemoveTrade(0, 0));
  EXPECT_EQ(position.GetChangedRawMask(), 0u);
  EXPECT_TRUE(FlagsOf(engine.Positions(), u"Pos1", u"Leg Count") & RECORD_FLAG_PENDING);
}
