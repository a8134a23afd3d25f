// The option charts on the real engine, fed by the fake data source:
// - the option chain source's start on a chart's own engine instance loaded with a month of 40
//   options (20 strikes, a call and a put each), the chain read and handed to the view: goal 20 ms;
// - an option performance chart of 4 options and a what-if curve, from the change of its value tab
//   to the last curve plotted: five sweeps of about 100 points and their replots, reported against
//   the goals it is made of (a 200-point sweep well under 50 ms, a replot under 20 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabBar>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/OffscreenBench.h"
#include "charts/chainchart/OptionChainSource.h"
#include "charts/owninstance/ChartOwnInstance.h"
#include "charts/performance/OptionChartView2.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

constexpr double kChainGoalMs = 20.0;
constexpr double kSweepGoalMs = 50.0;
constexpr double kReplotGoalMs = 20.0;

std::vector<int> Strikes(int nStrikes) {
  std::vector<int> strikes;
  for (int i = 0; i < nStrikes; ++i) strikes.push_back(80 + 2 * i);
  return strikes;
}

// Built once; closed before the application goes, which its timers and windows need.
std::unique_ptr<CChainDocument> s_pChain;

CChainDocument& Chain() {
  if (s_pChain == nullptr) {
    s_pChain = std::make_unique<CChainDocument>(Strikes(20));
    if (!s_pChain->Build()) std::fprintf(stderr, "chain: %s\n", s_pChain->Error().c_str());
  }
  return *s_pChain;
}

void BM_OptionChainSourceStart(benchmark::State& state) {
  CChainDocument& chain = Chain();
  QObject view;
  CChartOwnInstance instance(&view, 200, [] {});
  if (!instance.Create(chain.Doc())) {
    state.SkipWithError("no own instance");
    return;
  }
  tagSERIESSELECTION series;
  series.strName = u"XYZ QQ";
  series.nStrikes = -1;
  series.setMonths = {chain.Month()};
  instance.Load("XYZ", RES_DAILY, 1, {{series.strName, series}});
  chain.FeedClone(*chain.Source().LastClone());
  CSweepRunner runner;
  int nPoints = 0;
  for (auto _ : state) {
    auto pSource = std::make_shared<COptionChainSource>("Month", "Theoretical Value", instance.Engine());
    if (!pSource->Start(nullptr, runner.Window())) {
      state.SkipWithError("the source did not start");
      break;
    }
    QCoreApplication::processEvents();
    nPoints = pSource->GetPointCount(0) + pSource->GetPointCount(1);
  }
  if (nPoints != 40) state.SkipWithError("the month's 40 options were not all read");
  state.counters["options"] = nPoints;
  state.counters["goal_ms"] = kChainGoalMs;
}
BENCHMARK(BM_OptionChainSourceStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OptionChartTabChange(benchmark::State& state) {
  CChainDocument& chain = Chain();
  COptionChartView2 view;
  view.SetDocument(&chain.Doc());
  view.resize(1000, 600);
  view.OnInitialUpdate();
  view.show();
  const StringArray items = {CChainDocument::OptionName(false, 96), CChainDocument::OptionName(true, 100),
                             CChainDocument::OptionName(false, 104), CChainDocument::OptionName(true, 110)};
  view.SetItems(items);
  while (view.RunningSourceCount() > 0) QCoreApplication::processEvents();
  view.SetWhatIfValue(view.GetSelectedSeriesName(), COptionChartView2::kVolatility, 0.4);
  int nTab = 0;
  std::size_t nSources = 0;
  for (auto _ : state) {
    nTab = 1 - nTab;
    view.ValueTabs()->setCurrentIndex(nTab);
    QCoreApplication::processEvents();  // the replot the tab change posted starts the sources
    nSources = std::max(nSources, view.RunningSourceCount());
    while (view.RunningSourceCount() > 0) QCoreApplication::processEvents();
  }
  state.counters["chart_series"] = view.GetChartSeriesCount();
  state.counters["sweeps"] = static_cast<double>(nSources);
  // Each sweep is about half the 200-point goal's points; the replots follow each delivery.
  state.counters["goal_ms"] = static_cast<double>(nSources) * (kSweepGoalMs / 2.0 + kReplotGoalMs);
}
BENCHMARK(BM_OptionChartTabChange)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv, [] { s_pChain.reset(); });
}
