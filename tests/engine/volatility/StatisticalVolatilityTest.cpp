// Statistical volatilities of the underlying's daily bars, against hand computations.

#include <gtest/gtest.h>

#include <vector>

#include "engine/volatility/StatisticalVolatility.h"
#include "tests/columns/models/chain/OptionChainFixture.h"

namespace {

// Thirty days after the fixture's today, so the option row has a future expiration.
constexpr std::int32_t kStatisticalExpiration = kChainToday + 30 * kSecondsPerDay;

// The open is set to the close, so each bar is fixed by the three prices the hand computations
// use.
tagBAR Bar(double dHigh, double dLow, double dClose) {
  tagBAR bar;
  bar.dOpen = dClose;
  bar.dHigh = dHigh;
  bar.dLow = dLow;
  bar.dClose = dClose;
  return bar;
}

// Five days, oldest first: closes 100, 102, 101, 104, 105; highest high 106, lowest low 99.
std::vector<tagBAR> FiveDays() {
  return {Bar(101, 99, 100), Bar(103, 100, 102), Bar(102, 99.5, 101), Bar(105, 101, 104), Bar(106, 103, 105)};
}

class StatisticalVolatility : public testing::Test {
 protected:
  // Adds the bars as the asset's history and one call at strike 100; NeedsDailyBars passes a
  // weekly resolution here to make both computations refuse.
  void Build(std::vector<tagBAR> bars, int nOptionResolution = RES_DAILY) {
    chain.AddAssetBars(std::move(bars));
    chain.AddOption(u"XYZ C100", kStatisticalExpiration, 0, 100.0, nOptionResolution);
  }
  CSymbol* Row() { return &chain.Option(u"XYZ C100"); }

  COptionChain chain;
};

TEST_F(StatisticalVolatility, StandardDeviationOfTheDailyLogChanges) {
  Build(FiveDays());
  double volatility = -1.0;
  ASSERT_TRUE(StatisticalStdDevVolatility(Row(), 0, 5, volatility));
  // Changes ln(105/104), ln(104/101), ln(101/102), ln(102/100); squared deviations from their mean
  // summed and divided by 5 (the bars), square root times 15.90957.
  EXPECT_NEAR(volatility, 0.2065086008369343, 1e-12);
}

TEST_F(StatisticalVolatility, ExtremeValueOfTheClosesAndRanges) {
  Build(FiveDays());
  double volatility = -1.0;
  ASSERT_TRUE(StatisticalExtremeValueVolatility(Row(), 0, 5, volatility));
  // (ln(105 / 100) + ln(106 / 99)) x sqrt(252 / 5) x 0.3
  EXPECT_NEAR(volatility, 0.24941829670152893, 1e-12);
}

// Flat prices give every log change zero, so any successful result is exactly 0.0.
TEST_F(StatisticalVolatility, FewestBarsAndFlatPrices) {
  Build({Bar(100, 100, 100), Bar(100, 100, 100), Bar(100, 100, 100), Bar(100, 100, 100), Bar(100, 100, 100)});
  double volatility = -1.0;
  // One change: it is its own mean.
  ASSERT_TRUE(StatisticalStdDevVolatility(Row(), 0, 2, volatility));
  EXPECT_EQ(volatility, 0.0);
  // One bar has no change between closes, so the standard deviation fails.
  EXPECT_FALSE(StatisticalStdDevVolatility(Row(), 0, 1, volatility));
  volatility = -1.0;
  // A failing call leaves the output untouched, which is why -1.0 is checked after it.
  EXPECT_FALSE(StatisticalExtremeValueVolatility(Row(), 0, 4, volatility));
  EXPECT_EQ(volatility, -1.0);
  ASSERT_TRUE(StatisticalExtremeValueVolatility(Row(), 0, 5, volatility));
  EXPECT_EQ(volatility, 0.0);
  // More bars than the asset holds.
  EXPECT_FALSE(StatisticalStdDevVolatility(Row(), 0, 6, volatility));
}

TEST_F(StatisticalVolatility, IsHeldTo399Percent) {
  // Closes alternate 100 and 300, so the changes are ±ln 3 ≈ ±1.0986 with mean 0; the squared
  // deviations sum to about 4.828, divided by 5 is 0.966, square root 0.983, times 15.90957 is
  // about 15.6. Both methods must come out at exactly 3.99, so a larger result is clamped to that
  // value.
  Build({Bar(300, 100, 100), Bar(300, 100, 300), Bar(300, 100, 100), Bar(300, 100, 300), Bar(300, 100, 100)});
  double volatility = -1.0;
  ASSERT_TRUE(StatisticalStdDevVolatility(Row(), 0, 5, volatility));
  EXPECT_EQ(volatility, 3.99);
  ASSERT_TRUE(StatisticalExtremeValueVolatility(Row(), 0, 5, volatility));
  EXPECT_EQ(volatility, 3.99);
}

TEST_F(StatisticalVolatility, NeedsDailyBars) {
  Build(FiveDays(), RES_WEEKLY);
  double volatility = -1.0;
  EXPECT_FALSE(StatisticalStdDevVolatility(Row(), 0, 5, volatility));
  EXPECT_FALSE(StatisticalExtremeValueVolatility(Row(), 0, 5, volatility));
  EXPECT_EQ(volatility, -1.0);
}

}  // namespace
