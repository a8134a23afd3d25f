// A 2D chart view's replot: a finished real source and a finished what-if source of 200 points each,
// both with markers, plotted (series filled in bulk), the axes fitted and the chart rendered
// offscreen at 800 x 600. The target is under 20 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "bench/support/OffscreenBench.h"
#include "app/document/DrainTimer.h"
#include "app/document/VelmoraDoc.h"
#include "charts/control/2DChartWnd.h"
#include "charts/view2d/CommonChartView.h"
#include "charts/whatif/ChartDataSource.h"
#include "charts/whatif/ChartWindowHandle.h"

namespace {

constexpr int kPoints = 200;
constexpr const char* kItem = "XYZ QQC100";

// A source whose sweep is done: it hands itself to the view as soon as it starts.
class FinishedSource final : public IChartDataSource, public std::enable_shared_from_this<FinishedSource> {
 public:
  explicit FinishedSource(bool bWhatIf) : m_bWhatIf(bWhatIf) {}
  std::string& GetItemName(std::string& out) const override { return out = kItem; }
  std::string& GetSeriesTitle(std::string& out, int, bool bDecorate) const override {
    return out = std::string(kItem) + (bDecorate && m_bWhatIf ? " - what if" : "");
  }
  bool IsWhatIf() const override { return m_bWhatIf; }
  int GetSeriesClass() const override { return CHART_SERIES_LINE; }
  bool GetPoint(int, int i, double* pX, double* pY) const override {
    if (i < 0 || i >= kPoints) return false;
    *pX = 80.0 + 0.2 * i;
    const double dIntrinsic = std::max(0.0, *pX - 100.0);
    *pY = dIntrinsic + (m_bWhatIf ? 6.0 : 4.0) * std::exp(-std::pow((*pX - 100.0) / 12.0, 2));
    return true;
  }
  bool GetMarker(int nColumn, int i, double* pX, double* pY, int* pTag) const override {
    if (i < 0 || i > 1) return false;
    *pTag = i;
    return GetPoint(nColumn, 100 + 20 * i, pX, pY);
  }
  int GetMarkerCount(int) const override { return 2; }
  int GetPointCount(int) const override { return kPoints; }
  int GetColumnCount() const override { return 1; }
  bool Start(CVelmoraDoc*, std::shared_ptr<CChartWindowHandle> pWindow) override {
    return pWindow->PostDataReady(shared_from_this(), 0);
  }
  void Destroy() override {}
  void Cancel() override {}
  int GetState() const override { return 1; }  // every point marked

 private:
  bool m_bWhatIf;
};

class BenchChartView final : public CCommonChartView {
 public:
  BenchChartView() {
    m_xNamesShort = {"Und. Price", "Days to Exp.", "Volatility"};
    m_valueNames = {"Option Price"};
    m_xNamesLong = {"Underlying Price"};
    m_strTitle = "Option Performance";
  }
  bool CreateDataSource(const std::string&, const std::string&, int nFlag, int, int) override {
    return StartDataSource(std::make_shared<FinishedSource>(nFlag == 1));
  }
};

class StillTimer final : public IDrainTimer {
 public:
  void Start(int, int, std::function<void()>) override {}
};

void BM_Replot(benchmark::State& state) {
  CVelmoraDoc doc(nullptr, std::make_unique<StillTimer>());
  BenchChartView view;
  view.SetDocument(&doc);
  // A 200-pixel parameter panel and 4 pixels of margins leave the chart 800 x 600.
  view.resize(200 + 4 + 800, 600);
  view.OnInitialUpdate();
  view.show();
  view.SetItems({kItem});
  QCoreApplication::processEvents();
  view.SetWhatIfValue(kItem, 2, 0.4);
  QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view.Recalculate(false);
    while (view.RunningSourceCount() > 0) QCoreApplication::processEvents();
    view.ChartWnd()->render(&target);
  }
  state.counters["series"] = view.GetChartSeriesCount();
  state.counters["chart_width"] = view.ChartWnd()->width();
  state.counters["chart_height"] = view.ChartWnd()->height();
}
BENCHMARK(BM_Replot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
