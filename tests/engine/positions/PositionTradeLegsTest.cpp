// A position's legs as trade legs, for its description and for identifying its strategy.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/positions/PositionTradeLegs.h"
#include "engine/positions/PositionsGroup.h"
#include "engine/symbols/PositionSymbol.h"
#include "tests/engine/positions/PositionsTestSupport.h"

namespace {

// Both options expire at this one value; the expected legs give it back as the option legs'
// expiration, while each stock leg expects -1.
constexpr std::int32_t kExpiry = 1'700'000'000;

// One expected leg, field for field as CTradeLeg is read below, with isStock, isBuy and isPut
// given as 0 or 1.
struct tagLEG {
  std::u16string symbol;
  int isStock, isBuy, isPut, quantity;
  double strike, price;
  int expiration;
};

// ASSERT_EQ on the sizes returns before the loop, so neither vector is indexed past its end, and
// SCOPED_TRACE(i) names the leg that differs.
void ExpectLegs(const std::vector<CTradeLeg>& vLegs, const std::vector<tagLEG>& vExpected) {
  ASSERT_EQ(vLegs.size(), vExpected.size());
  for (std::size_t i = 0; i < vLegs.size(); ++i) {
    SCOPED_TRACE(i);
    const CTradeLeg& leg = vLegs[i];
    const tagLEG& e = vExpected[i];
    EXPECT_EQ(std::u16string(leg.symbol.Text()), e.symbol);
    EXPECT_EQ(leg.isStock, e.isStock);
    EXPECT_EQ(leg.isBuy, e.isBuy);
    EXPECT_EQ(leg.isPut, e.isPut);
    EXPECT_EQ(leg.quantity, e.quantity);
    // Strike and price are compared exactly, so expected values must come out bit for bit; 100.0,
    // 4.5 and 2.25 are exact in a double.
    EXPECT_EQ(leg.strike, e.strike);
    EXPECT_EQ(leg.price, e.price);
    EXPECT_EQ(leg.expiration, e.expiration);
  }
}

// dwMask set to FD_LAST alone marks dLast as the only field this update carries; the quote is
// named with the symbol's own name.
void Quote(CSymbol& symbol, double dLast) {
  tagsFundamentalData quote;
  quote.strSymbol = symbol.GetName();
  quote.dLast = dLast;
  quote.dwMask = FD_LAST;
  symbol.UpdateData(quote);
}

}  // namespace

TEST(PositionTradeLegs, OneLegPerTradedSymbolWithTheOptionsTerms) {
  CPositionsTestInstance engine;
  ASSERT_TRUE(engine.Asset().AddAssetSymbol(u"SPX", 3, 0, true, false, 0, 1.0));
  // The two options differ in one argument, 0 for the call and 1 for the put, and their last
  // argument is the strike their legs report, 100.0 and 90.0.
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"SPX C100", 3, 0, u"SPX", kExpiry, 0, true, false, 0, 100.0, 100.0));
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"SPX P90", 3, 0, u"SPX", kExpiry, 1, true, false, 0, 100.0, 90.0));
  Quote(*engine.Asset().FindSymbol(u"SPX"), 4000.0);
  Quote(*engine.Options().FindSymbol(u"SPX C100"), 4.5);
  Quote(*engine.Options().FindSymbol(u"SPX P90"), 2.25);
  CPositionsGroup positions(engine.Positions());
  ASSERT_TRUE(positions.AddPosition(u"Pos1", 0, true, false));
  // Netted by symbol: the call is sold 2; SPX is bought 100 then sold 150, leaving short 50; the
  // put is bought 1 and sold 1, leaving 0; QQQ is bought 5 though no group was given that symbol.
  const std::vector<tagTRADE> kTrades{Sell(u"SPX C100", 2, 4.0), Buy(u"SPX", 100, 3990.0), Buy(u"SPX P90", 1, 2.0),
                                      Sell(u"SPX P90", 1, 2.5),  Buy(u"QQQ", 5, 300.0),    Sell(u"SPX", 150, 4010.0)};
  CPositionSymbol& position = *positions.FindPosition(u"Pos1");
  ASSERT_EQ(positions.SetTrades(position, &kTrades), 1);

  // By hand: the call is short 2, the stock short 50 after the sell outgrew the buy, the put closed
  // (a leg still, long and empty), and QQQ is held by no group (a stock leg with nothing to read).
  ExpectLegs(MakePositionTradeLegs(position, enumTradeLegUse::Description, -1),
             {{u"SPX C100", 0, 0, 0, 2, 100.0, 4.5, kExpiry},
              {u"SPX", 1, 0, 1, 50, 0.0, 4000.0, -1},
              {u"SPX P90", 0, 1, 1, 0, 90.0, 2.25, kExpiry},
              {u"QQQ", 1, 1, 1, 5, 0.0, 0.0, -1}});
  // For identification the symbols are blank, the call's 2 becomes 200 (2 times the 100.0 added
  // with the option), and the stock leg's price drops from 4000.0 to 0.0 while the option prices
  // stay.
  ExpectLegs(MakePositionTradeLegs(position, enumTradeLegUse::Identification, -1),
             {{u"", 0, 0, 0, 200, 100.0, 4.5, kExpiry},
              {u"", 1, 0, 1, 50, 0.0, 0.0, -1},
              {u"", 0, 1, 1, 0, 90.0, 2.25, kExpiry},
              {u"", 1, 1, 1, 5, 0.0, 0.0, -1}});

  // With no trades left there is no leg at all, not even an empty one like the closed put's.
  position.ClearTrades();
  EXPECT_TRUE(MakePositionTradeLegs(position, enumTradeLegUse::Description, -1).empty());
}
