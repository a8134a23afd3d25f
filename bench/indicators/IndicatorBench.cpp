// Every indicator function over 10,000 bars fed one bar at a time, the way the technical indicator
// columns feed them: advance the store, write the bar's prices, run the function. The "per_bar"
// counter is the time of one bar (feeding included).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/indicators/IndicatorLibrary.h"
#include "tests/support/RandomWalkBars.h"

namespace {

constexpr int kBars = 10000;
constexpr int kMaxBarsBack = 30;

const std::vector<tagBAR>& Bars() {
  static const std::vector<tagBAR> bars = RandomWalkBars(kBars);
  return bars;
}

using Function = std::function<void(const CCalcContext*)>;

// Looks up the named series in the context's store and returns it shifted by the context's
// m_iBarsAgo, so writes through it land on that bar of the series.
CBarSeries* Base(const CCalcContext* context, const char16_t* name) {
  return context->m_pStore->GetSeries(name)->BarsAgo(context->m_iBarsAgo);
}

// Each timed iteration starts from a new store and context, so every iteration feeds all 10,000
// bars from empty and the series the function creates are rebuilt each time.
void FeedBars(benchmark::State& state, const Function& function) {
  for (auto _ : state) {
    CSeriesStore store;
    CCalcContext context;
    context.m_pStore = &store;
    context.m_cvMaxBarsBack = CCalcValue(kMaxBarsBack);
    for (const tagBAR& bar : Bars()) {
      store.AdvanceBar();
      ++context.m_iTotalBars;
      // The store is trimmed back to m_iMaxBars once the count passes m_iMaxBars by a quarter.
      // With an m_iMaxBars of 100, the trim happens on bar 126 and the count drops to 100, so the
      // trim cost is paid once every 26 bars.
      if (++context.m_iBarCount > context.m_iMaxBars + context.m_iMaxBars / 4) {
        context.m_iBarCount = context.m_iMaxBars;
        store.Trim(context.m_iMaxBars);
      }
      *Base(&context, u"Open") = CCalcValue(bar.dOpen);
      *Base(&context, u"High") = CCalcValue(bar.dHigh);
      *Base(&context, u"Low") = CCalcValue(bar.dLow);
      *Base(&context, u"Close") = CCalcValue(bar.dClose);
      *Base(&context, u"Volume") = CCalcValue(bar.nVolume);
      // The function runs only once the bar count exceeds kMaxBarsBack, so with 30 it first runs
      // on bar 31. The price writes above still happen for every bar.
      if (!(CCalcValue(context.m_iBarCount) > context.m_cvMaxBarsBack)) continue;
      // Any exception from an indicator is swallowed, so a throwing bar is still timed and the
      // feed goes on to the next bar.
      try {
        function(&context);
      } catch (...) {
      }
    }
    // This keeps the store's work from being optimized away.
    benchmark::DoNotOptimize(store.SeriesCount());
  }
  // An iteration-invariant rate is kBars times iterations over elapsed time. Inverting it gives
  // seconds per fed bar, including the feeding steps.
  state.counters["per_bar"] = benchmark::Counter(kBars, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// Each use defines and registers BM_name, which binds the Close, High, Low and Volume series of
// the current bar and passes the call's result to DoNotOptimize. The series are marked
// maybe_unused because most calls read only some of them.
#define VELMORA_INDICATOR_BENCH(name, call)                                                      \
  void BM_##name(benchmark::State& state) {                                                     \
    FeedBars(state, [](const CCalcContext* c) {                                                  \
      [[maybe_unused]] CBarSeries* close = Base(c, u"Close");                                    \
      [[maybe_unused]] CBarSeries* high = Base(c, u"High");                                      \
      [[maybe_unused]] CBarSeries* low = Base(c, u"Low");                                        \
      [[maybe_unused]] CBarSeries* volume = Base(c, u"Volume");                                  \
      benchmark::DoNotOptimize(call);                                                            \
    });                                                                                          \
  }                                                                                              \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

// The shared lengths are built once, outside the timed loop, so no call constructs them on every
// bar.
const CCalcValue k2(2), k3(3), k9(9), k10(10), k12(12), k14(14), k18(18), k20(20), k25(25), k26(26), k28(28), k7(7);

// BollingerBand writes both bands through its output arguments. Only the top band is returned, so
// the bottom is computed but not checked.
CCalcValue Bollinger(CBarSeries* close, const CCalcContext* c) {
  CCalcValue bottom;
  CCalcValue top;
  BollingerBand(close, k20, k2, CCalcValue(-2), bottom, top, c);
  return top;
}

// The calls that take no series read the bars from the context itself.
VELMORA_INDICATOR_BENCH(Range, Range(c)->Current());
VELMORA_INDICATOR_BENCH(AvgPrice, AvgPrice(c)->Current());
VELMORA_INDICATOR_BENCH(TrueHigh, TrueHigh(c)->Current());
VELMORA_INDICATOR_BENCH(TrueLow, TrueLow(c)->Current());
VELMORA_INDICATOR_BENCH(TrueRange, TrueRange(c)->Current());
VELMORA_INDICATOR_BENCH(Summation, Summation(close, k10, c)->Current());
VELMORA_INDICATOR_BENCH(MovingAverage, MovingAverage(close, k10, c)->Current());
VELMORA_INDICATOR_BENCH(AverageFC, AverageFC(close, k10, c)->Current());
VELMORA_INDICATOR_BENCH(XAverage, XAverage(close, k10, c)->Current());
VELMORA_INDICATOR_BENCH(Highest, Highest(high, k14, c)->Current());
VELMORA_INDICATOR_BENCH(Lowest, Lowest(low, k14, c)->Current());
VELMORA_INDICATOR_BENCH(StdDev, StdDev(close, k20, c)->Current());
VELMORA_INDICATOR_BENCH(BollingerBand, Bollinger(close, c));
VELMORA_INDICATOR_BENCH(AvgTrueRange, AvgTrueRange(k14, c)->Current());
VELMORA_INDICATOR_BENCH(Volatility, Volatility(k14, c)->Current());
VELMORA_INDICATOR_BENCH(KeltnerChannel, KeltnerChannel(close, k20, CCalcValue(1.5), c)->Current());
VELMORA_INDICATOR_BENCH(Momentum, Momentum(close, k10, c)->Current());
VELMORA_INDICATOR_BENCH(ROC, ROC(close, k10, c)->Current());
VELMORA_INDICATOR_BENCH(Detrend, Detrend(close, k14, c)->Current());
VELMORA_INDICATOR_BENCH(MACD, MACD(close, k12, k26, c)->Current());
VELMORA_INDICATOR_BENCH(PriceOscillator, PriceOscillator(close, k9, k18, c)->Current());
VELMORA_INDICATOR_BENCH(TRIX, TRIX(close, k9, c)->Current());
VELMORA_INDICATOR_BENCH(MassIndex, MassIndex(k9, k25, c)->Current());
VELMORA_INDICATOR_BENCH(UlcerIndex, UlcerIndex(close, k14, c)->Current());
VELMORA_INDICATOR_BENCH(AccumDist, AccumDist(volume, c)->Current());
VELMORA_INDICATOR_BENCH(ChaikinOsc, ChaikinOsc(volume, k3, k10, c)->Current());
VELMORA_INDICATOR_BENCH(OBV, OBV(c)->Current());
VELMORA_INDICATOR_BENCH(RSI, RSI(close, k14, c)->Current());
VELMORA_INDICATOR_BENCH(CCI, CCI(k20, c)->Current());
VELMORA_INDICATOR_BENCH(FastK, FastK(k14, c)->Current());
VELMORA_INDICATOR_BENCH(FastKCustom, FastKCustom(high, low, close, k14, c)->Current());
VELMORA_INDICATOR_BENCH(FastDClassic, FastDClassic(k14, c)->Current());
VELMORA_INDICATOR_BENCH(FastDCustom, FastDCustom(high, low, close, k14, c)->Current());
VELMORA_INDICATOR_BENCH(SlowKClassic, SlowKClassic(k14, k3, c)->Current());
VELMORA_INDICATOR_BENCH(SlowDClassic, SlowDClassic(k14, k3, c)->Current());
VELMORA_INDICATOR_BENCH(MoneyFlow, MoneyFlow(k14, c)->Current());
VELMORA_INDICATOR_BENCH(UltimateOsc, UltimateOsc(k7, k14, k28, c)->Current());
VELMORA_INDICATOR_BENCH(SwingIndex, SwingIndex(c)->Current());
VELMORA_INDICATOR_BENCH(AccumSwingIndex, AccumSwingIndex(c)->Current());
VELMORA_INDICATOR_BENCH(Parabolic, Parabolic(CCalcValue(0.02), c)->Current());
VELMORA_INDICATOR_BENCH(DMIPlus, DMIPlus(k14, c)->Current());
VELMORA_INDICATOR_BENCH(DMIMinus, DMIMinus(k14, c)->Current());
VELMORA_INDICATOR_BENCH(DMI, DMI(k14, c)->Current());
VELMORA_INDICATOR_BENCH(ADX, ADX(k14, c)->Current());
VELMORA_INDICATOR_BENCH(ADXR, ADXR(k14, c)->Current());
VELMORA_INDICATOR_BENCH(CSI, CSI(CCalcValue(2500.0), CCalcValue(25.0), k14, c)->Current());

}  // namespace

BENCHMARK_MAIN();
