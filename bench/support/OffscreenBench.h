#pragma once
// The main of a benchmark program whose code needs a QApplication: the benchmarks run on the
// offscreen platform, and `beforeApplicationEnds` releases what must go while the application still
// stands (documents and views made once for every benchmark).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <functional>

inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& beforeApplicationEnds = {}) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (beforeApplicationEnds) beforeApplicationEnds();
  return 0;
}
