// First-in first-out holdings: what stays open of a symbol's trades, lot by lot, and how the
// position reads it back per symbol.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/positions/Holding.h"
#include "engine/symbols/PositionSymbol.h"
#include "tests/engine/positions/PositionsTestSupport.h"

namespace {

// One case of the table: trades applied in order and the expected result. Cost is the sum of units
// times price over the open lots, so 10*2.0 + 5*3.0 gives 35.0 for "buys append".
struct tagFIFOCASE {
  const char* what;
  std::vector<tagTRADE> trades;   // all of symbol "X"
  std::vector<tagTRADELOT> lots;  // expected, oldest first
  bool isLong;
  double cost;
};

// Expected lots worked out by hand: an opposite trade eats the oldest lots first.
const std::vector<tagFIFOCASE> kFifoCases = {
    {"buys append", {Buy(u"X", 10, 2.0, 1), Buy(u"X", 5, 3.0, 2)}, {{10, 2.0, 1, 1}, {5, 3.0, 1, 2}}, true, 35.0},
    {"partial close of the oldest lot",
     {Buy(u"X", 10, 2.0, 1), Buy(u"X", 5, 3.0, 2), Sell(u"X", 4, 9.0, 3)},
     {{6, 2.0, 1, 1}, {5, 3.0, 1, 2}},
     true,
     27.0},
    {"close across lots",
     {Buy(u"X", 10, 2.0, 1), Buy(u"X", 5, 3.0, 2), Sell(u"X", 12, 9.0, 3)},
     {{3, 3.0, 1, 2}},
     true,
     9.0},
    {"exact close leaves nothing", {Buy(u"X", 10, 2.0, 1), Sell(u"X", 10, 2.5, 2)}, {}, true, 0.0},
    {"reversal opens the rest on the other side",
     {Buy(u"X", 10, 2.0, 1), Sell(u"X", 15, 2.5, 2)},
     {{5, 2.5, 0, 2}},
     false,
     12.5},
    {"short, then a buy covers the oldest",
     {Sell(u"X", 4, 1.0, 1), Sell(u"X", 6, 2.0, 2), Buy(u"X", 5, 3.0, 3)},
     {{5, 2.0, 0, 2}},
     false,
     10.0},
    {"sells on a short append",
     {Sell(u"X", 4, 1.0, 1), Sell(u"X", 6, 2.0, 2)},
     {{4, 1.0, 0, 1}, {6, 2.0, 0, 2}},
     false,
     16.0},
    {"reversal back to long",
     {Sell(u"X", 3, 1.0, 1), Buy(u"X", 3, 1.5, 2), Buy(u"X", 2, 4.0, 3)},
     {{2, 4.0, 1, 3}},
     true,
     8.0},
};

}  // namespace

TEST(Holding, FirstInFirstOut) {
  for (const tagFIFOCASE& c : kFifoCases) {
    SCOPED_TRACE(c.what);
    CHolding holding;
    // Each case starts from an empty holding named "X".
    holding.Reset(u"X");
    for (const tagTRADE& trade : c.trades) holding.ApplyTrade(trade);
    EXPECT_EQ(holding.GetLots(), c.lots);
    EXPECT_EQ(holding.IsLong(), c.isLong);
    EXPECT_DOUBLE_EQ(holding.GetCost(), c.cost);
    int nUnits = 0;
    // The expected total is summed from the case's lots, so the table need not repeat it.
    for (const tagTRADELOT& lot : c.lots) nUnits += lot.nUnits;
    EXPECT_EQ(holding.GetTotalUnits(), nUnits);
    // The last price is the newest lot's price, or 0 when no lot is open.
    EXPECT_EQ(holding.GetLastPrice(), c.lots.empty() ? 0.0 : c.lots.back().dPrice);
  }
}

TEST(Holding, TradesWithoutUnitsChangeNothing) {
  CHolding holding;
  holding.Reset(u"X");
  holding.ApplyTrade(Buy(u"X", 10, 2.0));
  // Trades with zero or negative units, on either side, leave the single lot as it was.
  for (const int nUnits : {0, -5}) {
    holding.ApplyTrade(Sell(u"X", nUnits, 1.0));
    holding.ApplyTrade(Buy(u"X", nUnits, 1.0));
  }
  EXPECT_EQ(holding.GetLots(), (std::vector<tagTRADELOT>{{10, 2.0, 1, 0}}));
  // Reset empties the holding and renames it.
  holding.Reset(u"Y");
  EXPECT_TRUE(holding.IsEmpty());
  EXPECT_EQ(holding.GetSymbol(), u"Y");
}

TEST(Holding, ThePositionBuildsOneHoldingPerSymbol) {
  CPositionSymbol position(u"Pos1", nullptr, 0);
  // The symbols are case-sensitive, so SPX and spx hold separately. SPX: buy 10 at 2.0, buy 5 at
  // 3.0, sell 12 leaves 3 at 3.0. SPX C100: short 3 at 4.0, then buying 1 covers one unit, leaving
  // a short 2.
  ASSERT_TRUE(position.SetTrades({Buy(u"SPX", 10, 2.0, 1), Sell(u"SPX C100", 3, 4.0, 2), Buy(u"SPX", 5, 3.0, 3),
                                  Buy(u"SPX C100", 1, 4.5, 4), Sell(u"SPX", 12, 9.0, 5), Buy(u"spx", 7, 1.0, 6)}));
  CHolding holding;
  ASSERT_TRUE(position.GetHolding(u"SPX", holding));
  EXPECT_EQ(holding.GetLots(), (std::vector<tagTRADELOT>{{3, 3.0, 1, 3}}));
  ASSERT_TRUE(position.GetHolding(u"SPX C100", holding));
  EXPECT_EQ(holding.GetLots(), (std::vector<tagTRADELOT>{{2, 4.0, 0, 2}}));
  ASSERT_TRUE(position.GetHolding(u"spx", holding));  // another symbol: case counts
  EXPECT_EQ(holding.GetLots(), (std::vector<tagTRADELOT>{{7, 1.0, 1, 6}}));
  // A symbol never traded answers false, yet the holding is still reset to that symbol and left
  // empty.
  EXPECT_FALSE(position.GetHolding(u"QQQ", holding));
  EXPECT_TRUE(holding.IsEmpty());
  EXPECT_EQ(holding.GetSymbol(), u"QQQ");
  EXPECT_FALSE(position.GetHolding(nullptr, holding));
}

TEST(Holding, NetPositionReportsSignedUnitsAndTheNewestLotsPrice) {
  CPositionSymbol position(u"Pos1", nullptr, 0);
  // A short holding reports negative units: B buys 10 and sells 15, so Units is -5 at the short
  // lot's 1.25.
  ASSERT_TRUE(position.SetTrades({Buy(u"A", 10, 2.0), Buy(u"A", 5, 3.5), Sell(u"A", 12, 9.0),  // 3 left at 3.5
                                  Buy(u"B", 10, 1.0), Sell(u"B", 15, 1.25),                    // short 5 at 1.25
                                  Buy(u"C", 4, 1.0), Sell(u"C", 4, 2.0)}));                    // closed
  struct {
    const char16_t* symbol;
    int units;
    double price;
  } const kCases[] = {{u"A", 3, 3.5}, {u"B", -5, 1.25}};
  for (const auto& c : kCases) {
    CValueRecord record;
    // The record starts with flags, a bar count and an old value, so the checks show that each of
    // them is replaced.
    record.SetFlags(RECORD_FLAG_FAILED | RECORD_FLAG_PENDING | RECORD_FLAG_RESTART);
    record.SetNewBarCount(7);
    record.Values().Add(MakeIntValue(u"Old", nullptr, 1));
    ASSERT_TRUE(position.GetNetPosition(c.symbol, &record));
    ASSERT_EQ(record.Values().Size(), 2);
    EXPECT_EQ(std::u16string(record.Values().GetAt(0).Name()), u"Units");
    EXPECT_EQ(record.Values().GetAt(0).Type(), FIELD_TYPE_INT);
    EXPECT_EQ(record.Values().GetAt(0).IntValue(), c.units);
    EXPECT_EQ(std::u16string(record.Values().GetAt(1).Name()), u"Price");
    EXPECT_EQ(record.Values().GetAt(1).Type(), FIELD_TYPE_DOUBLE);
    EXPECT_EQ(record.Values().GetAt(1).DoubleValue(), c.price);
    // On success only RECORD_FLAG_HAS_VALUE remains, the bar count is 0, and the values are
    // exactly Units and Price.
    EXPECT_EQ(record.Flags(), RECORD_FLAG_HAS_VALUE);
    EXPECT_EQ(record.NewBarCount(), 0);
    EXPECT_TRUE(record.IsCurrent());
  }
  // A closed holding, or a symbol never traded, reports nothing and leaves the record alone.
  for (const char16_t* pszSymbol : {u"C", u"D"}) {
    CValueRecord record;
    record.SetFlags(RECORD_FLAG_PENDING);
    // On failure the record keeps its flags and its empty values.
    EXPECT_FALSE(position.GetNetPosition(pszSymbol, &record));
    EXPECT_EQ(record.Flags(), RECORD_FLAG_PENDING);
    EXPECT_TRUE(record.Values().IsEmpty());
  }
}
