// The 31 technical indicator columns on an asset row holding 10,000 daily bars: a restart that
// feeds the whole history, a restart as after a history merge (the bars needed plus two), and one
// new bar on a full history. "All31" runs every column once per iteration; the per-column runs give
// the time of each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "columns/technical/CompositeColumns.h"
#include "columns/technical/SingleOutputColumns.h"
#include "platform/text/Strings.h"
#include "tests/columns/technical/AssetRow.h"
#include "tests/support/RandomWalkBars.h"

namespace {

constexpr int kHistoryBars = 10000;

template <class TColumn>
std::unique_ptr<IIndicatorColumn> New() {
  return std::make_unique<TColumn>();
}

const std::vector<std::unique_ptr<IIndicatorColumn> (*)()>& Factories() {
  static const std::vector<std::unique_ptr<IIndicatorColumn> (*)()> factories = {
      New<CMovingAverageColumn>,         New<CXAverageColumn>,          New<CBollingerBandsColumn>,
      New<CAverageTrueRangeColumn>,      New<CTrueRangeColumn>,         New<CDMIMinusColumn>,
      New<CDMIPlusColumn>,               New<CADXColumn>,               New<CCCIColumn>,
      New<CMACDColumn>,                  New<CMomentumColumn>,          New<CMoneyFlowColumn>,
      New<COnBalanceVolumeColumn>,       New<CPriceOscillatorColumn>,   New<CRateOfChangeColumn>,
      New<CRSIColumn>,                   New<CAccumulationDistributionColumn>, New<CStochasticClassicColumn>,
      New<CVolatilityColumn>,            New<CChaikinOscillatorColumn>, New<CStochasticFastColumn>,
      New<CParabolicColumn>,             New<CDetrendedPriceOscColumn>, New<CTRIXColumn>,
      New<CUlcerIndexColumn>,            New<CAccumulationSwingIndexColumn>, New<CKeltnerChannelColumn>,
      New<CMassIndexColumn>,             New<CUltimateOscillatorColumn>, New<C52WeekHighLowColumn>,
      New<CCommoditySelectionIndexColumn>};
  return factories;
}

// One asset row with all 31 columns over the history.
struct Row {
  CTestAssetRow row;
  std::vector<int> columns;
  Row() {
    for (auto make : Factories()) columns.push_back(row.AddColumn(make()));
    row.MergeHistory(RandomWalkBars(kHistoryBars));
  }
  // Calculates a column with the given new-bar count and restart flag, as the group would.
  bool Calculate(int nColumn, int nNewBars, bool bRestart) {
    IIndicatorColumn& column = row.Column(nColumn);
    CValueRecord record = *column.GetOutputs();
    record.SetNewBarCount(nNewBars);
    record.SetFlags(bRestart ? RECORD_FLAG_RESTART : 0);
    return column.Calculate(&row.Asset(), &record, 0);
  }
};

Row& SharedRow() {
  static Row row;
  return row;
}

// A restart that feeds all 10,000 bars (a new-bar count as large as the history).
void RestartOver(benchmark::State& state, const std::vector<int>& columns) {
  Row& row = SharedRow();
  for (auto _ : state) {
    for (int nColumn : columns) benchmark::DoNotOptimize(row.Calculate(nColumn, kHistoryBars, true));
  }
  state.counters["bars"] = kHistoryBars;
}

// A restart as a history merge makes it: the new-bar count is 0, so each column fetches the bars it
// needs plus two.
void RestartAfterMerge(benchmark::State& state, const std::vector<int>& columns) {
  Row& row = SharedRow();
  for (auto _ : state) {
    for (int nColumn : columns) benchmark::DoNotOptimize(row.Calculate(nColumn, 0, true));
  }
}

// One new bar per calculation on columns that hold the whole history. Each iteration first adds a
// day to the row by a quote (not timed), then calculates with a new-bar count of 1.
void OneNewBar(benchmark::State& state, const std::vector<int>& columns) {
  Row& row = SharedRow();
  for (int nColumn : columns) row.Calculate(nColumn, kHistoryBars, true);
  tagBAR bar = row.row.Asset().GetBars().front();
  for (auto _ : state) {
    state.PauseTiming();
    bar.tTime += 86400;
    bar.dClose += (bar.tTime / 86400 % 7 == 3) ? 0.75 : -0.25;
    bar.dHigh = std::max(bar.dHigh, bar.dClose) + 0.1;
    bar.dLow = std::min(bar.dLow, bar.dClose) - 0.1;
    row.row.Quote(bar);
    state.ResumeTiming();
    for (int nColumn : columns) benchmark::DoNotOptimize(row.Calculate(nColumn, 1, false));
  }
}

std::vector<int> AllColumns() { return SharedRow().columns; }

void BM_RestartAll31(benchmark::State& state) { RestartOver(state, AllColumns()); }
void BM_RestartAfterMergeAll31(benchmark::State& state) { RestartAfterMerge(state, AllColumns()); }
void BM_OneNewBarAll31(benchmark::State& state) { OneNewBar(state, AllColumns()); }
std::string ColumnName(int nColumn) {
  return plat::Utf16ToUtf8(static_cast<CIndicatorColumnBase&>(SharedRow().row.Column(nColumn)).GetName());
}

void BM_RestartColumn(benchmark::State& state) {
  const int nColumn = static_cast<int>(state.range(0));
  state.SetLabel(ColumnName(nColumn));
  RestartOver(state, {nColumn});
}

void BM_OneNewBarColumn(benchmark::State& state) {
  const int nColumn = static_cast<int>(state.range(0));
  state.SetLabel(ColumnName(nColumn));
  OneNewBar(state, {nColumn});
}

}  // namespace

BENCHMARK(BM_RestartAll31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestartAfterMergeAll31)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneNewBarAll31)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestartColumn)->DenseRange(0, 30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneNewBarColumn)->DenseRange(0, 30)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
