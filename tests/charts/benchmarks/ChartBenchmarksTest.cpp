// The chart benchmark programs end cleanly: each is run once through all its benchmarks, the
// shortest way, and must exit with status 0 (a crash while the program ends shows as a signal).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// The exit status of the program run with the shortest benchmark time, or -1 when it did not exit
// by itself (a signal ended it).
int ExitStatusOfOneRun(const std::string& program) {
  const std::string command = "env QT_QPA_PLATFORM=offscreen '" + program + "' --benchmark_min_time=0 >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  // The shell reports a program killed by a signal as 128 plus the signal.
  return WEXITSTATUS(status) > 128 ? -1 : WEXITSTATUS(status);
}

TEST(ChartBenchmarks, EachProgramRunsOnceAndEndsWithStatusZero) {
  for (const char* program : {WHATIF_SWEEP_BENCH, CHART_REPLOT_BENCH, OPTION_CHARTS_BENCH})
    EXPECT_EQ(ExitStatusOfOneRun(program), 0) << program;
}

}  // namespace
