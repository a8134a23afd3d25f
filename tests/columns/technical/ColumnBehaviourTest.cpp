// What the technical columns do on an asset row beyond publishing library values: the catalogue
// they declare, following the newest bar as quotes move it, restarting on new inputs, refusing
// inputs the bar window cannot hold, and asking for missing history only once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "AssetRow.h"
#include "columns/catalogue/ColumnClasses.h"
#include "columns/descriptions/ColumnDescriptions.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "columns/technical/CompositeColumns.h"
#include "columns/technical/SingleOutputColumns.h"
#include "tests/support/FakeDataVendor.h"

namespace {

using Names = std::vector<std::u16string>;

// Collects the input names in declared order, so a reordered input list fails the catalogue
// comparison.
Names InputNames(IIndicatorColumn& column) {
  Names names;
  for (const CFieldValue& input : *column.GetInputs()) names.emplace_back(input.Name());
  return names;
}

Names OutputNames(const IIndicatorColumn& column) {
  Names names;
  for (const CFieldValue& output : column.GetOutputs()->Values()) names.emplace_back(output.Name());
  return names;
}

// Walks GetDependency from 0 until it answers false. Each dependency must be of the asset kind, or
// the current test records a failure.
Names Dependencies(const IIndicatorColumn& column) {
  Names names;
  int nKind = 0;
  const char16_t* pszName = nullptr;
  for (unsigned i = 0; column.GetDependency(i, &nKind, &pszName); ++i) {
    EXPECT_EQ(nKind, COLUMN_KIND_ASSET);
    names.emplace_back(pszName);
  }
  return names;
}

// ---- The catalogue ----

struct CatalogueEntry {
  std::unique_ptr<CIndicatorColumnBase> column;
  int id;
  Names inputs;
  Names outputs;
};

// Builds fresh instances on each call, with each class's expected id, input names and output names
// in declared order.
std::vector<CatalogueEntry> Catalogue() {
  std::vector<CatalogueEntry> v;
  auto add = [&v](std::unique_ptr<CIndicatorColumnBase> c, int id, Names in, Names out) {
    v.push_back({std::move(c), id, std::move(in), std::move(out)});
  };
  add(std::make_unique<CMovingAverageColumn>(), 7, {u"Price", u"Length"}, {u"Moving Average"});
  add(std::make_unique<CXAverageColumn>(), 8, {u"Price", u"Length"}, {u"XAverage"});
  add(std::make_unique<CBollingerBandsColumn>(), 9, {u"Price", u"Length", u"StdDevUp", u"StdDevDn"},
      {u"Top Band", u"Bot Band"});
  add(std::make_unique<CAverageTrueRangeColumn>(), 10, {u"Length"}, {u"Average True Range"});
  add(std::make_unique<CTrueRangeColumn>(), 11, {}, {u"True Range"});
  add(std::make_unique<CDMIMinusColumn>(), 12, {u"Length"}, {u"DMI Minus"});
  add(std::make_unique<CDMIPlusColumn>(), 13, {u"Length"}, {u"DMI Plus"});
  add(std::make_unique<CADXColumn>(), 14, {u"Length"}, {u"ADX"});
  add(std::make_unique<CCCIColumn>(), 15, {u"Length"}, {u"CCI"});
  add(std::make_unique<CMACDColumn>(), 16, {u"FastMA", u"SlowMA"}, {u"MACD"});
  add(std::make_unique<CMomentumColumn>(), 17, {u"Price", u"Length"}, {u"Momentum"});
  add(std::make_unique<CMoneyFlowColumn>(), 18, {u"Length"}, {u"Money Flow"});
  add(std::make_unique<COnBalanceVolumeColumn>(), 19, {}, {u"On Balance Volume"});
  add(std::make_unique<CPriceOscillatorColumn>(), 20, {u"Price", u"Fast", u"Slow"}, {u"Price Oscillator"});
  add(std::make_unique<CRateOfChangeColumn>(), 21, {u"Price", u"Length"}, {u"Rate of change"});
  add(std::make_unique<CRSIColumn>(), 22, {u"Price", u"Length"}, {u"RSI"});
  add(std::make_unique<CAccumulationDistributionColumn>(), 23, {u"MyVol"}, {u"Accumulation Distribution"});
  add(std::make_unique<CStochasticClassicColumn>(), 24, {u"Length", u"KAdjust", u"DAdjust"}, {u"%K", u"%D"});
  add(std::make_unique<CVolatilityColumn>(), 25, {u"Length"}, {u"Volatility"});
  add(std::make_unique<CChaikinOscillatorColumn>(), 26, {u"MyVol", u"Fast", u"Slow"}, {u"Chaikin Oscillator"});
  add(std::make_unique<CStochasticFastColumn>(), 27, {u"HighValue", u"LowValue", u"CloseValue", u"Length"},
      {u"FastK", u"FastD"});
  add(std::make_unique<CParabolicColumn>(), 28, {u"AF"}, {u"Parabolic"});
  add(std::make_unique<CDetrendedPriceOscColumn>(), 29, {u"Price", u"Length"}, {u"Detrended Price Osc"});
  add(std::make_unique<CTRIXColumn>(), 30, {u"Price", u"Length"}, {u"TRIX"});
  add(std::make_unique<CUlcerIndexColumn>(), 31, {u"Price", u"Length"}, {u"Ulcer Index"});
  add(std::make_unique<CAccumulationSwingIndexColumn>(), 32, {}, {u"Accumulation Swing Index"});
  add(std::make_unique<CKeltnerChannelColumn>(), 33, {u"Price", u"Length", u"Const"},
      {u"CentLine", u"K_Upper", u"K_Lower"});
  add(std::make_unique<CMassIndexColumn>(), 34, {}, {u"Mass Index"});
  add(std::make_unique<CUltimateOscillatorColumn>(), 35, {u"Avg1Len", u"Avg2Len", u"Avg3Len"},
      {u"Ultimate Oscillator"});
  add(std::make_unique<C52WeekHighLowColumn>(), 36, {}, {u"High", u"Low", u"% of Range"});
  add(std::make_unique<CCommoditySelectionIndexColumn>(), 37, {u"Mgn", u"Comm", u"Length"},
      {u"Commodity Selection Index"});
  return v;
}

TEST(TechnicalCatalogue, EveryClassDeclaresItsIdInputsOutputsAndDependencies) {
  for (CatalogueEntry& entry : Catalogue()) {
    CIndicatorColumnBase& column = *entry.column;
    SCOPED_TRACE(entry.id);
    EXPECT_EQ(column.GetId(), entry.id);
    EXPECT_EQ(column.GetKind(), COLUMN_KIND_ASSET);
    EXPECT_EQ(column.GetFlags(), 0u);
    // The description must be the very value the description table holds for this kind and id.
    EXPECT_EQ(column.GetDescription(), LookupColumnDescription(COLUMN_KIND_ASSET, entry.id));
    EXPECT_EQ(InputNames(column), entry.inputs) << entry.id;
    EXPECT_EQ(OutputNames(column), entry.outputs) << entry.id;
    // One output carries the column's description; several carry none.
    for (const CFieldValue& output : column.GetOutputs()->Values()) {
      EXPECT_EQ(output.Type(), FIELD_TYPE_DOUBLE);
      if (entry.outputs.size() == 1) {
        EXPECT_EQ(output.Description(), column.GetDescription()) << entry.id;
      } else {
        EXPECT_EQ(output.Description(), nullptr) << entry.id;
      }
    }
    // Only id 36, the 52-week column, also depends on the bar resolution, since its window length
    // follows the resolution.
    const Names expectedDependencies =
        entry.id == 36 ? Names{u"RawBarResolution", u"RawLastBars"} : Names{u"RawLastBars"};
    EXPECT_EQ(Dependencies(column), expectedDependencies) << entry.id;
    // A clone is of the same class, with default inputs.
    std::unique_ptr<IIndicatorColumn> clone(column.CreateInstance());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(std::u16string(static_cast<CIndicatorColumnBase&>(*clone).GetName()), column.GetName());
  }
}

// Only presence is checked. Extra prototypes registered in the asset kind would not fail this
// test.
TEST(TechnicalCatalogue, TheEngineStartRegistersAllThirtyOneInTheAssetKind) {
  CColumnPrototypeRegistry registry;
  RegisterColumnClasses(registry);
  std::vector<IIndicatorColumn*> prototypes;
  registry.GetPrototypes(COLUMN_KIND_ASSET, prototypes);
  Names registered;
  for (IIndicatorColumn* pPrototype : prototypes) {
    registered.emplace_back(static_cast<CIndicatorColumnBase*>(pPrototype)->GetName());
  }
  for (CatalogueEntry& entry : Catalogue()) {
    EXPECT_NE(std::find(registered.begin(), registered.end(), entry.column->GetName()), registered.end());
  }
}

// ---- On an asset row ----

double MeanOfLast(const std::vector<double>& values, std::size_t n) {
  // Needs n from 1 up to the vector's size. Values {1, 2, 3} with n 2 give 2.5.
  return std::accumulate(values.end() - static_cast<std::ptrdiff_t>(n), values.end(), 0.0) / static_cast<double>(n);
}

std::vector<double> Closes(const std::vector<tagBAR>& bars) {
  std::vector<double> v;
  for (const tagBAR& bar : bars) v.push_back(bar.dClose);
  return v;
}

double Output(const CValueRecord& record, int nIndex = 0) { return record.Values().GetAt(nIndex).DoubleValue(); }

class MovingAverageRow : public ::testing::Test {
 protected:
  // Each test starts from 40 merged bars and a first calculation that has already produced a
  // value.
  void SetUp() override {
    column = row.AddColumn(std::make_unique<CMovingAverageColumn>());
    bars = SampleBars(40);
    row.MergeHistory(bars);
    ASSERT_TRUE(row.Calculated(column).HasFlag(RECORD_FLAG_HAS_VALUE));
  }
  // The cast holds because SetUp added a CMovingAverageColumn at this index.
  CMovingAverageColumn& Column() { return static_cast<CMovingAverageColumn&>(row.Column(column)); }
  // By the catalogue, input 0 is Price and input 1 is Length.
  CFieldValue& Input(int nIndex) { return *Column().GetInputs()->MutableAt(nIndex); }

  CTestAssetRow row;
  int column = 0;
  std::vector<tagBAR> bars;
};

TEST_F(MovingAverageRow, AverageOfTheLastNineClosesOnTheHistory) {
  EXPECT_NEAR(Output(row.Calculated(column)), MeanOfLast(Closes(bars), 9), 1e-12);
}

TEST_F(MovingAverageRow, AQuoteMovingTheNewestBarIsCalculatedInPlace) {
  // The newest bar's close moves without a new bar, so the column must recompute that bar rather
  // than append one.
  bars.back().dClose += 3.0;
  row.Quote(bars.back());
  const CValueRecord& record = row.Calculated(column);
  EXPECT_NEAR(Output(record), MeanOfLast(Closes(bars), 9), 1e-12);
  // 11 is the default length 9 plus the two extra bars of a fresh fetch.
  EXPECT_EQ(Column().Context().m_iBarCount, 11);  // nothing appended
}

// Two quotes arrive before any calculation. The first changes bar 39, and the second opens bar 40.
// The value must reflect both.
TEST_F(MovingAverageRow, TheLastQuoteOfABarReachesTheColumnWhenTheNextBarOpensInTheSameBatch) {
  bars.back().dClose -= 2.5;
  row.Quote(bars.back());  // not calculated before the next bar opens
  bars.push_back(SampleBars(1, 40).front());
  row.Quote(bars.back());
  EXPECT_NEAR(Output(row.Calculated(column)), MeanOfLast(Closes(bars), 9), 1e-12);
  // 11 bars plus the one new bar gives 12.
  EXPECT_EQ(Column().Context().m_iBarCount, 12);
}

TEST_F(MovingAverageRow, NewInputsRestartTheHistoryWithThem) {
  Input(1).SetInt(5);
  row.RestartColumn(column);
  // With length 5 the restart fetches 5 + 2 = 7 bars.
  EXPECT_NEAR(Output(row.Calculated(column)), MeanOfLast(Closes(bars), 5), 1e-12);
  EXPECT_EQ(Column().Context().m_iBarCount, 7);

  Input(0).Choices().SetCurrent(0);  // "High"
  row.RestartColumn(column);
  std::vector<double> highs;
  for (const tagBAR& bar : bars) highs.push_back(bar.dHigh);
  EXPECT_NEAR(Output(row.Calculated(column)), MeanOfLast(highs, 5), 1e-12);
}

// A separate row gets the out-of-list choice before any history arrives.
TEST_F(MovingAverageRow, AChoiceOutsideItsListGivesNoValue) {
  CTestAssetRow fresh;
  const int nColumn = fresh.AddColumn(std::make_unique<CMovingAverageColumn>());
  // Index 7 is past the Price choice list.
  fresh.Column(nColumn).GetInputs()->MutableAt(0)->Choices().SetCurrent(7);
  fresh.MergeHistory(bars);
  const CValueRecord& record = fresh.Calculated(nColumn);
  EXPECT_FALSE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  // The record is marked failed and holds no value, rather than a value computed from some other
  // price.
  EXPECT_TRUE(record.HasFlag(RECORD_FLAG_FAILED));
}

TEST_F(MovingAverageRow, LengthsTheWindowCannotHoldAreRefusedAndTheLastAcceptedOnesKept) {
  const double dNine = MeanOfLast(Closes(bars), 9);
  // Each of these lengths is refused. The output stays the length-9 average, and the input is put
  // back to 9.
  for (int nLength : {0, -3, 10000, std::numeric_limits<int>::max()}) {
    Input(1).SetInt(nLength);
    row.RestartColumn(column);
    EXPECT_NEAR(Output(row.Calculated(column)), dNine, 1e-12) << nLength;
    EXPECT_EQ(Input(1).IntValue(), 9) << nLength;
  }
  // 9999 is the longest length accepted, matching the bar window of 10000 values seen in the
  // feeding tests.
  CFieldValueList longest = *Column().GetInputs();
  longest.MutableAt(1)->SetInt(9999);
  EXPECT_TRUE(Column().AcceptsInputs(longest));
}

TEST(TechnicalInputs, BarsNeededTogetherMustFitTheWindowAndRealInputsMustBeNumbers) {
  // For the stochastic, Length, KAdjust and DAdjust add up to the bars needed together. 5000 +
  // 4999 fits, but 5000 + 4999 + 5000 does not.
  CStochasticClassicColumn stochastic;
  CFieldValueList inputs = *stochastic.GetInputs();
  inputs.MutableAt(0)->SetInt(5000);
  inputs.MutableAt(1)->SetInt(4999);
  EXPECT_TRUE(stochastic.AcceptsInputs(inputs));  // 9999 bars needed
  inputs.MutableAt(2)->SetInt(5000);
  EXPECT_FALSE(stochastic.AcceptsInputs(inputs));  // 10000

  CParabolicColumn parabolic;
  CFieldValueList factor = *parabolic.GetInputs();
  // A real input must be a number, so NaN is refused while 0.05 is accepted.
  factor.MutableAt(0)->SetDouble(std::nan(""));
  EXPECT_FALSE(parabolic.AcceptsInputs(factor));
  factor.MutableAt(0)->SetDouble(0.05);
  EXPECT_TRUE(parabolic.AcceptsInputs(factor));

  // Other integers are no bar counts: any deviation multiplier will do.
  CBollingerBandsColumn bands;
  CFieldValueList deviations = *bands.GetInputs();
  deviations.MutableAt(3)->SetInt(-50);
  EXPECT_TRUE(bands.AcceptsInputs(deviations));
}

TEST(TechnicalHistory, ShortHistoryIsAskedForOnceAndThenUsedUntilTheNextRestart) {
  FakeDataVendor source(u"Test");
  CTestAssetRow row;
  row.dataSource = &source;
  const int nColumn = row.AddColumn(std::make_unique<CMovingAverageColumn>());
  CFieldValue& length = *row.Column(nColumn).GetInputs()->MutableAt(1);
  // The short-history rule is exercised with 100, since 100 exceeds the 40 bars the history will
  // hold.
  length.SetInt(100);  // needs 102 bars

  std::vector<tagBAR> bars = SampleBars(40);
  // The asset is made and calculated with no bars, so the column's single request for history goes
  // to the source.
  row.Asset();
  row.Calculated(nColumn);
  EXPECT_EQ(source.CountCalls("RequestLastBars"), 1);

  // The source has only 40 bars; the answer restarts the column, which then asks no more.
  row.MergeHistory(bars);
  EXPECT_FALSE(row.Calculated(nColumn).HasFlag(RECORD_FLAG_HAS_VALUE));
  // Days 40 to 99 add 60 bars one quote at a time, leaving 100 held. None of them may trigger a
  // second request.
  for (int nDay = 40; nDay < 100; ++nDay) {
    bars.push_back(SampleBars(1, nDay).front());
    row.Quote(bars.back());
    row.Calculated(nColumn);
  }
  EXPECT_EQ(source.CountCalls("RequestLastBars"), 1);
  // 100 bars are held and fed now, one at a time as they came: still short of 101.
  EXPECT_FALSE(row.Calculated(nColumn).HasFlag(RECORD_FLAG_HAS_VALUE));
  // The next bar makes 101 held, which is enough for a value.
  bars.push_back(SampleBars(1, 100).front());
  row.Quote(bars.back());
  const CValueRecord& record = row.Calculated(nColumn);
  ASSERT_TRUE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  // The value must be the mean of the newest 100 closes.
  EXPECT_NEAR(Output(record), MeanOfLast(Closes(bars), 100), 1e-9);
  EXPECT_EQ(source.CountCalls("RequestLastBars"), 1);
}

// ---- Composite columns by hand ----

TEST(CompositeColumns, BollingerBandsAreTheAveragePlusAndMinusTwoPopulationDeviations) {
  CTestAssetRow row;
  const int nColumn = row.AddColumn(std::make_unique<CBollingerBandsColumn>());
  const std::vector<tagBAR> bars = SampleBars(30);
  row.MergeHistory(bars);
  const std::vector<double> closes = Closes(bars);
  const double dMean = MeanOfLast(closes, 9);
  double dSquares = 0.0;
  // The squared deviations are divided by 9, not 8, which makes this the population deviation the
  // column is expected to use.
  for (std::size_t i = closes.size() - 9; i < closes.size(); ++i) dSquares += (closes[i] - dMean) * (closes[i] - dMean);
  const double dDeviation = std::sqrt(dSquares / 9.0);
  const CValueRecord& record = row.Calculated(nColumn);
  // The bands are the mean plus and minus twice the deviation, using default inputs of length 9
  // and multiplier 2.
  EXPECT_NEAR(Output(record, 0), dMean + 2.0 * dDeviation, 1e-9);
  EXPECT_NEAR(Output(record, 1), dMean - 2.0 * dDeviation, 1e-9);
}

TEST(CompositeColumns, FiftyTwoWeekWindowFollowsTheBarResolution) {
  EXPECT_EQ(C52WeekHighLowColumn::BarsPerYear(RES_MINUTE), 253);
  EXPECT_EQ(C52WeekHighLowColumn::BarsPerYear(RES_DAILY), 52);
  EXPECT_EQ(C52WeekHighLowColumn::BarsPerYear(RES_WEEKLY), 12);
  // A resolution this function does not know gives a window of 0 bars.
  EXPECT_EQ(C52WeekHighLowColumn::BarsPerYear(0), 0);
}

TEST(CompositeColumns, FiftyTwoWeekHighLowOnWeeklyBarsAgainstTheTwelveBarsBeforeTheNewest) {
  CTestAssetRow row(RES_WEEKLY);
  const int nColumn = row.AddColumn(std::make_unique<C52WeekHighLowColumn>());
  std::vector<tagBAR> bars = SampleBars(14);
  // Adding i times 6 days to day i spaces the bars 7 days apart, as weekly bars.
  for (std::size_t i = 0; i < bars.size(); ++i) bars[i].tTime += static_cast<std::int32_t>(i) * 6 * 86400;
  // The newest bar breaks out above the window.
  bars.back().dHigh = 200.0;
  bars.back().dClose = 190.0;
  row.MergeHistory(bars);
  double dHigh = 0.0;
  double dLow = 1e9;
  // The comparison window is the 12 bars before the newest, so indices 1 to 12 back from the end.
  for (std::size_t i = 1; i <= 12; ++i) {
    dHigh = std::max(dHigh, bars[bars.size() - 1 - i].dHigh);
    dLow = std::min(dLow, bars[bars.size() - 1 - i].dLow);
  }
  const CValueRecord& record = row.Calculated(nColumn);
  ASSERT_TRUE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  // The published high and low include the newest bar, so the high is its 200.
  EXPECT_DOUBLE_EQ(Output(record, 0), 200.0);
  EXPECT_DOUBLE_EQ(Output(record, 1), std::min(dLow, bars.back().dLow));
  // The percentage measures the close against the window without the newest bar. A close of 190
  // above that window's high gives more than 1.
  EXPECT_DOUBLE_EQ(Output(record, 2), (190.0 - dLow) / (dHigh - dLow));
  EXPECT_GT(Output(record, 2), 1.0);
}

TEST(CompositeColumns, CommoditySelectionIndexOnACloseOfZeroIsZero) {
  CTestAssetRow row;
  const int nColumn = row.AddColumn(std::make_unique<CCommoditySelectionIndexColumn>());
  std::vector<tagBAR> bars = SampleBars(40);
  // The newest close and low are set to 0. The column must still publish a value, and that value
  // must be exactly 0.
  bars.back().dClose = 0.0;
  bars.back().dLow = 0.0;
  row.MergeHistory(bars);
  const CValueRecord& record = row.Calculated(nColumn);
  ASSERT_TRUE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_EQ(Output(record), 0.0);
}

TEST(CompositeColumns, KeltnerChannelWithoutAFactorIsTheAverageThreeTimes) {
  CTestAssetRow row;
  const int nColumn = row.AddColumn(std::make_unique<CKeltnerChannelColumn>());
  // Setting input 2, Const, to 0 makes the upper and lower lines collapse onto the centre line.
  row.Column(nColumn).GetInputs()->MutableAt(2)->SetDouble(0.0);
  const std::vector<tagBAR> bars = SampleBars(30);
  row.MergeHistory(bars);
  const CValueRecord& record = row.Calculated(nColumn);
  // All three outputs must equal the mean of the last 10 closes, the Keltner column's default
  // length.
  const double dMean = MeanOfLast(Closes(bars), 10);
  EXPECT_NEAR(Output(record, 0), dMean, 1e-12);
  EXPECT_NEAR(Output(record, 1), dMean, 1e-12);
  EXPECT_NEAR(Output(record, 2), dMean, 1e-12);
}

}  // namespace
