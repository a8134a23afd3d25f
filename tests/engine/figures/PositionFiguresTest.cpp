// The figures of a position over a small option chain whose quotes and analytics are set by hand;
// every expected amount below is worked out by hand from those numbers.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/figures/PositionFigures.h"
#include "engine/figures/PositionPayoff.h"
#include "engine/symbols/PositionSymbol.h"
#include "engine/symbols/Symbol.h"
#include "tests/engine/figures/support/PositionFiguresFixture.h"

namespace {

// XYZ at 52 (bid 51.9, ask 52.1) and five options of March with their quotes and analytics.
class PositionFigures : public testing::Test {
 protected:
  void SetUp() override {
    engine.AddAsset(u"XYZ");
    engine.Quote(u"XYZ", 52.0, 51.9, 52.1);
    // The six figures after each quote are, as the expected amounts show: delta, gamma, theta,
    // vega, a per-unit value that Gross Out Complex uses, and days to expiration. Option amounts
    // below are scaled by 100 per contract, while stock counts one per unit.
    AddOption(u"XYZ C50", 0, 50.0, {2.5, 2.4, 2.6}, {0.55, 0.04, -0.02, 0.10, 2.45, 30});
    AddOption(u"XYZ C55", 0, 55.0, {1.0, 0.9, 1.1}, {0.30, 0.03, -0.015, 0.08, 0.95, 30});
    AddOption(u"XYZ P45", 1, 45.0, {0.8, 0.7, 0.9}, {-0.20, 0.02, -0.01, 0.06, 0.75, 60});
    AddOption(u"XYZ P50", 1, 50.0, {1.0, 0.9, 1.1}, {-0.45, 0.04, -0.02, 0.10, 0.95, 30});
    AddOption(u"XYZ P55", 1, 55.0, {5.4, 5.3, 5.5}, {-0.70, 0.03, -0.01, 0.07, 5.35, 60});
  }

  // Fields are in the order AddOption passes them to engine.Quote: last price, then bid, then ask.
  struct tagQUOTE {
    double last, bid, ask;
  };
  void AddOption(const char16_t* pszName, int nType, double dStrike, tagQUOTE quote, tagOPTIONFIGURES figures) {
    engine.AddOption(pszName, nType, dStrike);
    engine.SetFigures(pszName, figures);
    engine.Quote(pszName, quote.last, quote.bid, quote.ask);
  }

  // Names the positions PosA, PosB and so on from a per-fixture counter, so several positions made
  // in one test never share a name.
  CSymbol& Position(const std::vector<tagTRADE>& vTrades) {
    const std::u16string strName = u"Pos" + std::u16string(1, static_cast<char16_t>(u'A' + m_nPositions++));
    return engine.AddPosition(strName.c_str(), vTrades);
  }

  CFiguresEngine engine;

 private:
  int m_nPositions = 0;
};

// Expected maximum gain when the payoff has no upper bound, as with a long call or stock. Its
// negative is expected for an unbounded loss, as with a short call.
constexpr double kUnlimited = DBL_MAX;

struct tagFIGURECASE {
  const char* name;
  std::vector<tagTRADE> trades;
  // The expected amounts come in this order: cost as Gross In (negative when paid), Gross Out
  // Actual at the bid for long legs and the ask for short ones, Gross Out Simple at intrinsic
  // value, Gross Out Complex at the options' value figure, money delta, then the payoff's maximum
  // gain and loss.
  double grossIn, grossOutActual, grossOutSimple, grossOutComplex, delta, maxGain, maxLoss;
};

}  // namespace

TEST_F(PositionFigures, MoneyFiguresOfCommonPositions) {
  // Long call, 3 bought at 2.0: Gross In is -3 x 2.0 x 100 = -600, Actual 3 x 2.4 x 100 = 720,
  // Simple 3 x (52 - 50) x 100 = 600, Complex 3 x 2.45 x 100 = 735, delta 3 x 0.55 x 100 = 165.
  // For the short P55, intrinsic 3 gives Simple -300, and at price 0 the worst case is -5500 + 500
  // = -5000.
  const tagFIGURECASE kCases[] = {
      {"long call", {Buy(u"XYZ C50", 3, 2.0)}, -600, 720, 600, 735, 165, kUnlimited, -600},
      {"short call", {Sell(u"XYZ C50", 3, 2.0)}, 600, -780, -600, -735, -165, 600, -kUnlimited},
      // Stock at 40 with a call of 55 sold: worth 100 x - 4000 + 150 below 55 and 1650 above.
      {"covered call",
       {Buy(u"XYZ", 100, 40.0), Sell(u"XYZ C55", 1, 1.5)},
       -3850, 5080, 5200, 5105, 70, 1650, -3850},
      {"long put", {Buy(u"XYZ P45", 2, 1.0)}, -200, 140, 0, 150, -40, 8800, -200},
      {"short put in the money", {Sell(u"XYZ P55", 1, 5.0)}, 500, -550, -300, -535, 70, 500, -5000},
      {"straddle",
       {Buy(u"XYZ C50", 1, 2.0), Buy(u"XYZ P50", 1, 1.5)},
       -350, 330, 200, 340, 10, kUnlimited, -350},
      {"bull call spread",
       {Buy(u"XYZ C50", 1, 2.0), Sell(u"XYZ C55", 1, 0.5)},
       -150, 130, 200, 150, 25, 350, -150},
      {"stock only", {Buy(u"XYZ", 100, 40.0)}, -4000, 5190, 5200, 5200, 100, kUnlimited, -4000},
  };
  for (const tagFIGURECASE& c : kCases) {
    SCOPED_TRACE(c.name);
    CSymbol& position = Position(c.trades);
    double dValue = 0.0;
    // Each Compute function returns whether it produced a figure. ASSERT stops the case rather
    // than compare a value that was never set.
    ASSERT_TRUE(ComputeGrossInActual(position, -1, dValue));
    EXPECT_NEAR(dValue, c.grossIn, 1e-9);
    ASSERT_TRUE(ComputeGrossOutActual(position, -1, dValue));
    EXPECT_NEAR(dValue, c.grossOutActual, 1e-9);
    ASSERT_TRUE(ComputeGrossOutSimple(position, -1, dValue));
    EXPECT_NEAR(dValue, c.grossOutSimple, 1e-9);
    ASSERT_TRUE(ComputeGrossOutComplex(position, -1, dValue));
    EXPECT_NEAR(dValue, c.grossOutComplex, 1e-9);
    ASSERT_TRUE(ComputePositionDelta(position, -1, dValue));
    EXPECT_NEAR(dValue, c.delta, 1e-9);
    double dGain = 0.0;
    double dLoss = 0.0;
    ASSERT_TRUE(ComputeMaxGainLoss(position, -1, dGain, dLoss));
    EXPECT_NEAR(dGain, c.maxGain, 1e-9);
    EXPECT_NEAR(dLoss, c.maxLoss, 1e-9);
  }
}

TEST_F(PositionFigures, MoneyGreeksCountOptionLegsAndStockOnlyInDelta) {
  CSymbol& straddle = Position({Buy(u"XYZ C50", 1, 2.0), Buy(u"XYZ P50", 1, 1.5)});
  CSymbol& covered = Position({Buy(u"XYZ", 100, 40.0), Sell(u"XYZ C55", 1, 1.5)});
  CSymbol& stock = Position({Buy(u"XYZ", 100, 40.0)});
  // For the straddle, gamma is (0.04 + 0.04) x 100 = 8, theta (-0.02 - 0.02) x 100 = -4 and vega
  // (0.10 + 0.10) x 100 = 20. In the covered call only the short C55 counts, giving -3, 1.5 and
  // -8.
  struct {
    CSymbol* position;
    double gamma, theta, vega;
  } const kCases[] = {{&straddle, 8.0, -4.0, 20.0}, {&covered, -3.0, 1.5, -8.0}};
  for (const auto& c : kCases) {
    double dValue = 0.0;
    ASSERT_TRUE(ComputePositionGamma(*c.position, -1, dValue));
    EXPECT_NEAR(dValue, c.gamma, 1e-9);
    ASSERT_TRUE(ComputePositionTheta(*c.position, -1, dValue));
    EXPECT_NEAR(dValue, c.theta, 1e-9);
    ASSERT_TRUE(ComputePositionVega(*c.position, -1, dValue));
    EXPECT_NEAR(dValue, c.vega, 1e-9);
  }
  double dValue = 0.0;
  EXPECT_FALSE(ComputePositionGamma(stock, -1, dValue)) << "no option leg contributed";
  EXPECT_FALSE(ComputePositionVega(stock, -1, dValue));
  // Delta still succeeds with stock alone, counting each share as 1.
  ASSERT_TRUE(ComputePositionDelta(stock, -1, dValue));
  EXPECT_EQ(dValue, 100.0);

  // A short stock leg's delta is its units, negative.
  CSymbol& shortStock = Position({Sell(u"XYZ", 30, 50.0), Buy(u"XYZ C50", 1, 2.0)});
  ASSERT_TRUE(ComputePositionDelta(shortStock, -1, dValue));
  EXPECT_NEAR(dValue, -30.0 + 55.0, 1e-9);
}

// A position read from a file may hold more than 2147483647 units of a symbol (no trade may take it
// there any more): its figures count every unit, as its cost does, so Gross In and Gross Out agree.
TEST_F(PositionFigures, AHoldingReadPastTheLargestCountCountsEveryUnit) {
  CSymbol& position = Position({});
  // 2147483647 + 5 = 2147483652 units, a count that no 32-bit int holds. Each figure below must
  // therefore equal that full count times the price.
  dynamic_cast<CPositionSymbol&>(position).AdoptTrades({Buy(u"XYZ", 2147483647, 40.0), Buy(u"XYZ", 5, 40.0)});
  constexpr double kUnits = 2147483652.0;
  double dValue = 0.0;
  ASSERT_TRUE(ComputeGrossInActual(position, -1, dValue));
  EXPECT_DOUBLE_EQ(dValue, -kUnits * 40.0);
  ASSERT_TRUE(ComputeGrossOutActual(position, -1, dValue));
  EXPECT_DOUBLE_EQ(dValue, kUnits * 51.9) << "at the bid";
  ASSERT_TRUE(ComputeGrossOutSimple(position, -1, dValue));
  EXPECT_DOUBLE_EQ(dValue, kUnits * 52.0);
  ASSERT_TRUE(ComputePositionDelta(position, -1, dValue));
  EXPECT_DOUBLE_EQ(dValue, kUnits);
}

TEST_F(PositionFigures, MaximumGainAndLossScaleWithThePointValue) {
  CSymbol& longCall = Position({Buy(u"XYZ C50", 3, 2.0)});
  CSymbol& spread = Position({Buy(u"XYZ C50", 1, 2.0), Sell(u"XYZ C55", 1, 0.5)});
  CSymbol& covered = Position({Buy(u"XYZ", 100, 40.0), Sell(u"XYZ C55", 1, 1.5)});
  for (const char16_t* pszSymbol : {u"XYZ", u"XYZ C50", u"XYZ C55"}) {
    // Comparing against a u16string_view matches by text, not by pointer. XYZ goes to the Assets
    // group and both calls to the Options group.
    CQXIndicatorsGroup& group = pszSymbol == std::u16string_view(u"XYZ") ? engine.Assets() : engine.Options();
    // The test needs SetPointValue to report 1 for each of the three symbols.
    ASSERT_EQ(group.SetPointValue(pszSymbol, 100.0), 1);
  }
  // Each amount is the point-value-1 figure times 100. For example, the spread's -150 cost becomes
  // -15000 and its 350 gain becomes 35000.
  struct {
    const char* name;
    CSymbol* position;
    double grossIn, maxGain, maxLoss;
  } const kCases[] = {
      {"long call", &longCall, -60000, kUnlimited, -60000},
      {"bull call spread", &spread, -15000, 35000, -15000},
      // Stock and option alike: every amount a hundred times the one at point value 1.
      {"covered call", &covered, -385000, 165000, -385000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    double dValue = 0.0;
    ASSERT_TRUE(ComputeGrossInActual(*c.position, -1, dValue));
    EXPECT_NEAR(dValue, c.grossIn, 1e-6);
    double dGain = 0.0;
    double dLoss = 0.0;
    ASSERT_TRUE(ComputeMaxGainLoss(*c.position, -1, dGain, dLoss));
    EXPECT_NEAR(dGain, c.maxGain, 1e-6);
    EXPECT_NEAR(dLoss, c.maxLoss, 1e-6);
  }
}

TEST(PositionPayoff, CoveredCallLinesGiveTheirExtremes) {
  // 100 shares at 40 (cost 4000) and one call of 45 sold at 1.50: 100 x - 3850 below 45, 650 above.
  const std::vector<tagLEGPAYOFF> vLines{StockPayoff(100, 4000, true, 1.0), OptionPayoff(false, 1, 1.5, 45, false, 1.0)};
  // At 30 the lines sum to 3000 - 4000 + 150 = -850. At 60 the short call loses (60 - 45) x 100 =
  // 1500, so the sum is 6000 - 4000 + 150 - 1500 = 650.
  EXPECT_DOUBLE_EQ(vLines[0].At(30.0) + vLines[1].At(30.0), -850.0);
  EXPECT_DOUBLE_EQ(vLines[0].At(60.0) + vLines[1].At(60.0), 650.0);
  double dMax = 0.0;
  double dMin = 0.0;
  // With prices 0 and 45, the sum at 0 is -4000 + 150 = -3850 and at 45 it is 4500 - 3850 = 650.
  // Above 45 the stock's gain and the call's loss cancel.
  PayoffExtremes(vLines, {0.0, 45.0}, dMax, dMin);
  EXPECT_DOUBLE_EQ(dMax, 650.0);
  EXPECT_DOUBLE_EQ(dMin, -3850.0);
}

TEST_F(PositionFigures, DaysToExpirationWhateverTheOrderOfTheLegs) {
  engine.AddOption(u"XYZ C60", 0, 60.0);
  // A leg with zero days counts for neither the near nor the far expiration, so a position holding
  // only this leg has no such figure.
  engine.SetFigures(u"XYZ C60", {0.0, 0.0, 0.0, 0.0, 0.0, 0});  // expires today
  engine.Quote(u"XYZ C60", 0.05, 0.0, 0.1);
  struct {
    const char* name;
    std::vector<tagTRADE> trades;
    bool ok;
    int nearest, farthest;
  } const kCases[] = {
      {"30 then 60", {Buy(u"XYZ C50", 1, 2.0), Buy(u"XYZ P45", 1, 1.0)}, true, 30, 60},
      {"60 then 30", {Buy(u"XYZ P45", 1, 1.0), Buy(u"XYZ C50", 1, 2.0)}, true, 30, 60},
      {"a closed leg is skipped",
       {Buy(u"XYZ P55", 1, 5.0), Sell(u"XYZ P55", 1, 5.2), Buy(u"XYZ C50", 1, 2.0)}, true, 30, 30},
      {"today first", {Buy(u"XYZ C60", 1, 0.1), Buy(u"XYZ P45", 1, 1.0)}, true, 60, 60},
      {"today last", {Buy(u"XYZ P45", 1, 1.0), Buy(u"XYZ C60", 1, 0.1)}, true, 60, 60},
      {"only today", {Buy(u"XYZ C60", 1, 0.1)}, false, 0, 0},
      {"stock only", {Buy(u"XYZ", 100, 40.0)}, false, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSymbol& position = Position(c.trades);
    int nNear = -1;
    int nFar = -1;
    // Legs bought and sold in equal numbers, like P55 in the third case, are skipped, so their 60
    // days do not count.
    EXPECT_EQ(ComputeDaysToNearExpiration(position, -1, nNear), c.ok);
    EXPECT_EQ(ComputeDaysToFarExpiration(position, -1, nFar), c.ok);
    if (c.ok) {
      EXPECT_EQ(nNear, c.nearest);
      EXPECT_EQ(nFar, c.farthest);
    }
  }
}

TEST_F(PositionFigures, AnUnknownLegMakesThePositionInoperativeAndItsMoneyFiguresFail) {
  // C99 was never added to the engine. The position is therefore Inoperative and every money,
  // description and strategy figure fails, although the status itself succeeds.
  CSymbol& position = Position({Buy(u"XYZ C50", 1, 2.0), Buy(u"XYZ C99", 1, 0.2)});
  std::u16string strText;
  ASSERT_TRUE(ComputePositionStatus(position, -1, strText));
  EXPECT_EQ(strText, u"Inoperative");
  double dValue = 0.0;
  double dOther = 0.0;
  EXPECT_FALSE(ComputeGrossInActual(position, -1, dValue));
  EXPECT_FALSE(ComputeGrossOutActual(position, -1, dValue));
  EXPECT_FALSE(ComputeGrossOutSimple(position, -1, dValue));
  EXPECT_FALSE(ComputeGrossOutComplex(position, -1, dValue));
  EXPECT_FALSE(ComputePositionDelta(position, -1, dValue));
  EXPECT_FALSE(ComputeMaxGainLoss(position, -1, dValue, dOther));
  EXPECT_FALSE(ComputePositionDescription(position, -1, strText));
  EXPECT_FALSE(ComputePositionId(position, -1, strText));

  CSymbol& held = Position({Buy(u"XYZ", 10, 50.0), Sell(u"XYZ", 10, 51.0), Buy(u"XYZ P45", 1, 1.0)});
  ASSERT_TRUE(ComputePositionStatus(held, -1, strText));
  EXPECT_EQ(strText, u"Active") << "a closed leg counts as well";
}

// With no trades, every kind of figure fails, the status included.
TEST_F(PositionFigures, APositionWithoutTradesHasNoFigure) {
  CSymbol& position = Position({});
  double dValue = 0.0;
  double dOther = 0.0;
  int nDays = 0;
  std::u16string strText;
  EXPECT_FALSE(ComputeGrossInActual(position, -1, dValue));
  EXPECT_FALSE(ComputeGrossOutSimple(position, -1, dValue));
  EXPECT_FALSE(ComputePositionVega(position, -1, dValue));
  EXPECT_FALSE(ComputeMaxGainLoss(position, -1, dValue, dOther));
  EXPECT_FALSE(ComputeDaysToNearExpiration(position, -1, nDays));
  EXPECT_FALSE(ComputePositionStatus(position, -1, strText));
  EXPECT_FALSE(ComputePositionDescription(position, -1, strText));
  EXPECT_FALSE(ComputePositionId(position, -1, strText));
}

TEST_F(PositionFigures, DescriptionListsEveryLegAtItsLastPrice) {
  CSymbol& position = Position({Buy(u"XYZ", 100, 40.0), Sell(u"XYZ C55", 1, 1.5)});
  std::u16string strText;
  // There is one line per leg, joined by CR LF and priced at the last quote: 52 for XYZ, and 1.00
  // for C55 rather than the 1.5 it was sold at. A count of one takes the singular "unit".
  ASSERT_TRUE(ComputePositionDescription(position, -1, strText));
  EXPECT_EQ(strText,
            u"Buy 100 units of XYZ at price 52.00\r\n"
            u"Sell 1 unit of XYZ C55 (Mar 2026 55.00 Call) at price 1.00");
}

TEST_F(PositionFigures, StrategyNameOfThePosition) {
  struct {
    const char* name;
    std::vector<tagTRADE> trades;
    const char16_t* strategy;
  } const kCases[] = {
      {"bull call spread", {Buy(u"XYZ C50", 2, 2.0), Sell(u"XYZ C55", 2, 0.5)}, u"Bull Call Spread"},
      {"bull call spread, legs reversed", {Sell(u"XYZ C55", 2, 0.5), Buy(u"XYZ C50", 2, 2.0)}, u"Bull Call Spread"},
      {"five legs",
       {Buy(u"XYZ C50", 1, 2.0), Sell(u"XYZ C55", 1, 0.5), Buy(u"XYZ P45", 1, 1.0), Buy(u"XYZ P50", 1, 1.0),
        Sell(u"XYZ P55", 1, 5.0)},
       u"complex"},
  };
  // Reversing the legs does not change the name, and the five-leg mix is named complex.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSymbol& position = Position(c.trades);
    std::u16string strText;
    ASSERT_TRUE(ComputePositionId(position, -1, strText));
    EXPECT_EQ(strText, c.strategy);
  }
}
