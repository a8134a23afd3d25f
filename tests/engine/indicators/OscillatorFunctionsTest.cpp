// Hand tables and textbook cross-checks for the oscillators, the swing index, the parabolic and the
// directional movement family.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/indicators/BarFeeder.h"
#include "tests/engine/indicators/ReferenceBars.h"

namespace {

// The close series set at the context's bars-ago offset, found the same way CBarFeeder::Base finds
// it, but through the context the indicator is given.
CBarSeries* Close(const CCalcContext* context) {
  return context->m_pStore->GetSeries(u"Close")->BarsAgo(context->m_iBarsAgo);
}

// True only for a present value of integer kind equal to expected, so a real 0.0 or a skipped bar
// fails. The tests use it where an integer zero, not a real one, is the rule.
bool IsInteger(const std::optional<CCalcValue>& value, int expected) {
  return value && value->IsInteger() && value->IntValue() == expected;
}

// Closes run 100, 100 + step, 100 + 2·step and so on, with the open half a step below the close
// and high and low one point around it. A step of 0 gives unchanged closes and a negative step a
// falling run.
std::vector<TestBar> RisingBars(int count, double step) {
  std::vector<TestBar> bars;
  for (int i = 0; i < count; ++i) {
    const double close = 100 + step * i;
    bars.push_back(TestBar{close - step / 2, close + 1, close - 1, close, 1000});
  }
  return bars;
}

// Directional index from the reference's plus and minus indicators (given from bar 27 on).
double ReferenceDx(std::size_t bar) {
  // DX = 100·|+DI − −DI| / (+DI + −DI), taken from the reference's columns for the given bar.
  const double plus = Fixture().Column("pdi14")[bar];
  const double minus = Fixture().Column("mdi14")[bar];
  return 100 * std::fabs(plus - minus) / (plus + minus);
}

// With maxBarsBack 5, bars 0 to 4 give no value, so index 9 is a computed bar. A close that rises
// 1 every bar has no losses and expects RSI 100; unchanged closes expect integer 0.
TEST(Oscillators, RelativeStrengthOfSteadyAndUnchangedPrices) {
  CBarFeeder rising{CCalcValue(5)};
  const auto up = rising.FeedAll(RisingBars(10, 1.0), [](const CCalcContext* c) {
    return RSI(Close(c), CCalcValue(5), c)->Current();
  });
  EXPECT_DOUBLE_EQ(up[9]->AsDouble(), 100.0);
  CBarFeeder flat{CCalcValue(5)};
  const auto unchanged = flat.FeedAll(RisingBars(10, 0.0), [](const CCalcContext* c) {
    return RSI(Close(c), CCalcValue(5), c)->Current();
  });
  EXPECT_TRUE(IsInteger(unchanged[9], 0));
}

// Rising bars give no negative flow and expect integer 0 (see below). Falling bars expect a real
// 0.0, so the kind tells the two cases apart.
TEST(Oscillators, MoneyFlowOfOneWayWindowsIsZero) {
  CBarFeeder rising{CCalcValue(5)};
  const auto up = rising.FeedAll(RisingBars(8, 1.0), [](const CCalcContext* c) {
    return MoneyFlow(CCalcValue(5), c)->Current();
  });
  EXPECT_TRUE(IsInteger(up[7], 0));  // no negative flow leaves the ratio at integer 0
  CBarFeeder falling{CCalcValue(5)};
  const auto down = falling.FeedAll(RisingBars(8, -1.0), [](const CCalcContext* c) {
    return MoneyFlow(CCalcValue(5), c)->Current();
  });
  ASSERT_TRUE(down[7]);
  EXPECT_FALSE(down[7]->IsInteger());
  EXPECT_DOUBLE_EQ(down[7]->AsDouble(), 0.0);
}

// Every bar has high = low = close, so the window has no range, and FastK gives integer 0 instead
// of dividing.
TEST(Stochastics, NoRangeGivesIntegerZero) {
  CBarFeeder feeder{CCalcValue(3)};
  std::vector<TestBar> bars(5, TestBar{5, 5, 5, 5, 10});
  const auto values = feeder.FeedAll(bars, [](const CCalcContext* c) { return FastK(CCalcValue(3), c)->Current(); });
  EXPECT_TRUE(IsInteger(values[4], 0));
}

// FastDCustom starts at FastK on the first computable bar, then moves half the distance each bar.
// If K goes 40 then 60, D goes 40 then 50.
TEST(Stochastics, CustomFastDHalvesTheDistanceToFastK) {
  const ReferenceBars& fixture = Fixture();
  const std::vector<double>& k = fixture.Column("stoch14_k");
  CBarFeeder feeder{CCalcValue(13)};
  const auto values = feeder.FeedAll(fixture.Bars(), [](const CCalcContext* c) {
    CSeriesStore* store = c->m_pStore;
    const int back = c->m_iBarsAgo;
    return FastDCustom(store->GetSeries(u"High")->BarsAgo(back), store->GetSeries(u"Low")->BarsAgo(back),
                       store->GetSeries(u"Close")->BarsAgo(back), CCalcValue(14), c)
        ->Current();
  });
  // maxBarsBack 13 makes index 13 the first bar with a value, so the smoothing is seeded there.
  double d = k[13];
  EXPECT_NEAR(values[13]->AsDouble(), d, 1e-9);
  for (std::size_t i = 14; i < fixture.Size(); ++i) {
    d += 0.5 * (k[i] - d);
    EXPECT_NEAR(values[i]->AsDouble(), d, 1e-9) << i;
  }
}

// The textbook ultimate oscillator with buying pressure Close - min(Low, previous Close), divided
// by 100: this library reports it as a fraction. From the first computable bar on, its windows
// cover the earlier bars too.
TEST(Oscillators, UltimateOscillatorIsTheTextbookValueAsAFraction) {
  const ReferenceBars& fixture = Fixture();
  const std::vector<TestBar>& bars = fixture.Bars();
  CBarFeeder feeder{CCalcValue(28)};
  const auto values = feeder.FeedAll(bars, [](const CCalcContext* c) {
    return UltimateOsc(CCalcValue(7), CCalcValue(14), CCalcValue(28), c)->Current();
  });
  // The ratio of summed buying pressure to summed true range over the length bars ending at bar.
  // For i ≥ 28 and length ≤ 28, k starts at 1 or later, so bars[k - 1] always exists.
  auto average = [&](std::size_t bar, std::size_t length) {
    double pressure = 0;
    double range = 0;
    for (std::size_t k = bar + 1 - length; k <= bar; ++k) {
      const double trueLow = std::min(bars[k].low, bars[k - 1].close);
      pressure += bars[k].close - trueLow;
      range += std::max(bars[k].high, bars[k - 1].close) - trueLow;
    }
    return pressure / range;
  };
  for (std::size_t i = 28; i < bars.size(); ++i) {
    // The 7-, 14- and 28-bar ratios are weighted 4, 2 and 1, and the weighted sum is divided by
    // their total of 7.
    const double textbook = 100 * (4 * average(i, 7) + 2 * average(i, 14) + average(i, 28)) / 7;
    EXPECT_NEAR(values[i]->AsDouble(), textbook / 100, 1e-12) << i;
  }
}

// Flat bars give zero range in every window; the oscillator expects integer 0 instead of a
// division by zero.
TEST(Oscillators, UltimateOscillatorWithoutRangeIsIntegerZero) {
  CBarFeeder feeder{CCalcValue(3)};
  std::vector<TestBar> bars(6, TestBar{5, 5, 5, 5, 10});
  const auto values = feeder.FeedAll(bars, [](const CCalcContext* c) {
    return UltimateOsc(CCalcValue(2), CCalcValue(3), CCalcValue(3), c)->Current();
  });
  EXPECT_TRUE(IsInteger(values[5], 0));
}

// Wilder's swing index computed by hand. K is the larger distance from the previous close to the
// high or to the low. R comes from whichever is largest: the distance to the high, the distance to
// the low (which must be strictly larger than the distance to the high) or the bar's range, and a
// quarter of the previous bar's body is added. The result is divided by limit.
double WilderSwing(const TestBar& previous, const TestBar& bar, double limit) {
  const double toHigh = std::fabs(bar.high - previous.close);
  const double toLow = std::fabs(bar.low - previous.close);
  const double bodyBefore = std::fabs(previous.close - previous.open);
  const double range = bar.high - bar.low;
  const double k = std::max(toHigh, toLow);
  double r = 0;
  if (toHigh >= toLow && toHigh >= range) r = toHigh - 0.5 * toLow + 0.25 * bodyBefore;
  else if (toLow > toHigh && toLow >= range) r = toLow - 0.5 * toHigh + 0.25 * bodyBefore;
  else r = range + 0.25 * bodyBefore;
  const double move = bar.close - previous.close + 0.5 * (bar.close - bar.open) + 0.25 * (previous.close - previous.open);
  return 50 * move / r * k / limit;
}

TEST(SwingFunctions, SwingIndexDividesByTheDailyLimitOr10000) {
  const std::vector<TestBar> bars = {{10, 11, 9, 10.5, 100}, {10.6, 12, 10.2, 11.8, 100}, {11.7, 11.9, 9.5, 9.8, 100},
                                     {9.8, 13, 9.7, 12.9, 100}};
  // With maxBarsBack 1 bar 0 has no value, so the loops below start at 1.
  CBarFeeder feeder{CCalcValue(1)};
  const auto swing = feeder.FeedAll(bars, [](const CCalcContext* c) { return SwingIndex(c)->Current(); });
  CBarFeeder accumulated{CCalcValue(1)};
  const auto sum = accumulated.FeedAll(bars, [](const CCalcContext* c) { return AccumSwingIndex(c)->Current(); });
  // By hand for the second bar: K = 1.5, R = 1.8 + 0.25 x 0.5 = 1.925, move = 1.3 + 0.6 + 0.125.
  EXPECT_NEAR(swing[1]->AsDouble(), 50 * 2.025 / 1.925 * 1.5 / 10000, 1e-15);
  double running = 0;
  for (std::size_t i = 1; i < bars.size(); ++i) {
    running += WilderSwing(bars[i - 1], bars[i], 10000);
    EXPECT_NEAR(swing[i]->AsDouble(), WilderSwing(bars[i - 1], bars[i], 10000), 1e-15) << i;
    EXPECT_NEAR(sum[i]->AsDouble(), running, 1e-15) << i;
  }
  *feeder.Store().GetSeries(u"DailyLimit") = CCalcValue(3);
  EXPECT_NEAR(feeder.Compute([](const CCalcContext* c) { return SwingIndex(c)->Current(); })->AsDouble(),
              WilderSwing(bars[2], bars[3], 3), 1e-12);
}

// Up, a sharp drop that turns the position short, a rally that turns it long again; values by hand.
const std::vector<TestBar> kParabolicBars = {
    {9.5, 10, 9, 9.5, 1},  {10.5, 11, 10, 10.5, 1}, {11.5, 12, 11, 11.5, 1}, {12.5, 13, 12, 12.5, 1},
    {12, 12.5, 8, 8.5, 1}, {8.5, 9, 7, 7.5, 1},     {8, 14, 10, 13.5, 1},
};

TEST(SwingFunctions, ParabolicTurnsShortAndLongAgain) {
  CBarFeeder feeder{CCalcValue(1)};
  const auto values = feeder.FeedAll(kParabolicBars, [](const CCalcContext* c) {
    return Parabolic(CCalcValue(0.02), c)->Current();
  });
  // Bar 3 is 9.2176 = 9.06 + 0.04·(13 − 9.06), the factor having grown to 0.04. At bar 4 the low
  // of 8 crosses the stop and it turns short at 13, the extreme of the long run. Bar 5 gives 12.88
  // = 13 + 0.02·(7 − 13). At bar 6 the high of 14 crosses 12.88 and the stop becomes 7, the lowest
  // low of the short run.
  const double expected[] = {9.0, 9.06, 9.06 + 0.04 * (13 - 9.06), 13.0, 13 + 0.02 * (7 - 13.0), 7.0};
  for (std::size_t i = 1; i < kParabolicBars.size(); ++i) {
    ASSERT_TRUE(values[i]) << i;
    EXPECT_NEAR(values[i]->AsDouble(), expected[i - 1], 1e-12) << i;
  }
  EXPECT_GT(values[4]->AsDouble(), kParabolicBars[4].high);  // short: the stop is above the bar
  EXPECT_LT(values[6]->AsDouble(), kParabolicBars[6].low);   // long again: below it
}

// The second bar's low of 9.5 is above the first bar's 9, so the first stop takes the lower 9.0.
// After that bar is overwritten with its table values, computing each new bar twice must give the
// same stops as a single pass, so repeated calls on one bar do not move the state.
TEST(SwingFunctions, ParabolicFirstBarTakesTheLowerLowAndRecomputesInPlace) {
  CBarFeeder feeder{CCalcValue(1)};
  const Indicator parabolic = [](const CCalcContext* c) { return Parabolic(CCalcValue(0.02), c)->Current(); };
  feeder.FeedAll({kParabolicBars[0], TestBar{10, 11, 9.5, 10.5, 1}}, parabolic);
  EXPECT_DOUBLE_EQ(feeder.Compute(parabolic)->AsDouble(), 9.0);
  feeder.Overwrite(kParabolicBars[1]);
  feeder.Compute(parabolic);
  for (std::size_t i = 2; i < kParabolicBars.size(); ++i) {
    feeder.Append(kParabolicBars[i]);
    feeder.Compute(parabolic);
    const auto again = feeder.Compute(parabolic);  // a quote within the bar: same state, same stop
    EXPECT_NEAR(again->AsDouble(), (std::vector<double>{9.06, 9.2176, 13.0, 12.88, 7.0})[i - 2], 1e-12) << i;
  }
}

// Each bar's high rises by 1 and its low falls by 1, so the up move equals the down move on every
// bar, and both DMI+ and DMI− expect 0.
TEST(DirectionalMovement, EqualMovesCountForNeitherSide) {
  std::vector<TestBar> bars;
  for (int i = 0; i < 8; ++i) bars.push_back(TestBar{10, 10.0 + i, 10.0 - i, 10, 100});
  CBarFeeder plus{CCalcValue(3)};
  const auto plusValues = plus.FeedAll(bars, [](const CCalcContext* c) { return DMIPlus(CCalcValue(3), c)->Current(); });
  CBarFeeder minus{CCalcValue(3)};
  const auto minusValues =
      minus.FeedAll(bars, [](const CCalcContext* c) { return DMIMinus(CCalcValue(3), c)->Current(); });
  for (std::size_t i = 3; i < bars.size(); ++i) {
    EXPECT_DOUBLE_EQ(plusValues[i]->AsDouble(), 0.0) << i;
    EXPECT_DOUBLE_EQ(minusValues[i]->AsDouble(), 0.0) << i;
  }
}

// Compared from bar 27, where the reference's DI columns begin.
TEST(DirectionalMovement, DmiIsTheDirectionalIndexOfTheReferenceIndicators) {
  CBarFeeder feeder{CCalcValue(14)};
  const auto values = feeder.FeedAll(Fixture().Bars(), [](const CCalcContext* c) {
    return DMI(CCalcValue(14), c)->Current();
  });
  for (std::size_t i = 27; i < Fixture().Size(); ++i) EXPECT_NEAR(values[i]->AsDouble(), ReferenceDx(i), 1e-9) << i;
}

// ADX at bar 16 expects the mean of the first three DMI values, at bars 14 to 16. ADXR expects to
// equal ADX at bar 14, and at bar 16 the mean of ADX at 16 and 14. From bar 40 it expects the mean
// of the reference ADX now and 13 bars back.
TEST(DirectionalMovement, AdxAveragesTheFirstValuesAndAdxrStartsAsAdx) {
  const auto feed = [](const Indicator& indicator) {
    CBarFeeder feeder{CCalcValue(14)};
    return feeder.FeedAll(Fixture().Bars(), indicator);
  };
  const auto dmi = feed([](const CCalcContext* c) { return DMI(CCalcValue(14), c)->Current(); });
  const auto adx = feed([](const CCalcContext* c) { return ADX(CCalcValue(14), c)->Current(); });
  const auto adxr = feed([](const CCalcContext* c) { return ADXR(CCalcValue(14), c)->Current(); });
  EXPECT_NEAR(adx[16]->AsDouble(), (dmi[14]->AsDouble() + dmi[15]->AsDouble() + dmi[16]->AsDouble()) / 3, 1e-9);
  EXPECT_NEAR(adxr[14]->AsDouble(), adx[14]->AsDouble(), 1e-12);
  EXPECT_NEAR(adxr[16]->AsDouble(), (adx[16]->AsDouble() + adx[14]->AsDouble()) / 2, 1e-9);
  const std::vector<double>& reference = Fixture().Column("adx14");
  for (std::size_t i = 40; i < Fixture().Size(); ++i) {
    EXPECT_NEAR(adxr[i]->AsDouble(), (reference[i] + reference[i - 13]) / 2, 1e-9) << i;
  }
}

TEST(DirectionalMovement, CommoditySelectionIndexScalesAdxrByTheAverageTrueRange) {
  const double margin = 2500;
  const double commission = 25;
  CBarFeeder feeder{CCalcValue(14)};
  const auto values = feeder.FeedAll(Fixture().Bars(), [&](const CCalcContext* c) {
    return CSI(CCalcValue(margin), CCalcValue(commission), CCalcValue(14), c)->Current();
  });
  const std::vector<double>& trueRange = Fixture().Column("true_range");
  const std::vector<double>& adx = Fixture().Column("adx14");
  // A margin of 2500 and a commission of 25 give factor 100 / 50 / 175 ≈ 0.0114286.
  const double factor = 100 * (1 / std::sqrt(margin) / (150 + commission));
  double rangeSum = 0;
  // Seeds with the first 14 true ranges, from bar 1 since bar 0 has no previous close. Each later
  // bar applies rangeSum − rangeSum/14 + TR, so rangeSum/14 is Wilder's average true range.
  for (std::size_t k = 1; k <= 14; ++k) rangeSum += trueRange[k];
  for (std::size_t i = 15; i < Fixture().Size(); ++i) {
    rangeSum = rangeSum - rangeSum / 14 + trueRange[i];
    // The smoothing runs on every bar from 15 so that rangeSum stays current; only the comparison
    // waits until bar 40, where the reference ADX 13 bars back is at bar 27 or later.
    if (i < 40) continue;
    const double adxr = (adx[i] + adx[i - 13]) / 2;
    EXPECT_NEAR(values[i]->AsDouble(), factor * adxr * rangeSum / 14, 1e-9) << i;
  }
}

// A margin of 0 expects integer 0 at the first computable bar (14) and 0 on every later bar
// checked, up to 59.
TEST(DirectionalMovement, CommoditySelectionIndexWithoutMarginStaysZero) {
  CBarFeeder feeder{CCalcValue(14)};
  const auto values = feeder.FeedAll(Fixture().Bars(), [](const CCalcContext* c) {
    return CSI(CCalcValue(0), CCalcValue(25), CCalcValue(14), c)->Current();
  });
  EXPECT_TRUE(IsInteger(values[14], 0));
  for (std::size_t i = 15; i < 60; ++i) EXPECT_DOUBLE_EQ(values[i]->AsDouble(), 0.0) << i;
}

}  // namespace
