// A 3D chart's print preview on the real surface, as File > Print opens it: from the command to the
// shown preview with its page rendered at the printer's resolution (the first render of the page:
// some 1.6 s of the interface thread on software OpenGL), then, with the preview open, a zoom step
// repainted and a change of the page's orientation, both drawing the page already rendered (well
// under 0.2 s). It needs a display with OpenGL: run it under
// `env LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24"`.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtDataVisualization/Q3DSurface>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "tests/charts/support/PreviewWatch.h"

namespace {

// A 3D chart of a 5 x 5 surface in a window on the screen, turned and zoomed as a 3D view starts.
struct ShownSurface {
  std::unique_ptr<QWidget> window;
  CSurfaceChartControl* surface = nullptr;
};

std::unique_ptr<ShownSurface> ShowSurface() {
  auto shown = std::make_unique<ShownSurface>();
  shown->window = std::make_unique<QWidget>();
  shown->window->setGeometry(50, 50, 620, 620);
  auto* chart = new C3DChart;
  if (!chart->Create(QStringLiteral("TChartWnd"), QRect(10, 10, 600, 600), shown->window.get(), 1013)) return nullptr;
  shown->surface = dynamic_cast<CSurfaceChartControl*>(chart->Control3D());
  if (shown->surface == nullptr || shown->surface->Graph() == nullptr) return nullptr;
  CSurfaceChartControl& surface = *shown->surface;
  surface.AddSeries(CHART_SERIES_SURFACE);
  surface.LockWindowUpdates(true);
  for (int z = 0; z < 5; ++z)
    for (int x = 0; x < 5; ++x) surface.AddSurfacePoint(0, 100 + 10 * x, (x - 2) * (z - 2) * 50.0, z, QString(), QColor());
  surface.LockWindowUpdates(false);
  surface.SetAxisTitle(EChartAxis::Left, QStringLiteral("Profit/Loss (Points)"));
  surface.AddHeaderLine(QStringLiteral("XYZ Spread"));
  chart->SetZoom(40);
  surface.PutRotation(330);
  surface.PutElevation(335);
  shown->window->show();
  if (!QTest::qWaitForWindowExposed(shown->window.get()) || !QTest::qWaitForWindowExposed(surface.Graph())) return nullptr;
  return shown;
}

std::unique_ptr<ShownSurface> g_shown;

bool Ready(benchmark::State& state) {
  if (g_shown) return true;
  state.SkipWithError("no 3D chart on this display (run under xvfb-run with software OpenGL)");
  return false;
}

// From the print command to the shown preview, its page rendered.
void BM_PrintPreviewOpens(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    const qint64 shownMs = WatchPrintPreview([] { g_shown->surface->PrintPreview(); });
    if (shownMs < 0) {
      state.SkipWithError("no preview was shown");
      return;
    }
    state.SetIterationTime(static_cast<double>(shownMs) / 1000.0);
  }
}
BENCHMARK(BM_PrintPreviewOpens)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// With the preview open, one change of it after another, each until it is drawn on the screen.
void TimeChangesOfTheOpenPreview(benchmark::State& state, void (*change)(QPrintPreviewWidget& pages, bool bOdd)) {
  if (!Ready(state)) return;
  bool bShown = false;
  WatchPrintPreview([] { g_shown->surface->PrintPreview(); }, [&](QPrintPreviewDialog& preview) {
    auto* pPages = preview.findChild<QPrintPreviewWidget*>();
    auto* pView = preview.findChild<QGraphicsView*>();
    if (pPages == nullptr || pView == nullptr) return;
    bShown = true;
    bool bOdd = false;
    for (auto _ : state) {
      bOdd = !bOdd;
      change(*pPages, bOdd);
      // The scene's changes reach the view through the event loop; then the page is painted.
      QCoreApplication::processEvents();
      pView->viewport()->repaint();
    }
  });
  if (!bShown) state.SkipWithError("no preview was shown");
}

void BM_PrintPreviewZoomStep(benchmark::State& state) {
  TimeChangesOfTheOpenPreview(state, [](QPrintPreviewWidget& pages, bool bOdd) { bOdd ? pages.zoomIn() : pages.zoomOut(); });
}
BENCHMARK(BM_PrintPreviewZoomStep)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PrintPreviewOrientationChange(benchmark::State& state) {
  TimeChangesOfTheOpenPreview(state, [](QPrintPreviewWidget& pages, bool bOdd) {
    bOdd ? pages.setLandscapeOrientation() : pages.setPortraitOrientation();
  });
}
BENCHMARK(BM_PrintPreviewOrientationChange)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  int result = 0;
  {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      result = 1;
    } else {
      g_shown = ShowSurface();
      if (!g_shown) std::fprintf(stderr, "no 3D chart on this display: run under xvfb-run with software OpenGL\n");
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      g_shown.reset();
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
