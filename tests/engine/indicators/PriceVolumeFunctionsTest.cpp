// Hand tables and textbook cross-checks for the price, average, band, trend and volume functions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "tests/engine/indicators/BarFeeder.h"
#include "tests/engine/indicators/ReferenceBars.h"

namespace {

// The named series set at the context's bars-ago offset, which the helpers below use to hand
// indicators their input.
CBarSeries* SeriesAt(const CCalcContext* context, const char16_t* name) {
  return context->m_pStore->GetSeries(name)->BarsAgo(context->m_iBarsAgo);
}
CBarSeries* CloseAt(const CCalcContext* context) { return SeriesAt(context, u"Close"); }
CBarSeries* Volume(const CCalcContext* context) { return SeriesAt(context, u"Volume"); }

// True only for a present value of integer kind equal to expected; a real of the same value fails.
bool HoldsInteger(const std::optional<CCalcValue>& value, int expected) {
  return value && value->IsInteger() && value->IntValue() == expected;
}

// Every price equals the close and the volume is 100, so each bar has zero range.
std::vector<TestBar> FlatBars(const std::vector<double>& closes) {
  std::vector<TestBar> bars;
  for (double close : closes) bars.push_back(TestBar{close, close, close, close, 100});
  return bars;
}

// True range is called on every bar from many scopes. Whatever it keeps to find its series again
// must follow the store: its own value and those of the true high and low it calls land in the
// series of its scope under the caller's, apart for each caller, and again after a clear or a trim.
TEST(PriceFunctions, TrueRangeWritesTheSeriesOfItsScopesForEachCallerAndAfterAClear) {
  CBarFeeder feeder;
  CCalcContext& context = feeder.Context();
  CSeriesStore& store = feeder.Store();
  // Reads what TrueRange left in the store: it opens a TrueRange scope and, for TrueHigh or
  // TrueLow, a nested scope under it, then takes the current value of the series by that
  // function's name. This checks that the results land under the scope path of their caller.
  auto innerValue = [&](const char16_t* function) {
    CSeriesScope range(&context, u"TrueRange", {});
    if (std::u16string_view(function) == u"TrueRange") return store.GetSeries(function)->Current().AsDouble();
    CSeriesScope inner(&context, function, {});
    return store.GetSeries(function)->Current().AsDouble();
  };
  auto expectBar = [&](double trueHigh, double trueLow) {
    EXPECT_DOUBLE_EQ(TrueRange(&context)->Current().AsDouble(), trueHigh - trueLow);
    EXPECT_DOUBLE_EQ(innerValue(u"TrueRange"), trueHigh - trueLow);
    EXPECT_DOUBLE_EQ(innerValue(u"TrueHigh"), trueHigh);
    EXPECT_DOUBLE_EQ(innerValue(u"TrueLow"), trueLow);
  };

  feeder.Append(TestBar{10, 12, 9, 11, 100});
  // The first bar has no previous close, so TrueRange throws an int.
  EXPECT_THROW(TrueRange(&context), int);
  feeder.Append(TestBar{11.5, 13, 11.2, 12.5, 200});  // high 13, previous close 11 below the low
  // The gap up makes the true low the previous close of 11, so the range is 13 − 11 = 2.
  expectBar(13, 11);
  const CBarSeries* topLevel = TrueRange(&context);
  {
    // Under a caller scope built from "%s~%d" with Caller and 1, TrueRange must use a series of
    // its own, apart from the top-level one, yet give the same 2.0.
    CSeriesScope caller(&context, u"%s~%d", {u"Caller", 1});
    CBarSeries* own = TrueRange(&context);
    EXPECT_NE(own, topLevel);
    EXPECT_DOUBLE_EQ(own->Current().AsDouble(), 2.0);
  }

  // Clearing the store and resetting the bar count starts from nothing; TrueRange must then find
  // new series instead of keeping any it held before.
  store.Clear();
  context.m_iBarCount = 0;
  feeder.Append(TestBar{20, 21, 19, 20, 100});
  feeder.Append(TestBar{18, 19, 17, 18.5, 100});  // previous close 20 above the high
  expectBar(20, 17);
  store.Trim(2);
  // After a trim to two bars, the newest bar is rewritten with high 22 and low 16, both outside
  // the previous close of 20, so the range becomes 22 − 16 = 6.
  feeder.Overwrite(TestBar{18, 22, 16, 18.5, 100});
  expectBar(22, 16);
}

TEST(PriceFunctions, RangesOfAGapUpAndAGapDown) {
  CBarFeeder feeder;
  feeder.Append(TestBar{10, 12, 9, 11, 100});
  // Range is 12 − 9 = 3 and AvgPrice is (10 + 12 + 9 + 11) / 4 = 10.5.
  EXPECT_DOUBLE_EQ(feeder.Compute([](const CCalcContext* c) { return Range(c)->Current(); })->AsDouble(), 3.0);
  EXPECT_DOUBLE_EQ(feeder.Compute([](const CCalcContext* c) { return AvgPrice(c)->Current(); })->AsDouble(), 10.5);
  EXPECT_THROW(TrueRange(&feeder.Context()), int);  // no previous bar yet

  feeder.Append(TestBar{11.5, 13, 11.2, 12.5, 200});  // opens above the previous close of 11
  auto at = [&](const Indicator& indicator) { return feeder.Compute(indicator)->AsDouble(); };
  EXPECT_DOUBLE_EQ(at([](const CCalcContext* c) { return TrueHigh(c)->Current(); }), 13.0);
  EXPECT_DOUBLE_EQ(at([](const CCalcContext* c) { return TrueLow(c)->Current(); }), 11.0);
  EXPECT_NEAR(at([](const CCalcContext* c) { return TrueRange(c)->Current(); }), 2.0, 1e-12);

  feeder.Append(TestBar{12, 12.4, 10, 10.5, 300});  // its high stays below the previous close of 12.5
  EXPECT_DOUBLE_EQ(at([](const CCalcContext* c) { return TrueHigh(c)->Current(); }), 12.5);
  EXPECT_DOUBLE_EQ(at([](const CCalcContext* c) { return TrueLow(c)->Current(); }), 10.0);
  EXPECT_DOUBLE_EQ(at([](const CCalcContext* c) { return TrueRange(c)->Current(); }), 2.5);

  feeder.Append(TestBar{0, 12, 9, 12, 300});  // no open: the mean of high, low and close
  // Without an open the average is (12 + 9 + 12) / 3 = 11.
  EXPECT_DOUBLE_EQ(at([](const CCalcContext* c) { return AvgPrice(c)->Current(); }), 11.0);
}

// Volumes 10, 20 and 30 sum to 60, and 60 / 3 = 20 stays an integer. Adding 41 gives 101 / 4 =
// 25.25, a real. A length of 0 throws.
TEST(AverageFunctions, IntegerVolumesAverageAsIntegersWhileTheDivisionIsExact) {
  CBarFeeder feeder{CCalcValue(2)};
  for (int volume : {10, 20, 30}) feeder.Append(TestBar{1, 1, 1, 1, volume});
  const auto three = feeder.Compute([](const CCalcContext* c) {
    return MovingAverage(Volume(c), CCalcValue(3), c)->Current();
  });
  EXPECT_TRUE(HoldsInteger(three, 20));
  feeder.Append(TestBar{1, 1, 1, 1, 41});
  const auto four = feeder.Compute([](const CCalcContext* c) {
    return MovingAverage(Volume(c), CCalcValue(4), c)->Current();
  });
  ASSERT_TRUE(four);
  EXPECT_FALSE(four->IsInteger());
  EXPECT_DOUBLE_EQ(four->AsDouble(), 25.25);
  EXPECT_THROW(MovingAverage(Volume(&feeder.Context()), CCalcValue(0), &feeder.Context()), int);
}

// Three volumes of 2·10^9 sum to 6·10^9, past the int range, so the sum must be a real holding the
// exact total; the average 2·10^9 is exact too.
TEST(AverageFunctions, SumsOfLargeVolumesDoNotWrap) {
  CBarFeeder feeder;
  for (int i = 0; i < 3; ++i) feeder.Append(TestBar{1, 1, 1, 1, 2000000000});
  const auto sum = feeder.Compute([](const CCalcContext* c) {
    return Summation(Volume(c), CCalcValue(3), c)->Current();
  });
  ASSERT_TRUE(sum);
  EXPECT_DOUBLE_EQ(sum->AsDouble(), 6.0e9);
  const auto average = feeder.Compute([](const CCalcContext* c) {
    return MovingAverage(Volume(c), CCalcValue(3), c)->Current();
  });
  EXPECT_DOUBLE_EQ(average->AsDouble(), 2.0e9);
}

// Highest over three closes of −2·10^6 expects integer −999999, and Lowest over closes of 2·10^8
// expects integer 99999999. So the search starts from those values, and closes beyond them never
// replace them.
TEST(AverageFunctions, ExtremesStartFromTheirSentinels) {
  CBarFeeder low;
  for (int i = 0; i < 3; ++i) low.Append(FlatBars({-2.0e6})[0]);
  EXPECT_TRUE(HoldsInteger(low.Compute([](const CCalcContext* c) {
    return Highest(CloseAt(c), CCalcValue(3), c)->Current();
  }), -999999));
  CBarFeeder high;
  for (int i = 0; i < 3; ++i) high.Append(FlatBars({2.0e8})[0]);
  EXPECT_TRUE(HoldsInteger(high.Compute([](const CCalcContext* c) {
    return Lowest(CloseAt(c), CCalcValue(3), c)->Current();
  }), 99999999));
  // A length of 0 or below takes the current value.
  EXPECT_DOUBLE_EQ(high.Compute([](const CCalcContext* c) {
    return Highest(CloseAt(c), CCalcValue(0), c)->Current();
  })->AsDouble(), 2.0e8);
}

// Length 9 gives weight 2/(9+1) = 0.2. The first bar seeds with its price of 10, then 0.2·20 +
// 0.8·10 = 12, then 0.2·20 + 0.8·12 = 13.6.
TEST(AverageFunctions, ExponentialAverageSeedsWithThePrice) {
  CBarFeeder feeder;
  const auto values = feeder.FeedAll(FlatBars({10, 20, 20}), [](const CCalcContext* c) {
    return XAverage(CloseAt(c), CCalcValue(9), c)->Current();
  });
  EXPECT_DOUBLE_EQ(values[0]->AsDouble(), 10.0);
  EXPECT_DOUBLE_EQ(values[1]->AsDouble(), 0.2 * 20 + 0.8 * 10);
  EXPECT_DOUBLE_EQ(values[2]->AsDouble(), 0.2 * 20 + 0.8 * 12);
}

// The 3-bar average over closes 1 to 4 is (2+3+4)/3 = 3. Rewriting the newest close to 7 gives
// (2+3+7)/3 = 4, and computing again must not take 4 out a second time, so it stays 4. A new bar
// of 8 gives (3+7+8)/3 = 6.
TEST(AverageFunctions, RecomputingTheNewestBarInPlaceGivesTheSameRunningAverage) {
  CBarFeeder feeder{CCalcValue(2)};
  const Indicator average = [](const CCalcContext* c) { return AverageFC(CloseAt(c), CCalcValue(3), c)->Current(); };
  feeder.FeedAll(FlatBars({1, 2, 3, 4}), average);
  EXPECT_DOUBLE_EQ(feeder.Compute(average)->AsDouble(), 3.0);
  feeder.Overwrite(FlatBars({7})[0]);  // a later quote of the same bar
  EXPECT_DOUBLE_EQ(feeder.Compute(average)->AsDouble(), 4.0);
  EXPECT_DOUBLE_EQ(feeder.Compute(average)->AsDouble(), 4.0);
  feeder.Append(FlatBars({8})[0]);
  EXPECT_DOUBLE_EQ(feeder.Compute(average)->AsDouble(), 6.0);
}

// A length of 0 expects integer 0 instead of an error.
TEST(AverageFunctions, StandardDeviationOfALengthOfZeroIsIntegerZero) {
  CBarFeeder feeder;
  feeder.Append(FlatBars({5})[0]);
  EXPECT_TRUE(HoldsInteger(feeder.Compute([](const CCalcContext* c) {
    return StdDev(CloseAt(c), CCalcValue(0), c)->Current();
  }), 0));
}

// With one bar and a length of 5, called directly past the feeder's maxBarsBack check, the band
// must not throw and must set both outputs to integer 0, replacing 1.5 and 2.5.
TEST(BandFunctions, BollingerBandWithTooFewBarsIsZeroWithoutError) {
  CBarFeeder feeder{CCalcValue(5)};
  feeder.Append(FlatBars({5})[0]);
  CCalcValue bottom(1.5);
  CCalcValue top(2.5);
  EXPECT_NO_THROW(BollingerBand(CloseAt(&feeder.Context()), CCalcValue(5), CCalcValue(2), CCalcValue(-2), bottom, top,
                                &feeder.Context()));
  EXPECT_TRUE(bottom.IsInteger() && bottom.IntValue() == 0);
  EXPECT_TRUE(top.IsInteger() && top.IntValue() == 0);
}

// The average true range is the simple mean of the reference true ranges; a Keltner band adds a
// multiple of it to the simple average.
TEST(BandFunctions, AverageTrueRangeAndKeltnerBandsFollowTheReferenceTrueRange) {
  const ReferenceBars& fixture = Fixture();
  const std::vector<double>& trueRange = fixture.Column("true_range");
  const std::vector<double>& sma10 = fixture.Column("sma10");
  CBarFeeder atr{CCalcValue(10)};
  const auto ranges = atr.FeedAll(fixture.Bars(), [](const CCalcContext* c) {
    return AvgTrueRange(CCalcValue(10), c)->Current();
  });
  CBarFeeder keltner{CCalcValue(10)};
  const auto bands = keltner.FeedAll(fixture.Bars(), [](const CCalcContext* c) {
    return KeltnerChannel(CloseAt(c), CCalcValue(10), CCalcValue(1.5), c)->Current();
  });
  // From bar 10, the 10 true ranges at bars i−9 to i all exist in the reference column.
  for (std::size_t i = 10; i < fixture.Size(); ++i) {
    double sum = 0;
    for (std::size_t k = i - 9; k <= i; ++k) sum += trueRange[k];
    ASSERT_TRUE(ranges[i] && bands[i]) << i;
    EXPECT_NEAR(ranges[i]->AsDouble(), sum / 10, 1e-9) << i;
    // Keltner expects the 10-bar simple average of the close plus 1.5 times that average true
    // range.
    EXPECT_NEAR(bands[i]->AsDouble(), sma10[i] + 1.5 * sum / 10, 1e-9) << i;
  }
}

// At bar 2 the close 2 bars back is 0, so ROC expects integer 0 instead of a division by zero.
TEST(TrendFunctions, RateOfChangeAgainstAZeroPriceIsIntegerZero) {
  CBarFeeder feeder{CCalcValue(2)};
  const auto values = feeder.FeedAll(FlatBars({0, 5, 6}), [](const CCalcContext* c) {
    return ROC(CloseAt(c), CCalcValue(2), c)->Current();
  });
  EXPECT_TRUE(HoldsInteger(values[2], 0));
}

TEST(TrendFunctions, NegativeLengthsAreCalculationErrorsNotReadsPastTheNewestBar) {
  CBarFeeder feeder;
  feeder.FeedAll(FlatBars({1, 2, 3}), [](const CCalcContext*) { return CCalcValue(); });
  // A negative length throws, and the scope depth must be back to 0 after the throw. A length of 0
  // for UlcerIndex expects integer 0.
  EXPECT_THROW(Momentum(CloseAt(&feeder.Context()), CCalcValue(-3), &feeder.Context()), int);
  EXPECT_EQ(feeder.Store().ScopeDepth(), 0u);
  const auto ulcer = feeder.Compute([](const CCalcContext* c) {
    return UlcerIndex(CloseAt(c), CCalcValue(0), c)->Current();
  });
  EXPECT_TRUE(HoldsInteger(ulcer, 0));
}

// The average is taken half the length plus one bars back: 10/2 + 1 = 6. At bar 19 the 10-bar
// average ends at bar 13 and covers closes 4 to 13, mean 8.5, so 19 − 8.5.
TEST(TrendFunctions, DetrendUsesTheAverageHalfTheLengthPlusOneBarsBack) {
  std::vector<double> closes;
  for (int i = 0; i < 20; ++i) closes.push_back(i);
  CBarFeeder feeder{CCalcValue(9)};
  const auto values = feeder.FeedAll(FlatBars(closes), [](const CCalcContext* c) {
    return Detrend(CloseAt(c), CCalcValue(10), c)->Current();
  });
  EXPECT_TRUE(HoldsInteger(values[14], 0));  // current bar 6
  EXPECT_DOUBLE_EQ(values[15]->AsDouble(), 15 - 4.5);  // the average of bars 0..9
  EXPECT_DOUBLE_EQ(values[19]->AsDouble(), 19 - 8.5);
}

TEST(TrendFunctions, PriceOscillatorIsTheDifferenceOfSimpleAverages) {
  const ReferenceBars& fixture = Fixture();
  const std::vector<double>& close = fixture.Column("close");
  CBarFeeder feeder{CCalcValue(10)};
  const auto values = feeder.FeedAll(fixture.Bars(), [](const CCalcContext* c) {
    return PriceOscillator(CloseAt(c), CCalcValue(5), CCalcValue(10), c)->Current();
  });
  for (std::size_t i = 10; i < fixture.Size(); ++i) {
    double fast = 0;
    double slow = 0;
    // fast sums the newest 5 closes and slow the 5 before them; slow then adds fast so that it
    // covers all 10.
    for (std::size_t k = 0; k < 10; ++k) (k < 5 ? fast : slow) += close[i - k];
    slow += fast;
    EXPECT_NEAR(values[i]->AsDouble(), fast / 5 - slow / 10, 1e-9) << i;
  }
}

// Three exponential averages of ln(close) with weight 2/(9+1), each seeded with ln of the first
// close. The value is the change of the third between bars, times 10000.
TEST(TrendFunctions, TrixIsTheChangeOfATripleExponentialAverageOfTheLogarithm) {
  const ReferenceBars& fixture = Fixture();
  const std::vector<double>& close = fixture.Column("close");
  CBarFeeder feeder;
  const auto values = feeder.FeedAll(fixture.Bars(), [](const CCalcContext* c) {
    return TRIX(CloseAt(c), CCalcValue(9), c)->Current();
  });
  const double weight = 2.0 / 10.0;
  double e1 = std::log(close[0]);
  double e2 = e1;
  double e3 = e2;
  for (std::size_t i = 1; i < fixture.Size(); ++i) {
    const double previous = e3;
    e1 = weight * std::log(close[i]) + (1 - weight) * e1;
    e2 = weight * e1 + (1 - weight) * e2;
    e3 = weight * e2 + (1 - weight) * e3;
    EXPECT_NEAR(values[i]->AsDouble(), (e3 - previous) * 10000, 1e-7) << i;
  }
}

// A zero close throws whether the bar count is below maxBarsBack 5 or there is no maxBarsBack at
// all. Once the newest close is 1, the call goes through.
TEST(TrendFunctions, TrixOfAZeroPriceFailsEvenWithoutHistory) {
  CBarFeeder feeder{CCalcValue(5)};
  feeder.Append(FlatBars({0})[0]);
  EXPECT_THROW(TRIX(CloseAt(&feeder.Context()), CCalcValue(9), &feeder.Context()), int);
  CBarFeeder enough;
  enough.Append(FlatBars({0})[0]);
  EXPECT_THROW(TRIX(CloseAt(&enough.Context()), CCalcValue(9), &enough.Context()), int);
  enough.Append(FlatBars({1})[0]);
  EXPECT_NO_THROW(TRIX(CloseAt(&enough.Context()), CCalcValue(9), &enough.Context()));
}

// The range is smoothed with weight 0.2 (length 9), and that result again with 2/26 (length 25).
// The value is the sum of up to 25 of the first smoothing divided by the second, so early bars sum
// fewer terms.
TEST(TrendFunctions, MassIndexSumsTheSmoothedRangeOverItsSecondSmoothing) {
  const ReferenceBars& fixture = Fixture();
  CBarFeeder feeder;
  const auto values = feeder.FeedAll(fixture.Bars(), [](const CCalcContext* c) {
    return MassIndex(CCalcValue(9), CCalcValue(25), c)->Current();
  });
  std::vector<double> smoothed;
  double second = 0;
  for (std::size_t i = 0; i < fixture.Size(); ++i) {
    const double range = fixture.Bars()[i].high - fixture.Bars()[i].low;
    smoothed.push_back(i == 0 ? range : 0.2 * range + 0.8 * smoothed.back());
    second = i == 0 ? smoothed[0] : (2.0 / 26) * smoothed[i] + (1 - 2.0 / 26) * second;
    double sum = 0;
    for (std::size_t k = 0; k < 25 && k <= i; ++k) sum += smoothed[i - k];
    EXPECT_NEAR(values[i]->AsDouble(), sum / second, 1e-9) << i;
  }
}

// Each drawdown from the window's highest close is rounded to two decimals before squaring. At bar
// 6 the closes 3, 2 and 3 give 0, 33.33 (from 1/3 = 33.333…%) and 0.
TEST(TrendFunctions, UlcerIndexRoundsEachDrawdownToTwoDecimals) {
  CBarFeeder feeder;
  const auto values = feeder.FeedAll(FlatBars({5, 10, 8, 9, 3, 2, 3}), [](const CCalcContext* c) {
    return UlcerIndex(CloseAt(c), CCalcValue(3), c)->Current();
  });
  EXPECT_TRUE(HoldsInteger(values[2], 0));                             // current bar 3 is not past the length
  EXPECT_DOUBLE_EQ(values[3]->AsDouble(), std::sqrt((400.0 + 100.0) / 3));  // 10 -> 8 and 9: 20% and 10%
  EXPECT_DOUBLE_EQ(values[6]->AsDouble(), std::sqrt(33.33 * 33.33 / 3));   // 3 -> 2 is 33.33%, then a new high
}

TEST(VolumeFunctions, AccumulationAddsTheOpenToCloseShareOfVolume) {
  CBarFeeder feeder;
  // Each bar adds (close − open) / (high − low) × volume to the line; a bar with no range adds
  // nothing.
  const auto values = feeder.FeedAll({TestBar{10, 12, 8, 11, 100}, TestBar{11, 11, 11, 11, 50},
                                      TestBar{11, 14, 10, 10, 200}},
                                     [](const CCalcContext* c) { return AccumDist(Volume(c), c)->Current(); });
  EXPECT_DOUBLE_EQ(values[0]->AsDouble(), 25.0);   // (11 - 10) / 4 x 100
  EXPECT_DOUBLE_EQ(values[1]->AsDouble(), 25.0);   // no range: carried
  EXPECT_DOUBLE_EQ(values[2]->AsDouble(), -25.0);  // (10 - 11) / 4 x 200
}

// The oscillator is the difference of two exponential averages of the accumulation line seeded on
// the same bar, so it does not depend on where the line started.
TEST(VolumeFunctions, ChaikinOscillatorFollowsTheAccumulationLine) {
  // maxBarsBack 10 makes bar 10 the first computed one. There both averages are seeded with the
  // line, then the 3-bar average uses weight 0.5 and the 10-bar one 2/11.
  const ReferenceBars& fixture = Fixture();
  CBarFeeder feeder{CCalcValue(10)};
  const auto values = feeder.FeedAll(fixture.Bars(), [](const CCalcContext* c) {
    return ChaikinOsc(Volume(c), CCalcValue(3), CCalcValue(10), c)->Current();
  });
  double line = 0;
  double fast = 0;
  double slow = 0;
  for (std::size_t i = 0; i < fixture.Size(); ++i) {
    const TestBar& bar = fixture.Bars()[i];
    line += (bar.close - bar.open) / (bar.high - bar.low) * bar.volume;
    if (i < 10) continue;
    fast = i == 10 ? line : 0.5 * line + 0.5 * fast;
    slow = i == 10 ? line : (2.0 / 11) * line + (1 - 2.0 / 11) * slow;
    // The tolerance grows with the size of the line, since the volume-weighted line can reach
    // large magnitudes.
    EXPECT_NEAR(values[i]->AsDouble(), fast - slow, 1e-9 * std::max(1.0, std::fabs(line))) << i;
  }
}

// Bar 0 gives 0, the rise at bar 1 adds 200, the unchanged bar 2 adds nothing, and the fall at bar
// 3 subtracts 400, for −200.
TEST(VolumeFunctions, OnBalanceVolumeStartsAgainAfterTheWindowIsTrimmed) {
  CBarFeeder feeder;
  const auto values = feeder.FeedAll(
      BarsFromCloses({10, 11, 11, 10}, {100, 200, 300, 400}), [](const CCalcContext* c) { return OBV(c)->Current(); });
  EXPECT_TRUE(HoldsInteger(values[0], 0));
  EXPECT_TRUE(HoldsInteger(values[1], 200));
  EXPECT_TRUE(HoldsInteger(values[2], 200));
  EXPECT_TRUE(HoldsInteger(values[3], -200));
  // A trim that leaves two bars makes the third bar the first computable one.
  feeder.Store().Trim(2);
  feeder.Context().m_iBarCount = 2;
  // After the trim the balance starts at 0 on bar 2, so only bar 3's fall of 400 counts.
  EXPECT_TRUE(HoldsInteger(feeder.Compute([](const CCalcContext* c) { return OBV(c)->Current(); }), -400));
}

// Three rises of 2·10^9 reach 6·10^9, past 32 bits, and the result must be the exact real total.
TEST(VolumeFunctions, OnBalanceVolumeDoesNotWrapPast32Bits) {
  CBarFeeder feeder;
  const auto values = feeder.FeedAll(BarsFromCloses({1, 2, 3, 4}, {2000000000, 2000000000, 2000000000, 2000000000}),
                                     [](const CCalcContext* c) { return OBV(c)->Current(); });
  EXPECT_DOUBLE_EQ(values[3]->AsDouble(), 6.0e9);
}

// Runs past the point where Append cuts the window, 12,501 bars held here, back to 10000. Each
// average from a few bars before that cut to the end must still match the 10 closes kept here.
TEST(Window, IndicatorsStayCorrectAcrossTheTrimOfTheWindow) {
  CBarFeeder feeder{CCalcValue(9)};
  const Indicator average = [](const CCalcContext* c) { return MovingAverage(CloseAt(c), CCalcValue(10), c)->Current(); };
  std::vector<double> closes;
  for (int i = 0; i < 12600; ++i) {
    closes.push_back(100 + 10 * std::sin(i * 0.01));
    feeder.Append(FlatBars({closes.back()})[0]);
    const auto value = feeder.Compute(average);
    // Only the bars around and after the cut at index 12500 are checked.
    if (i < 12495) continue;
    double sum = 0;
    for (int k = 0; k < 10; ++k) sum += closes[i - k];
    ASSERT_TRUE(value);
    EXPECT_NEAR(value->AsDouble(), sum / 10, 1e-9) << i;
  }
  EXPECT_LE(feeder.Context().m_iBarCount, 12500);
  EXPECT_EQ(feeder.Context().m_iTotalBars, 12600);
  // The cut leaves 10000 values including bar 12500, and the 99 bars after it make 10099.
  EXPECT_EQ(feeder.Store().GetSeries(u"Close")->ValueCount(), static_cast<std::size_t>(10000 + 99));
}

}  // namespace
