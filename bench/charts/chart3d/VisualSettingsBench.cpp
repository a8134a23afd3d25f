// C3DChartVisualSettings::Apply(true) with settings that did not change, as every plot of a 3D chart
// runs it: the puts to the chart's surface (the recording control, logging nothing) and the seven
// registry writes, which leave the registry file alone when its values are already there. It should
// stay well under a millisecond. The registry lives in a temporary folder of its own.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "platform/registry/Registry.h"
#include "tests/charts/support/RecordingChartControl.h"

namespace {

void BM_ApplyUnchanged(benchmark::State& state) {
  QWidget parent;
  C3DChart chart(RecordingChartControl::Factory3D(nullptr));
  chart.Create(QStringLiteral("TChartWnd"), QRect(0, 0, 400, 400), &parent, 1013);
  chart.Control3D()->AddSeries(CHART_SERIES_SURFACE);
  C3DChartVisualSettings settings(&chart);
  settings.Read();
  settings.Apply(true);  // the key and its values exist from here on
  for (auto _ : state) settings.Apply(true);
}
BENCHMARK(BM_ApplyUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  plat::SetRegistryFolder(folder);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
