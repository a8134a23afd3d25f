// Each technical column, calculated on an asset row through its history and quotes, publishes what
// the library function of its catalogue entry gives on a store fed the same bars directly.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AssetRow.h"
#include "columns/technical/CompositeColumns.h"
#include "columns/technical/SingleOutputColumns.h"
#include "engine/indicators/IndicatorLibrary.h"

namespace {

using Outputs = std::vector<double>;
// Writes the outputs of one bar in order; a throw leaves the later ones as they were.
using ReferenceComputation = std::function<void(CSeriesStore& store, const CCalcContext* ctx, Outputs& out)>;

// One parameter row: a factory for a fresh column, the catalogue's bars needed, and the direct
// library computation expected to match it.
struct WiringCase {
  std::string name;
  std::function<std::unique_ptr<IIndicatorColumn>()> make;
  CCalcValue barsNeeded;  // from the catalogue
  ReferenceComputation compute;
};

// Lets gtest print a case by its name.
void PrintTo(const WiringCase& c, std::ostream* os) { *os << c.name; }

template <class TColumn>
std::function<std::unique_ptr<IIndicatorColumn>()> Make() {
  return [] { return std::make_unique<TColumn>(); };
}

// BarsAgo(0) is the current bar's view of the named series; assigning through it writes the
// current bar.
CBarSeries* S(CSeriesStore& store, const char16_t* pszName) { return store.GetSeries(pszName)->BarsAgo(0); }
CBarSeries* Close(CSeriesStore& store) { return S(store, u"Close"); }
double Cur(CBarSeries* pSeries) { return pSeries->Current().AsDouble(); }

// A store fed bars oldest first as the bar feeding does, computing every bar past the bars needed.
Outputs ReferenceOutputs(const WiringCase& c, const std::vector<tagBAR>& fed, std::size_t nOutputs) {
  // A fresh store and context per call, so each case starts from no bars.
  CSeriesStore store;
  CCalcContext ctx;
  ctx.m_pStore = &store;
  ctx.m_cvMaxBarsBack = c.barsNeeded;
  // The outputs persist across bars, so a bar whose computation throws keeps the previous bar's
  // outputs, or zeros if none was computed.
  Outputs out(nOutputs, 0.0);
  for (const tagBAR& bar : fed) {
    store.AdvanceBar();
    // Both counters grow together, since the store starts empty.
    ++ctx.m_iTotalBars;
    ++ctx.m_iBarCount;
    *S(store, u"Open") = CCalcValue(bar.dOpen);
    *S(store, u"High") = CCalcValue(bar.dHigh);
    *S(store, u"Low") = CCalcValue(bar.dLow);
    *S(store, u"Close") = CCalcValue(bar.dClose);
    *S(store, u"Volume") = CCalcValue(static_cast<int>(bar.nVolume));
    // Computation starts only once the bar count exceeds bars needed. With 9 it starts on the 10th
    // fed bar; with i1, on the 2nd.
    if (!(CCalcValue(ctx.m_iBarCount) > ctx.m_cvMaxBarsBack)) continue;
    try {
      c.compute(store, &ctx, out);
    } catch (int) {
    }
  }
  return out;
}

std::vector<WiringCase> Cases() {
  const CCalcValue i1(1);
  return {
      {"MovingAverage", Make<CMovingAverageColumn>(), 9,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(MovingAverage(Close(s), 9, x)); }},
      {"XAverage", Make<CXAverageColumn>(), 9, [](auto& s, auto* x, auto& o) { o[0] = Cur(XAverage(Close(s), 9, x)); }},
      {"BollingerBands", Make<CBollingerBandsColumn>(), 9,
       [](auto& s, auto* x, auto& o) {
         CCalcValue bottom, top;
         // BollingerBand fills bottom and top through its reference arguments; the column
         // publishes top first.
         BollingerBand(Close(s), 9, 2, -2, bottom, top, x);
         o[0] = top.AsDouble();
         o[1] = bottom.AsDouble();
       }},
      {"AverageTrueRange", Make<CAverageTrueRangeColumn>(), 9,
       [](auto&, auto* x, auto& o) { o[0] = Cur(AvgTrueRange(9, x)); }},
      {"TrueRange", Make<CTrueRangeColumn>(), i1, [](auto&, auto* x, auto& o) { o[0] = Cur(TrueRange(x)); }},
      {"DMIMinus", Make<CDMIMinusColumn>(), 9, [](auto&, auto* x, auto& o) { o[0] = Cur(DMIMinus(9, x)); }},
      {"DMIPlus", Make<CDMIPlusColumn>(), 9, [](auto&, auto* x, auto& o) { o[0] = Cur(DMIPlus(9, x)); }},
      {"ADX", Make<CADXColumn>(), 9, [](auto&, auto* x, auto& o) { o[0] = Cur(ADX(9, x)); }},
      {"CCI", Make<CCCIColumn>(), 9, [](auto&, auto* x, auto& o) { o[0] = Cur(CCI(9, x)); }},
      {"MACD", Make<CMACDColumn>(), 26, [](auto& s, auto* x, auto& o) { o[0] = Cur(MACD(Close(s), 12, 26, x)); }},
      {"Momentum", Make<CMomentumColumn>(), 10,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(Momentum(Close(s), 10, x)); }},
      {"MoneyFlow", Make<CMoneyFlowColumn>(), 14, [](auto&, auto* x, auto& o) { o[0] = Cur(MoneyFlow(14, x)); }},
      {"OnBalanceVolume", Make<COnBalanceVolumeColumn>(), i1, [](auto&, auto* x, auto& o) { o[0] = Cur(OBV(x)); }},
      {"PriceOscillator", Make<CPriceOscillatorColumn>(), 21,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(PriceOscillator(Close(s), 14, 21, x)); }},
      {"RateOfChange", Make<CRateOfChangeColumn>(), 10,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(ROC(Close(s), 10, x)); }},
      {"RSI", Make<CRSIColumn>(), 14, [](auto& s, auto* x, auto& o) { o[0] = Cur(RSI(Close(s), 14, x)); }},
      {"AccumulationDistribution", Make<CAccumulationDistributionColumn>(), i1,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(AccumDist(S(s, u"Volume"), x)); }},
      {"StochasticClassic", Make<CStochasticClassicColumn>(), 8,
       [](auto&, auto* x, auto& o) {
         o[0] = Cur(SlowKClassic(3, 5, x));
         o[1] = Cur(SlowDClassic(3, 5, x));
       }},
      {"Volatility", Make<CVolatilityColumn>(), 10, [](auto&, auto* x, auto& o) { o[0] = Cur(Volatility(10, x)); }},
      {"ChaikinOscillator", Make<CChaikinOscillatorColumn>(), 13,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(ChaikinOsc(S(s, u"Volume"), 3, 13, x)); }},
      {"StochasticFast", Make<CStochasticFastColumn>(), 14,
       [](auto& s, auto* x, auto& o) {
         o[0] = Cur(FastKCustom(S(s, u"High"), S(s, u"Low"), Close(s), 14, x));
         o[1] = Cur(FastDCustom(S(s, u"High"), S(s, u"Low"), Close(s), 14, x));
       }},
      {"Parabolic", Make<CParabolicColumn>(), i1, [](auto&, auto* x, auto& o) { o[0] = Cur(Parabolic(0.02, x)); }},
      {"DetrendedPriceOsc", Make<CDetrendedPriceOscColumn>(), 14,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(Detrend(Close(s), 14, x)); }},
      {"TRIX", Make<CTRIXColumn>(), i1, [](auto& s, auto* x, auto& o) { o[0] = Cur(TRIX(Close(s), 18, x)); }},
      {"UlcerIndex", Make<CUlcerIndexColumn>(), 20,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(UlcerIndex(Close(s), 20, x)); }},
      {"AccumulationSwingIndex", Make<CAccumulationSwingIndexColumn>(), i1,
       [](auto&, auto* x, auto& o) { o[0] = Cur(AccumSwingIndex(x)); }},
      {"KeltnerChannel", Make<CKeltnerChannelColumn>(), 10,
       [](auto& s, auto* x, auto& o) {
         o[0] = Cur(MovingAverage(Close(s), 10, x));
         o[1] = Cur(KeltnerChannel(Close(s), 10, 1.5, x));
         o[2] = Cur(KeltnerChannel(Close(s), 10, -1.5, x));
       }},
      {"MassIndex", Make<CMassIndexColumn>(), i1, [](auto&, auto* x, auto& o) { o[0] = Cur(MassIndex(9, 25, x)); }},
      {"UltimateOscillator", Make<CUltimateOscillatorColumn>(), CCalcValue(28.0),
       [](auto&, auto* x, auto& o) { o[0] = Cur(UltimateOsc(7, 14, 28, x)); }},
      {"FiftyTwoWeekHighLow", Make<C52WeekHighLowColumn>(), 52,
       [](auto& s, auto* x, auto& o) {
         // Daily bars: 52 of them before the newest one.
         const double dHigh = Cur(Highest(S(s, u"High")->BarsAgo(1), 52, x));
         // Highest and Lowest start one bar back, so the 52-bar range excludes the newest bar.
         const double dLow = Cur(Lowest(S(s, u"Low")->BarsAgo(1), 52, x));
         // The published high and low then also take in the newest bar.
         o[0] = std::max(Cur(S(s, u"High")), dHigh);
         o[1] = std::min(Cur(S(s, u"Low")), dLow);
         // The close's place in the earlier range. For example, with a low of 90, a high of 110
         // and a close of 105, the result is 15 / 20 = 0.75.
         o[2] = (Cur(Close(s)) - dLow) / (dHigh - dLow);
       }},
      {"CommoditySelectionIndex", Make<CCommoditySelectionIndexColumn>(), 14,
       [](auto& s, auto* x, auto& o) { o[0] = Cur(CSI(0.1, 30, 14, x)) / Cur(Close(s)); }},
  };
}

// No fixture state; each run builds its own row and bars.
class TechnicalColumnWiring : public ::testing::TestWithParam<WiringCase> {};

// 55 bars of history, then five bars by quotes: each calculated as it opens, except that bar 58
// takes a second quote that is not calculated before bar 59 opens; then a quote that moves bar 59's
// prices. 60 bars in all, each fed with its final values.
TEST_P(TechnicalColumnWiring, OutputsEqualTheLibraryOnTheSameBars) {
  const WiringCase& c = GetParam();
  CTestAssetRow row;
  // The column's index in the row, used to read its record after each calculation.
  const int nColumn = row.AddColumn(c.make());
  std::vector<tagBAR> bars = SampleBars(60);
  // Bars 0 to 54 arrive as history.
  row.MergeHistory(std::vector<tagBAR>(bars.begin(), bars.begin() + 55));
  row.Calculated(nColumn);
  // Bars 55 to 58 each open with a quote and are calculated at once.
  for (std::size_t k = 55; k < 59; ++k) {
    row.Quote(bars[k]);
    row.Calculated(nColumn);
  }
  // Bar 58 changes after its calculation; the fix-up quote is followed directly by bar 59's
  // opening. The reference uses these final values, so the column must take them in when the bar
  // closes.
  bars[58].dClose -= 0.6;
  bars[58].dLow -= 0.9;
  bars[58].nVolume += 250;
  row.Quote(bars[58]);
  row.Quote(bars[59]);
  row.Calculated(nColumn);
  // Bar 59's prices move after its calculation, and only the last calculation below sees them.
  bars[59].dClose += 0.8;
  bars[59].dHigh += 1.0;
  bars[59].nVolume += 500;
  row.Quote(bars[59]);
  const CValueRecord& record = row.Calculated(nColumn);

  ASSERT_TRUE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_FALSE(record.HasFlag(RECORD_FLAG_FAILED));
  // After the merge the column fed the newest bars needed + 2 of the history, then each new bar.
  const std::size_t nFirst = 55 - static_cast<std::size_t>((c.barsNeeded + CCalcValue(2)).ToInt());
  const std::vector<tagBAR> fed(bars.begin() + static_cast<std::ptrdiff_t>(nFirst), bars.end());
  // The reference is sized by the column's own output count, so every published output is
  // compared.
  const Outputs expected = ReferenceOutputs(c, fed, static_cast<std::size_t>(record.Values().Size()));
  for (int i = 0; i < record.Values().Size(); ++i) {
    // EXPECT_DOUBLE_EQ allows a difference of 4 ULPs, which needs the same computation order, not
    // just close values.
    EXPECT_DOUBLE_EQ(record.Values().GetAt(i).DoubleValue(), expected[static_cast<std::size_t>(i)])
        << "output " << i;
  }
}

// Each case's name becomes the test name suffix, so names must be unique and contain only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllColumns, TechnicalColumnWiring, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WiringCase>& info) { return info.param.name; });

}  // namespace
