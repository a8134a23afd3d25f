// A calculation without a new bar recomputes the newest bar in place (a quote within the bar). Every
// function must then give the value it gave for that bar, and the bars after it must not change.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "tests/engine/indicators/BarFeeder.h"
#include "tests/engine/indicators/ReferenceBars.h"

namespace {

// Looks the named series up in the context's store and returns its view shifted by m_iBarsAgo, so
// the function reads from the bar the calculation stands on; with m_iBarsAgo 0 that view is the
// series itself.
CBarSeries* BaseSeries(const CCalcContext* c, const char16_t* name) {
  return c->m_pStore->GetSeries(name)->BarsAgo(c->m_iBarsAgo);
}

// One parameter of the suite: the name serves both PrintTo and the generated test name, and
// indicator is called with each bar's context to give that bar's value.
struct FunctionCase {
  std::string name;
  Indicator indicator;
  // Computable bars at the start whose values depend on what the store held before them.
  int unsettledBars = 0;
};

// gtest uses this overload to print a failing parameter as its name rather than as raw bytes.
void PrintTo(const FunctionCase& c, std::ostream* out) { *out << c.name; }

// Both feeders are built with this many bars back, and no comparison is made before bar
// kMaxBarsBack plus the case's unsettledBars.
constexpr int kMaxBarsBack = 30;
const CCalcValue k3(3), k10(10), k14(14), k20(20);

// A case yields one value, so the two bands are folded into their width; a wrong top or bottom
// changes it.
CCalcValue Bollinger(const CCalcContext* c) {
  CCalcValue bottom;
  CCalcValue top;
  BollingerBand(BaseSeries(c, u"Close"), k20, CCalcValue(2), CCalcValue(-2), bottom, top, c);
  return top - bottom;
}

// Stringizes the label into the name and wraps the expression in a lambda whose parameter is c,
// leaving unsettledBars at 0.
#define CASE(label, expression) \
  FunctionCase { #label, [](const CCalcContext* c) { return (expression); } }
// Refers to c, so it only works inside a CASE expression or another scope with a context named c.
#define CLOSE BaseSeries(c, u"Close")

// SlowDClassic is written out in full because CASE cannot set unsettledBars.
const FunctionCase kCases[] = {
    CASE(Range, Range(c)->Current()),
    CASE(AvgPrice, AvgPrice(c)->Current()),
    CASE(TrueHigh, TrueHigh(c)->Current()),
    CASE(TrueLow, TrueLow(c)->Current()),
    CASE(TrueRange, TrueRange(c)->Current()),
    CASE(Summation, Summation(CLOSE, k10, c)->Current()),
    CASE(MovingAverage, MovingAverage(CLOSE, k10, c)->Current()),
    CASE(AverageFC, AverageFC(CLOSE, k10, c)->Current()),
    CASE(XAverage, XAverage(CLOSE, k10, c)->Current()),
    CASE(Highest, Highest(BaseSeries(c, u"High"), k14, c)->Current()),
    CASE(Lowest, Lowest(BaseSeries(c, u"Low"), k14, c)->Current()),
    CASE(StdDev, StdDev(CLOSE, k20, c)->Current()),
    CASE(BollingerBand, Bollinger(c)),
    CASE(AvgTrueRange, AvgTrueRange(k14, c)->Current()),
    CASE(Volatility, Volatility(k14, c)->Current()),
    CASE(KeltnerChannel, KeltnerChannel(CLOSE, k20, CCalcValue(1.5), c)->Current()),
    CASE(Momentum, Momentum(CLOSE, k10, c)->Current()),
    CASE(ROC, ROC(CLOSE, k10, c)->Current()),
    CASE(Detrend, Detrend(CLOSE, k14, c)->Current()),
    CASE(MACD, MACD(CLOSE, CCalcValue(12), CCalcValue(26), c)->Current()),
    CASE(PriceOscillator, PriceOscillator(CLOSE, CCalcValue(9), CCalcValue(18), c)->Current()),
    CASE(TRIX, TRIX(CLOSE, CCalcValue(9), c)->Current()),
    CASE(MassIndex, MassIndex(CCalcValue(9), CCalcValue(25), c)->Current()),
    CASE(UlcerIndex, UlcerIndex(CLOSE, k14, c)->Current()),
    CASE(AccumDist, AccumDist(BaseSeries(c, u"Volume"), c)->Current()),
    CASE(ChaikinOsc, ChaikinOsc(BaseSeries(c, u"Volume"), k3, k10, c)->Current()),
    CASE(OBV, OBV(c)->Current()),
    CASE(RSI, RSI(CLOSE, k14, c)->Current()),
    CASE(CCI, CCI(k20, c)->Current()),
    CASE(FastK, FastK(k14, c)->Current()),
    CASE(FastKCustom, FastKCustom(BaseSeries(c, u"High"), BaseSeries(c, u"Low"), CLOSE, k14, c)->Current()),
    CASE(FastDClassic, FastDClassic(k14, c)->Current()),
    CASE(FastDCustom, FastDCustom(BaseSeries(c, u"High"), BaseSeries(c, u"Low"), CLOSE, k14, c)->Current()),
    CASE(SlowKClassic, SlowKClassic(k14, k3, c)->Current()),
    // Its first two values average inner values of bars before the first computable one, whose
    // own warm-up was never run; they settle once the smoothing window lies past that bar.
    FunctionCase{"SlowDClassic", [](const CCalcContext* c) { return SlowDClassic(k14, k3, c)->Current(); }, 2},
    CASE(MoneyFlow, MoneyFlow(k14, c)->Current()),
    CASE(UltimateOsc, UltimateOsc(CCalcValue(7), k14, CCalcValue(28), c)->Current()),
    CASE(SwingIndex, SwingIndex(c)->Current()),
    CASE(AccumSwingIndex, AccumSwingIndex(c)->Current()),
    CASE(Parabolic, Parabolic(CCalcValue(0.02), c)->Current()),
    CASE(DMIPlus, DMIPlus(k14, c)->Current()),
    CASE(DMIMinus, DMIMinus(k14, c)->Current()),
    CASE(DMI, DMI(k14, c)->Current()),
    CASE(ADX, ADX(k14, c)->Current()),
    CASE(ADXR, ADXR(k14, c)->Current()),
    CASE(CSI, CSI(CCalcValue(2500.0), CCalcValue(25.0), k14, c)->Current()),
};

class RecomputeInPlace : public testing::TestWithParam<FunctionCase> {};

// A single pass over all bars gives the expected values; a second feeder takes the bars one at a
// time, computing on arrival, after a provisional overwrite and after the final prices return, and
// both the first and the last result must match.
TEST_P(RecomputeInPlace, GivesTheSameValuesAsASingleCalculation) {
  const std::vector<TestBar>& bars = Fixture().Bars();
  CBarFeeder once{CCalcValue(kMaxBarsBack)};
  const auto expected = once.FeedAll(bars, GetParam().indicator);

  CBarFeeder repeated{CCalcValue(kMaxBarsBack)};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    repeated.Append(bars[i]);
    const auto first = repeated.Compute(GetParam().indicator);
    // A provisional quote, then the bar's final prices again.
    TestBar provisional = bars[i];
    // The midpoint of high and low, e.g. 11 for high 12 and low 10, keeps the quote inside the bar
    // while usually moving the close.
    provisional.close = (bars[i].high + bars[i].low) / 2;
    // Overwrite replaces the newest bar instead of appending one, so the next Compute is the
    // in-place recompute whose state must not leak into the following bars.
    repeated.Overwrite(provisional);
    repeated.Compute(GetParam().indicator);
    repeated.Overwrite(bars[i]);
    const auto again = repeated.Compute(GetParam().indicator);
    // Asserting here stops the case before a missing value is dereferenced below.
    ASSERT_EQ(again.has_value(), expected[i].has_value()) << i;
    // Bars with no expected value and warm-up bars are skipped: with kMaxBarsBack 30, SlowDClassic
    // is compared from bar 32 and the other cases from bar 30.
    if (!expected[i] || static_cast<int>(i) < kMaxBarsBack + GetParam().unsettledBars) continue;
    // Relative tolerance with an absolute floor: an expected 2500 allows 2.5e-6, while any
    // magnitude under 1 allows 1e-9.
    EXPECT_NEAR(again->AsDouble(), expected[i]->AsDouble(), 1e-9 * std::max(1.0, std::fabs(expected[i]->AsDouble())))
        << "bar " << i;
    EXPECT_NEAR(first->AsDouble(), expected[i]->AsDouble(), 1e-9 * std::max(1.0, std::fabs(expected[i]->AsDouble())))
        << "bar " << i;
  }
}

// Each instance is named by its case, e.g.
// EveryFunction/RecomputeInPlace.GivesTheSameValuesAsASingleCalculation/RSI.
INSTANTIATE_TEST_SUITE_P(EveryFunction, RecomputeInPlace, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FunctionCase>& info) { return info.param.name; });

}  // namespace
