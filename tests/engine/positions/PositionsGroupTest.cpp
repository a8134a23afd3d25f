// The positions group's operations: default names, and what every change of a position's trades
// sets off (the value event, the invalidation of what reads the legs, the scheduling of that position
// and of the positions that trade it, and of no other).

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/positions/PositionsGroup.h"
#include "engine/symbols/PositionSymbol.h"
#include "tests/engine/positions/PositionsTestSupport.h"

namespace {

// Each test gets a fresh instance; positions is declared after engine, so members are built in
// that order and its initializer can read engine.Positions().
class PositionsGroup : public testing::Test {
 protected:
  CPositionsTestInstance engine;
  CPositionsGroup positions{engine.Positions()};

  // Dereferences without a check, so only names the test has already added may be passed.
  CSymbol& Row(const char16_t* pszName) { return *engine.Positions().FindSymbol(pszName); }
  // Calculates every queued request and forgets the events, so that only what follows is seen;
  // the rows calculated, in order.
  std::vector<std::u16string> Settle() {
    // The loop runs until the queue is empty, so a request queued while another is calculated is
    // drained too; a request whose calculation yields no row records nothing.
    std::vector<std::u16string> vCalculated;
    while (!engine.requests.empty()) {
      if (CSymbol* pRow = engine.GetIndicatorsGroup(engine.requests.front())->CalculateSymbol(nullptr))
        vCalculated.emplace_back(pRow->GetName());
      engine.requests.pop_front();
    }
    engine.valueEvents.clear();
    return vCalculated;
  }
  // Reads only the first value as an int, so the field must hold at least one value.
  int ValueOf(const char16_t* pszPosition, const char16_t* pszColumn) {
    CValueRecord record;
    engine.Positions().GetFieldValue(pszPosition, pszColumn, &record, false, -1);
    return record.Values().GetAt(0).IntValue();
  }
  // A change the group must refuse: what it answers, and that it tells, schedules and keeps nothing
  // (Pos1 still holds the trades it had).
  struct RefusedChange {
    const char* what;
    std::function<int()> change;
    int result;
  };
  // Pos1 must exist; its trades are copied once and every case must leave them equal, with the
  // queue settled before each change so leftovers from the previous case cannot count.
  void ExpectEachRefused(const std::vector<RefusedChange>& changes) {
    std::vector<tagTRADE> vBefore;
    ASSERT_EQ(positions.CopyTrades(Row(u"Pos1"), &vBefore), 1);
    for (const RefusedChange& c : changes) {
      SCOPED_TRACE(c.what);
      Settle();
      EXPECT_EQ(c.change(), c.result);
      EXPECT_TRUE(engine.valueEvents.empty());
      EXPECT_TRUE(engine.requests.empty());
      std::vector<tagTRADE> vTrades;
      ASSERT_EQ(positions.CopyTrades(Row(u"Pos1"), &vTrades), 1);
      EXPECT_EQ(vTrades, vBefore);
    }
  }
};

}  // namespace

TEST_F(PositionsGroup, DefaultNamesCountFromOneAndATakenNameUsesItsNumberUp) {
  ASSERT_TRUE(positions.AddPosition(nullptr, 0, true, false));
  EXPECT_NE(positions.FindPosition(u"Pos1"), nullptr);
  ASSERT_TRUE(positions.AddPosition(u"Pos2", 0, true, false));
  EXPECT_EQ(engine.Positions().GetPositionCounter(), 2);
  EXPECT_FALSE(positions.AddPosition(nullptr, 0, true, false));  // Pos2 is taken
  // A refused default name still moves the counter on, from 2 to 3, so the next default name tried
  // is Pos3.
  EXPECT_EQ(engine.Positions().GetPositionCounter(), 3);
  ASSERT_TRUE(positions.AddPosition(nullptr, 7, true, false));
  EXPECT_EQ(Row(u"Pos3").GetOwnerKey(), 7);
  // The explicit duplicate adds no row: the count stays at the three made so far.
  EXPECT_FALSE(positions.AddPosition(u"Pos1", 0, true, false));
  EXPECT_EQ(engine.Positions().GetSymbolCount(), 3);
  EXPECT_EQ(engine.Positions().GetPositionCounter(), 4);
}

TEST_F(PositionsGroup, EveryTradeChangeTellsInvalidatesAndSchedulesOnlyThePositionAndThoseTradingIt) {
  ASSERT_TRUE(positions.AddPosition(u"Pos1", 0, true, false));
  ASSERT_TRUE(positions.AddPosition(u"Pos2", 0, true, false));
  // Pos3 is added with false where the others pass true, and it trades nothing.
  ASSERT_TRUE(positions.AddPosition(u"Pos3", 0, false, false));
  ASSERT_TRUE(positions.AddPosition(u"Hedge", 0, true, false));  // trades Pos1 as one of its legs
  const tagTRADE kOther = Buy(u"B", 7, 1.0);
  // AddTrade answers the index the trade took, 0 for a position's first trade.
  ASSERT_EQ(positions.AddTrade(Row(u"Pos2"), &kOther), 0);
  const tagTRADE kOnPos1 = Buy(u"Pos1", 2, 1.0);
  ASSERT_EQ(positions.AddTrade(Row(u"Hedge"), &kOnPos1), 0);
  const std::vector<tagTRADE> kTwo{Buy(u"A", 10, 2.0), Sell(u"A", 4, 3.0)};

  struct {
    const char* what;
    std::function<int()> change;
    int result;
    int unitsAfter;  // "Units Held" of Pos1 once calculated
  } const kChanges[] = {
      {"add", [&] { return positions.AddTrade(Row(u"Pos1"), &kTwo[0]); }, 0, 10},
      {"add another", [&] { return positions.AddTrade(Row(u"Pos1"), &kTwo[1]); }, 1, 6},
      {"remove", [&] { return positions.RemoveTrade(Row(u"Pos1"), 0); }, 1, -4},
      {"set", [&] { return positions.SetTrades(Row(u"Pos1"), &kTwo); }, 1, 6},
      {"close", [&] { return positions.ClosePosition(Row(u"Pos1")); }, 1, 0},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.what);
    // Settled first so each change is checked alone; Pos2's flags are taken after settling, as the
    // baseline both later checks compare against.
    Settle();
    const unsigned kPos2Flags = FlagsOf(engine.Positions(), u"Pos2", u"Units Held");
    EXPECT_EQ(c.change(), c.result);
    // Every kind of change sends exactly one value event, of the position kind.
    EXPECT_EQ(engine.valueEvents, std::vector<int>{COLUMN_KIND_POSITION});
    EXPECT_TRUE(FlagsOf(engine.Positions(), u"Pos1", u"Units Held") & RECORD_FLAG_PENDING);
    EXPECT_TRUE(FlagsOf(engine.Positions(), u"Pos1", u"Leg Count") & RECORD_FLAG_PENDING);
    EXPECT_EQ(FlagsOf(engine.Positions(), u"Pos2", u"Units Held"), kPos2Flags);  // not its trades
    EXPECT_EQ(Row(u"Pos1").GetChangedRawMask(), 0u);                             // spread at once
    // The changed position and the active one that trades it; the others are left alone.
    EXPECT_EQ(engine.requests, (std::deque<int>{COLUMN_KIND_POSITION, COLUMN_KIND_POSITION}));
    EXPECT_EQ(engine.Positions().GetPendingCount(u"Pos1"), 1);
    EXPECT_EQ(engine.Positions().GetPendingCount(u"Hedge"), 1);
    EXPECT_EQ(engine.Positions().GetPendingCount(u"Pos2"), 0);
    EXPECT_EQ(engine.Positions().GetPendingCount(u"Pos3"), 0);
    // Calculation returns Hedge before Pos1, though Pos1 is the position that changed.
    EXPECT_EQ(Settle(), (std::vector<std::u16string>{u"Hedge", u"Pos1"}));
    EXPECT_EQ(ValueOf(u"Pos1", u"Units Held"), c.unitsAfter);
    // Pos2 still holds the 7 from its own buy of B, untouched by Pos1's changes.
    EXPECT_EQ(ValueOf(u"Pos2", u"Units Held"), 7);
    EXPECT_EQ(FlagsOf(engine.Positions(), u"Pos2", u"Units Held"), kPos2Flags);
  }
}

TEST_F(PositionsGroup, RemovingAPositionSchedulesOnlyThePositionsThatTradeIt) {
  // An option is added only to show that the removal leaves the options group with nothing
  // pending.
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"SPX C100", 3, 0, u"SPX", 0, 0, true, false, 0, 100.0, 100.0));
  ASSERT_TRUE(positions.AddPosition(u"Pos1", 0, true, false));
  ASSERT_TRUE(positions.AddPosition(u"Pos2", 0, true, false));
  ASSERT_TRUE(positions.AddPosition(u"Hedge", 0, true, false));
  const tagTRADE kOnPos1 = Buy(u"Pos1", 2, 1.0);
  ASSERT_EQ(positions.AddTrade(Row(u"Hedge"), &kOnPos1), 0);
  // Settled so that only the removal's own requests are left to check.
  Settle();

  ASSERT_TRUE(engine.Positions().RemoveSymbolSchedulingConcerned(u"Pos1"));
  EXPECT_EQ(engine.Positions().FindSymbol(u"Pos1"), nullptr);
  // One request, for Hedge; nothing is queued for the removed Pos1 itself.
  EXPECT_EQ(engine.requests, std::deque<int>{COLUMN_KIND_POSITION});
  EXPECT_EQ(engine.Options().GetPendingCount(u"SPX C100"), 0);
  EXPECT_EQ(Settle(), std::vector<std::u16string>{u"Hedge"});
  // A second removal finds no such name, fails and queues nothing.
  EXPECT_FALSE(engine.Positions().RemoveSymbolSchedulingConcerned(u"Pos1"));
  EXPECT_TRUE(engine.requests.empty());
}

// However a position came to trade another position's name (or stopped), a change of that other
// position reaches it exactly while it trades the name.
TEST(PositionsGroupTradingANamedPosition, FollowsThePositionExactlyWhileItTradesItsName) {
  struct Case {
    const char* what;
    std::function<void(CPositionsTestInstance&, CPositionsGroup&)> makeHedge;
    bool bFollows;
  };
  const tagTRADE kOnPos1 = Buy(u"Pos1", 2, 1.0);
  // A fatal ASSERT inside a void lambda only returns from the lambda, so the case goes on and its
  // later checks still report.
  const auto TradingPos1 = [kOnPos1](CPositionsTestInstance&, CPositionsGroup& positions) {
    ASSERT_TRUE(positions.AddPosition(u"Hedge", 0, true, false));
    ASSERT_EQ(positions.AddTrade(*positions.FindPosition(u"Hedge"), &kOnPos1), 0);
  };
  const Case kCases[] = {
      {"a trade on the name", TradingPos1, true},
      {"a stored list taken whole",
       [kOnPos1](CPositionsTestInstance& engine, CPositionsGroup&) {
         // Hedge is built outside the group with its trades adopted whole and added straight to
         // the symbols, so neither AddTrade nor SetTrades ever sees the trade on Pos1.
         auto pHedge = std::make_unique<CPositionSymbol>(u"Hedge", &engine.Positions(), 0);
         pHedge->AdoptTrades({Buy(u"B", 1, 1.0), kOnPos1});
         ASSERT_TRUE(engine.Positions().AddSymbol(std::move(pHedge), true, false, 0));
       },
       true},
      {"the list set",
       [kOnPos1](CPositionsTestInstance&, CPositionsGroup& positions) {
         ASSERT_TRUE(positions.AddPosition(u"Hedge", 0, true, false));
         // Here the trade on Pos1 comes first, while in the adopted list it comes second.
         const std::vector<tagTRADE> trades{kOnPos1, Buy(u"B", 1, 1.0)};
         ASSERT_EQ(positions.SetTrades(*positions.FindPosition(u"Hedge"), &trades), 1);
       },
       true},
      {"that trade removed",
       [&](CPositionsTestInstance& engine, CPositionsGroup& positions) {
         TradingPos1(engine, positions);
         // Index 0 is the trade on Pos1, Hedge's only trade, so Hedge is left with none.
         ASSERT_EQ(positions.RemoveTrade(*positions.FindPosition(u"Hedge"), 0), 1);
       },
       false},
      {"closed",
       [&](CPositionsTestInstance& engine, CPositionsGroup& positions) {
         TradingPos1(engine, positions);
         ASSERT_EQ(positions.ClosePosition(*positions.FindPosition(u"Hedge")), 1);
       },
       false},
      {"set to other legs",
       [&](CPositionsTestInstance& engine, CPositionsGroup& positions) {
         TradingPos1(engine, positions);
         const std::vector<tagTRADE> trades{Buy(u"B", 1, 1.0)};
         ASSERT_EQ(positions.SetTrades(*positions.FindPosition(u"Hedge"), &trades), 1);
       },
       false},
      {"removed",
       [&](CPositionsTestInstance& engine, CPositionsGroup& positions) {
         TradingPos1(engine, positions);
         // Once Hedge is gone, bHedge is false below and only Pos1 and Other are checked.
         ASSERT_TRUE(engine.Positions().RemoveSymbol(u"Hedge", false));
       },
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const bool bPos1First : {true, false}) {  // the name may be traded before its position exists
      SCOPED_TRACE(bPos1First ? "Pos1 made first" : "Pos1 made last");
      // A fresh instance for every case and order, so nothing carries over between runs.
      CPositionsTestInstance engine;
      CPositionsGroup positions{engine.Positions()};
      ASSERT_TRUE(positions.AddPosition(u"Other", 0, true, false));
      const auto MakePos1 = [&] { ASSERT_TRUE(positions.AddPosition(u"Pos1", 0, true, false)); };
      if (bPos1First) MakePos1();
      c.makeHedge(engine, positions);
      if (!bPos1First) MakePos1();
      // Setup's requests are dropped and each row is calculated, so a pending flag or count read
      // after the add is one that the add set.
      engine.requests.clear();
      const bool bHedge = engine.Positions().FindSymbol(u"Hedge") != nullptr;
      if (bHedge) engine.Positions().CalculateSymbol(u"Hedge");
      engine.Positions().CalculateSymbol(u"Other");
      engine.Positions().CalculateSymbol(u"Pos1");

      const tagTRADE kBuy = Buy(u"A", 10, 2.0);
      // Pos1 held no trades, so the buy takes index 0.
      ASSERT_EQ(positions.AddTrade(*positions.FindPosition(u"Pos1"), &kBuy), 0);
      EXPECT_EQ(engine.Positions().GetPendingCount(u"Pos1"), 1);
      EXPECT_EQ(engine.Positions().GetPendingCount(u"Other"), 0);
      // Other never trades Pos1 and must stay untouched in every case.
      EXPECT_FALSE(FlagsOf(engine.Positions(), u"Other", u"Leg Count") & RECORD_FLAG_PENDING);
      if (!bHedge) continue;
      EXPECT_EQ(engine.Positions().GetPendingCount(u"Hedge"), c.bFollows ? 1 : 0);
      EXPECT_EQ((FlagsOf(engine.Positions(), u"Hedge", u"Leg Count") & RECORD_FLAG_PENDING) != 0, c.bFollows);
    }
  }
}

TEST_F(PositionsGroup, ARefusedChangeSetsNothingOff) {
  ASSERT_TRUE(positions.AddPosition(u"Pos1", 0, true, false));
  const tagTRADE kBuy = Buy(u"A", 10, 2.0);
  ASSERT_EQ(positions.AddTrade(Row(u"Pos1"), &kBuy), 0);
  // Zero and negative units, NaN and infinite prices are each refused as a single trade.
  const tagTRADE kNoUnits = Sell(u"A", 0, 2.0);
  const tagTRADE kNegative = Sell(u"A", -3, 2.0);
  const tagTRADE kNoPrice = Buy(u"A", 3, std::numeric_limits<double>::quiet_NaN());
  const tagTRADE kEndlessPrice = Sell(u"A", 3, std::numeric_limits<double>::infinity());
  const std::vector<tagTRADE> kWithNegative{Buy(u"A", 1, 1.0), kNegative};
  const std::vector<tagTRADE> kWithNoPrice{Buy(u"A", 1, 1.0), kNoPrice};
  // AddTrade signals a refusal with -1 and SetTrades and RemoveTrade with 0; with one trade held,
  // -1 and 1 both fall outside the valid index range 0 to 0, and a list with one bad trade is
  // refused whole.
  ExpectEachRefused({
      {"no units", [&] { return positions.AddTrade(Row(u"Pos1"), &kNoUnits); }, -1},
      {"negative units", [&] { return positions.AddTrade(Row(u"Pos1"), &kNegative); }, -1},
      {"price not a number", [&] { return positions.AddTrade(Row(u"Pos1"), &kNoPrice); }, -1},
      {"infinite price", [&] { return positions.AddTrade(Row(u"Pos1"), &kEndlessPrice); }, -1},
      {"set with a price not a number", [&] { return positions.SetTrades(Row(u"Pos1"), &kWithNoPrice); }, 0},
      {"no trade", [&] { return positions.AddTrade(Row(u"Pos1"), nullptr); }, -1},
      {"index below", [&] { return positions.RemoveTrade(Row(u"Pos1"), -1); }, 0},
      {"index past", [&] { return positions.RemoveTrade(Row(u"Pos1"), 1); }, 0},
      {"set with a negative trade", [&] { return positions.SetTrades(Row(u"Pos1"), &kWithNegative); }, 0},
      {"set nothing", [&] { return positions.SetTrades(Row(u"Pos1"), nullptr); }, 0},
  });
  // Units Held is still 10, from the single buy that was kept.
  EXPECT_EQ(ValueOf(u"Pos1", u"Units Held"), 10);
}

TEST_F(PositionsGroup, AQuoteOfALegRecalculatesOnlyThePositionsThatTradeIt) {
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"SPX C100", 3, 0, u"SPX", 0, 0, true, false, 0, 100.0, 100.0));
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"SPX P100", 3, 0, u"SPX", 0, 1, true, false, 0, 100.0, 100.0));
  ASSERT_TRUE(positions.AddPosition(u"Call", 0, true, false));
  ASSERT_TRUE(positions.AddPosition(u"Put", 0, true, false));
  // Each position trades a single option, so a quote of one option concerns just one position.
  const tagTRADE kCall = Buy(u"SPX C100", 1, 4.0);
  const tagTRADE kPut = Buy(u"SPX P100", 1, 3.0);
  ASSERT_EQ(positions.AddTrade(Row(u"Call"), &kCall), 0);
  ASSERT_EQ(positions.AddTrade(Row(u"Put"), &kPut), 0);
  auto quote = [&](const char16_t* pszOption, double dLast) {
    tagsFundamentalData record;
    record.strSymbol = pszOption;
    record.dLast = dLast;
    record.dwMask = FD_LAST;
    engine.Options().FindSymbol(pszOption)->UpdateData(record);
  };
  quote(u"SPX C100", 4.0);
  quote(u"SPX P100", 3.0);
  // Every row is scheduled and calculated, so both Leg Last fields hold a settled value before the
  // check.
  engine.Positions().ScheduleCalculation(nullptr);
  Settle();
  ASSERT_EQ(FlagsOf(engine.Positions(), u"Call", u"Leg Last"), RECORD_FLAG_HAS_VALUE);
  ASSERT_EQ(FlagsOf(engine.Positions(), u"Put", u"Leg Last"), RECORD_FLAG_HAS_VALUE);

  // Only Call's field turns pending; Put's flags stay exactly as they were.
  quote(u"SPX C100", 4.5);
  EXPECT_TRUE(FlagsOf(engine.Positions(), u"Call", u"Leg Last") & RECORD_FLAG_PENDING);
  EXPECT_EQ(FlagsOf(engine.Positions(), u"Put", u"Leg Last"), RECORD_FLAG_HAS_VALUE);
}

TEST_F(PositionsGroup, TradesLegsAndHoldingsAreCopiedOut) {
  ASSERT_TRUE(positions.AddPosition(u"Pos1", 0, true, false));
  const std::vector<tagTRADE> kTrades{Buy(u"B", 3, 1.0), Buy(u"A", 2, 2.0), Sell(u"B", 1, 1.5)};
  ASSERT_EQ(positions.SetTrades(Row(u"Pos1"), &kTrades), 1);
  std::vector<tagTRADE> vTrades;
  // Trades come back in the order they were given.
  EXPECT_EQ(positions.CopyTrades(Row(u"Pos1"), &vTrades), 1);
  EXPECT_EQ(vTrades, kTrades);
  std::vector<std::u16string> vLegs;
  EXPECT_EQ(positions.CopyLegSymbols(Row(u"Pos1"), &vLegs), 1);
  // Each traded symbol appears once, in order of its first trade: B, then A.
  EXPECT_EQ(vLegs, (std::vector<std::u16string>{u"B", u"A"}));
  CHolding holding;
  EXPECT_EQ(positions.CopyHolding(Row(u"Pos1"), u"B", &holding), 1);
  // B was bought 3 and sold 1, so its single lot holds 2 units at the buy's price of 1.0.
  EXPECT_EQ(holding.GetLots(), (std::vector<tagTRADELOT>{{2, 1.0, 1, 0}}));
  // CopyHolding answers 0 for a symbol the position never traded, and also for a null output.
  EXPECT_EQ(positions.CopyHolding(Row(u"Pos1"), u"C", &holding), 0);
  EXPECT_EQ(positions.CopyHolding(Row(u"Pos1"), u"B", nullptr), 0);
}

// A holding counts its units in an int: a change that would take it past 2147483647 is refused
// whole, whichever way it comes (a trade added, a list set, a trade removed), on either side, and
// the position keeps its trades and figures. Up to the count itself everything is taken.
TEST_F(PositionsGroup, NoChangeTakesAHoldingPastTheLargestCount) {
  constexpr int kMax = std::numeric_limits<std::int32_t>::max();
  ASSERT_TRUE(positions.AddPosition(u"Pos1", 0, true, false));
  // A: the sale of 10 takes them from the first lot, the buy of 10 brings the holding back to kMax.
  // B: short kMax.
  const std::vector<tagTRADE> kFull{Buy(u"A", kMax, 1.0), Sell(u"A", 10, 1.5), Buy(u"A", 10, 2.0),
                                    Sell(u"B", kMax, 3.0)};
  // Traced: A ends at kMax - 10 + 10 = kMax, and B at -kMax.
  ASSERT_EQ(positions.SetTrades(Row(u"Pos1"), &kFull), 1);
  // The same list with a buy of 1 A appended, which would take A to kMax + 1.
  std::vector<tagTRADE> vPastCount = kFull;
  vPastCount.push_back(Buy(u"A", 1, 2.0));
  const tagTRADE kOneMore = Buy(u"A", 1, 2.0);
  const tagTRADE kAsManyMore = Buy(u"A", kMax, 2.0);
  // Would take B to -kMax - 1, one past the count on the short side.
  const tagTRADE kOneMoreShort = Sell(u"B", 1, 3.0);
  ExpectEachRefused({
      {"one more bought", [&] { return positions.AddTrade(Row(u"Pos1"), &kOneMore); }, -1},
      {"as many more bought", [&] { return positions.AddTrade(Row(u"Pos1"), &kAsManyMore); }, -1},
      {"one more sold short", [&] { return positions.AddTrade(Row(u"Pos1"), &kOneMoreShort); }, -1},
      {"a list one past", [&] { return positions.SetTrades(Row(u"Pos1"), &vPastCount); }, 0},
      {"the sale removed: kMax + 10 left", [&] { return positions.RemoveTrade(Row(u"Pos1"), 1); }, 0},
  });
  // What keeps every holding within the count is taken, the count itself included.
  const tagTRADE kSale = Sell(u"A", 1, 2.0);
  const tagTRADE kCover = Buy(u"B", kMax, 2.5);
  // Index 4 follows the four stored trades; A drops to kMax - 1, which makes room for the next buy
  // of 1.
  EXPECT_EQ(positions.AddTrade(Row(u"Pos1"), &kSale), 4);
  EXPECT_EQ(positions.AddTrade(Row(u"Pos1"), &kOneMore), 5) << "back to kMax";
  EXPECT_EQ(positions.AddTrade(Row(u"Pos1"), &kCover), 6) << "a cover shrinks a short holding";
  // Removing the cover at index 6 takes B back to -kMax, which is still within the count, so it is
  // accepted.
  EXPECT_EQ(positions.RemoveTrade(Row(u"Pos1"), 6), 1);
}
