// Compares the library with reference columns that an independent package computed over the same
// deterministic bars (data/reference_bars.csv, made by data/make_reference.js), where the two
// definitions coincide.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/indicators/BarFeeder.h"
#include "tests/engine/indicators/ReferenceBars.h"

namespace {

// Feeds the fixture and checks every bar from `firstBar` on where the reference has a value.
void ExpectMatches(const std::string& column, int maxBarsBack, std::size_t firstBar, double tolerance,
                   const Indicator& indicator, const std::vector<TestBar>* bars = nullptr) {
  const ReferenceBars& fixture = Fixture();
  // Size() reads the close column through map::at and throws when the file gave no such column;
  // this check also catches a file with too few rows.
  ASSERT_GE(fixture.Size(), 60u);
  CBarFeeder feeder{CCalcValue(maxBarsBack)};
  // Optional bars let a test feed altered prices while still comparing with the fixture's columns
  // index for index.
  const std::vector<std::optional<CCalcValue>> results = feeder.FeedAll(bars ? *bars : fixture.Bars(), indicator);
  const std::vector<double>& expected = fixture.Column(column);
  int compared = 0;
  for (std::size_t i = firstBar; i < results.size(); ++i) {
    // NaN comes from an empty CSV cell, where the reference has no value to compare.
    if (std::isnan(expected[i])) continue;
    ASSERT_TRUE(results[i].has_value()) << column << " has no value at bar " << i;
    EXPECT_NEAR(results[i]->AsDouble(), expected[i], tolerance) << column << " at bar " << i;
    ++compared;
  }
  // At least 30 compared bars, so a mostly blank column or a late firstBar cannot pass with almost
  // nothing checked.
  EXPECT_GE(compared, 30) << column;
}

CBarSeries* ClosingSeries(const CCalcContext* context) {
  return context->m_pStore->GetSeries(u"Close")->BarsAgo(context->m_iBarsAgo);
}

TEST(IndicatorReference, MovingAverageAndStandardDeviationMatchFromTheirFirstBar) {
  // Nine bars back for a ten-bar window gives the first computable bar exactly ten closes.
  ExpectMatches("sma10", 9, 0, 1e-9, [](const CCalcContext* c) {
    return MovingAverage(ClosingSeries(c), CCalcValue(10), c)->Current();
  });
  ExpectMatches("sd20", 19, 0, 1e-9, [](const CCalcContext* c) {
    return StdDev(ClosingSeries(c), CCalcValue(20), c)->Current();
  });
  // AverageFC must give the same ten-bar average as MovingAverage, so it is checked against the
  // same column.
  ExpectMatches("sma10", 9, 0, 1e-9, [](const CCalcContext* c) {
    return AverageFC(ClosingSeries(c), CCalcValue(10), c)->Current();
  });
}

TEST(IndicatorReference, BollingerBandsMatch) {
  // Builds one lambda per band so both sides run BollingerBand with identical parameters.
  auto band = [](bool upper) {
    return [upper](const CCalcContext* c) {
      CCalcValue bottom;
      CCalcValue top;
      BollingerBand(ClosingSeries(c), CCalcValue(20), CCalcValue(2), CCalcValue(-2), bottom, top, c);
      return upper ? top : bottom;
    };
  };
  ExpectMatches("bb20_upper", 19, 0, 1e-9, band(true));
  ExpectMatches("bb20_lower", 19, 0, 1e-9, band(false));
}

TEST(IndicatorReference, ExponentialAveragesMatchOnceTheirSeedsHaveDecayed) {
  // The reference seeds with a simple average and we seed with the first price; the difference
  // shrinks by (1 - 2 / (n + 1)) per bar.
  ExpectMatches("ema10", 0, 150, 1e-8, [](const CCalcContext* c) {
    // With n = 10 the factor is 9/11, about 0.818, so after 150 bars the starting gap is down to
    // roughly 1e-13 of its size.
    return XAverage(ClosingSeries(c), CCalcValue(10), c)->Current();
  });
  // MACD carries the seed gap of its 26-bar average, which shrinks only by 25/27, about 0.926, per
  // bar; by bar 200 that is still about 2e-7 of the start, which the later start and looser
  // tolerance allow for.
  ExpectMatches("macd12_26", 0, 200, 1e-4, [](const CCalcContext* c) {
    return MACD(ClosingSeries(c), CCalcValue(12), CCalcValue(26), c)->Current();
  });
}

TEST(IndicatorReference, TrueRangeAndItsWilderAverageMatch) {
  // One bar back gives the first computable bar a previous close.
  ExpectMatches("true_range", 1, 0, 1e-9, [](const CCalcContext* c) { return TrueRange(c)->Current(); });
  // Wilder's smoothing keeps 13/14 of the previous average each bar, so a difference at the start
  // fades slowly: 166 bars later it is near 5e-6 of its size.
  ExpectMatches("wilder_atr14", 14, 180, 1e-4, [](const CCalcContext* c) {
    return Volatility(CCalcValue(14), c)->Current();
  });
}

TEST(IndicatorReference, MomentumAndRateOfChangeMatch) {
  // Ten bars back so the first computable bar has the close ten bars earlier.
  ExpectMatches("momentum10", 10, 0, 1e-9, [](const CCalcContext* c) {
    return Momentum(ClosingSeries(c), CCalcValue(10), c)->Current();
  });
  ExpectMatches("roc10", 10, 0, 1e-9, [](const CCalcContext* c) {
    return ROC(ClosingSeries(c), CCalcValue(10), c)->Current();
  });
}

TEST(IndicatorReference, RelativeStrengthAndCommodityChannelMatch) {
  ExpectMatches("rsi14", 14, 0, 1e-9, [](const CCalcContext* c) {
    return RSI(ClosingSeries(c), CCalcValue(14), c)->Current();
  });
  ExpectMatches("cci20", 19, 0, 1e-7, [](const CCalcContext* c) { return CCI(CCalcValue(20), c)->Current(); });
}

TEST(IndicatorReference, StochasticsMatch) {
  ExpectMatches("stoch14_k", 13, 0, 1e-9, [](const CCalcContext* c) { return FastK(CCalcValue(14), c)->Current(); });
  // With two bars of FastK history before the first computable bar, the warm-up fill is exact.
  ExpectMatches("stoch14_d3", 15, 0, 1e-9, [](const CCalcContext* c) {
    return FastDClassic(CCalcValue(14), c)->Current();
  });
  ExpectMatches("stoch14_d3", 15, 0, 1e-9, [](const CCalcContext* c) {
    return SlowKClassic(CCalcValue(14), CCalcValue(3), c)->Current();
  });
  // Starts at bar 17, two past the first computable bar 15, skipping the two values that average
  // unsettled inner values.
  ExpectMatches("stoch14_slow_d3", 15, 17, 1e-9, [](const CCalcContext* c) {
    return SlowDClassic(CCalcValue(14), CCalcValue(3), c)->Current();
  });
  ExpectMatches("stoch14_k", 13, 0, 1e-9, [](const CCalcContext* c) {
    // The custom form, fed the base High, Low and Close series, must reproduce FastK on the same
    // column.
    CSeriesStore* store = c->m_pStore;
    const int back = c->m_iBarsAgo;
    return FastKCustom(store->GetSeries(u"High")->BarsAgo(back), store->GetSeries(u"Low")->BarsAgo(back),
                       store->GetSeries(u"Close")->BarsAgo(back), CCalcValue(14), c)
        ->Current();
  });
}

TEST(IndicatorReference, DirectionalMovementMatchesAfterItsSeed) {
  ExpectMatches("pdi14", 14, 0, 1e-9, [](const CCalcContext* c) { return DMIPlus(CCalcValue(14), c)->Current(); });
  ExpectMatches("mdi14", 14, 0, 1e-9, [](const CCalcContext* c) { return DMIMinus(CCalcValue(14), c)->Current(); });
  ExpectMatches("adx14", 14, 0, 1e-9, [](const CCalcContext* c) { return ADX(CCalcValue(14), c)->Current(); });
}

TEST(IndicatorReference, OnBalanceVolumeCountsFromTheFirstComputableBar) {
  // The reference counts from bar 0 and ours from the first computable bar 5, so the reference is
  // rebased: 1200 at bar 5 and 1500 at bar 8 means 300 is expected at bar 8, and 0 at bar 5.
  const std::vector<double>& reference = Fixture().Column("obv");
  CBarFeeder feeder{CCalcValue(5)};
  const auto results = feeder.FeedAll(Fixture().Bars(), [](const CCalcContext* c) { return OBV(c)->Current(); });
  for (std::size_t i = 5; i < results.size(); ++i) {
    ASSERT_TRUE(results[i].has_value());
    EXPECT_DOUBLE_EQ(results[i]->AsDouble(), reference[i] - reference[5]) << i;
    // Sums of integer volumes must stay integer.
    EXPECT_TRUE(results[i]->IsInteger());
  }
}

TEST(IndicatorReference, MoneyFlowOnTheTypicalPriceMatchesWhenOpenIsZero) {
  // With Open 0 our average price is the typical price (High + Low + Close) / 3. The reference is
  // rounded to two decimals.
  std::vector<TestBar> bars = Fixture().Bars();
  for (TestBar& bar : bars) bar.open = 0.0;
  // 0.0051 covers the reference's rounding to two decimals, at most 0.005, with a little room.
  ExpectMatches("mfi14_typical", 14, 0, 0.0051,
                [](const CCalcContext* c) { return MoneyFlow(CCalcValue(14), c)->Current(); }, &bars);
}

}  // namespace
