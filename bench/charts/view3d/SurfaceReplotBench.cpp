// The 3D chart views' replot on the real engine fed by the fake data source, from Replot to the
// plotted 21 x 21 grid on the recording chart control:
// - the position view's largest surface, X "Volatility" by Z "Exp. Date" (21 rows of 100 points), of a
//   four-leg position on a chain of 160 options; the target is under 300 ms;
// - the volatility view's surface of one month of 20 strikes through its own engine instance; the
//   target is under 50 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/OffscreenBench.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/view3d/3DVolatilityChartView.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/RecordingChartControl.h"

namespace {

// Strikes 2 apart from 50 up: a call and a put each.
std::vector<int> Strikes(int nOptions) {
  std::vector<int> strikes;
  for (int i = 0; i < nOptions / 2; ++i) strikes.push_back(50 + 2 * i);
  return strikes;
}

// Counts the plots (the state "chart shown").
template <class TView>
class CountingView final : public TView {
 public:
  void SetState(int nState) override {
    if (nState == CCommon3DChartView::kShown) ++plots;
    TView::SetState(nState);
  }
  int plots = 0;
};

// Replots until plotted, running the Qt event loop; false after ten seconds without a plot.
template <class TView>
bool ReplotAndWait(CountingView<TView>& view) {
  const int nPlots = view.plots;
  view.Replot();
  QElapsedTimer clock;
  clock.start();
  while (view.plots == nPlots) {
    if (clock.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void BM_PositionSurfaceReplot(benchmark::State& state) {
  CChainDocument chain(Strikes(160));
  if (!chain.Build()) {
    state.SkipWithError(chain.Error().c_str());
    return;
  }
  CVelmoraDoc& doc = chain.Doc();
  doc.AddPositionByName("Spread", 0);
  doc.AddTrade("Spread", CChainDocument::OptionName(false, 100).c_str(), 2, 5.0, true, chain.Today());
  doc.AddTrade("Spread", CChainDocument::OptionName(true, 96).c_str(), 1, 2.0, false, chain.Today());
  doc.AddTrade("Spread", CChainDocument::OptionName(false, 110).c_str(), 1, 1.5, true, chain.Today());
  doc.AddTrade("Spread", "XYZ", 100, 99.0, true, chain.Today());
  chain.Flush();

  RecordingChartControl* pControl = nullptr;
  CCommon3DChartView::SetControlFactory(RecordingChartControl::Factory3D(nullptr, &pControl));
  CountingView<C3DPositionChartView> view;
  view.SetDocument(&doc);
  view.resize(800, 600);
  view.OnInitialUpdate();
  view.SelectItems({"Spread"});
  view.XTabs()->SetCurSel(2);  // X "Volatility", Z "Exp. Date"
  if (!ReplotAndWait(view)) {
    state.SkipWithError("no plot");
    return;
  }
  for (auto _ : state) {
    if (!ReplotAndWait(view)) state.SkipWithError("no plot");
  }
  state.counters["rows"] = static_cast<double>(view.LastGrid().z.end - view.LastGrid().z.start + 1);
  state.counters["samples"] = static_cast<double>(pControl->Series().front().surfacePoints.size());
  CCommon3DChartView::SetControlFactory({});
  view.SetDocument(nullptr);
}
BENCHMARK(BM_PositionSurfaceReplot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_VolatilitySurfaceReplot(benchmark::State& state) {
  CChainDocument chain(Strikes(40));
  if (!chain.Build()) {
    state.SkipWithError(chain.Error().c_str());
    return;
  }
  RecordingChartControl* pControl = nullptr;
  CCommon3DChartView::SetControlFactory(RecordingChartControl::Factory3D(nullptr, &pControl));
  CountingView<C3DVolatilityChartView> view;
  view.SetDocument(&chain.Doc());
  view.resize(800, 600);
  view.OnInitialUpdate();
  tagSERIESSELECTION series;
  series.strName = u"XYZ QQ";
  series.setMonths = {chain.Month()};
  const SeriesSelectionMap selection =
      CExpirationLoader::SelectionForMonth({{series.strName, series}}, chain.Month());
  view.OwnInstance().Load("XYZ", RES_DAILY, 1, selection);
  view.SelectItems({CExpirationLoader::MonthText(chain.Month())});
  if (FakeDataVendor* pClone = chain.Source().LastClone()) chain.FeedClone(*pClone);
  if (!ReplotAndWait(view)) {
    state.SkipWithError("no plot");
    return;
  }
  for (auto _ : state) {
    if (!ReplotAndWait(view)) state.SkipWithError("no plot");
  }
  state.counters["samples"] = static_cast<double>(pControl->Series().front().surfacePoints.size());
  CCommon3DChartView::SetControlFactory({});
  view.SetDocument(nullptr);
}
BENCHMARK(BM_VolatilitySurfaceReplot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
