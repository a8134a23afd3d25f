// A 3D surface's palette of many steps, as the surface and its value bar take it: the gradient stops
// of the bands made in one pass (what the surface is given on every apply), and the value bar given
// the bands by the visual settings and drawn. A count past what a surface shows apart costs no more
// than that many bands: 36, 99999 and 2147483647 steps should all stay well under a millisecond.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <climits>

#include "bench/support/OffscreenBench.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "charts/chart3d/SurfacePalette.h"
#include "charts/datawindow/ValueBar.h"

namespace {

void BM_PaletteGradient(benchmark::State& state) {
  const auto steps = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    QLinearGradient gradient(0, 0, 0, 100);
    gradient.setStops(PaletteStops(PaletteBandColours(steps, C3DChartVisualSettings::kStrong)));
    benchmark::DoNotOptimize(gradient.stops().size());
  }
}
BENCHMARK(BM_PaletteGradient)->Arg(36)->Arg(99999)->Arg(INT_MAX)->Unit(benchmark::kMicrosecond);

void BM_ValueBarPaletteBands(benchmark::State& state) {
  QWidget chart;
  chart.resize(600, 500);
  CValueBar bar;
  bar.Create(QStringLiteral("Value Bar"), QRect(10, 10, 220, 20), &chart, false);
  bar.SetRange(0.0, 1.0);
  C3DChartVisualSettings settings(nullptr);
  settings.SetValueBar(&bar);
  settings.Current().colorMode = C3DChartVisualSettings::kPalette;
  settings.Current().paletteSteps = static_cast<std::int32_t>(state.range(0));
  bar.FitToContent();
  QImage image(bar.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    settings.UpdateValueBar();
    bar.render(&image);
  }
}
BENCHMARK(BM_ValueBarPaletteBands)->Arg(36)->Arg(99999)->Arg(INT_MAX)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
