// What judging each path the loader opens costs: a start of a program linked as velmora is (Qt's
// widgets), and one load of a library, each with the auditing library and without it, alternating in
// the same run so both see the same machine. The start should stay within a tenth of the bare one,
// a load within twice.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/libraries/DynamicLibrary.h"

extern char** environ;

namespace {

// Runs command and waits for it; its standard output, when asked for.
bool Run(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[128];
  std::string text;
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  const int status = ::pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts program and waits for it.
bool Start(const char* program) {
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Start(benchmark::State& state, const char* program) {
  for (auto _ : state) {
    if (!Start(program)) state.SkipWithError("the program did not start");
  }
}
BENCHMARK_CAPTURE(BM_Start, audited, START_AUDITED)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Start, unaudited, START_UNAUDITED)->UseRealTime()->Unit(benchmark::kMillisecond);

// One load and unload by the system's loader, in a program with and one without the auditing
// library; the programs time a batch of loads themselves, so their start is not counted.
void BM_LoaderLoad(benchmark::State& state, const char* program) {
  constexpr int kBatch = 200;
  double perLoad = 0;
  for (auto _ : state) {
    std::string printed;
    if (!Run(std::string(program) + " " + LOADED_LIBRARY + " " + std::to_string(kBatch), &printed)) {
      state.SkipWithError("the library did not load");
      break;
    }
    perLoad = std::stod(printed);
    state.SetIterationTime(perLoad * 1e-9);
  }
  state.counters["ns_per_load"] = perLoad;
}
BENCHMARK_CAPTURE(BM_LoaderLoad, audited, START_AUDITED)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoaderLoad, unaudited, START_UNAUDITED)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

// The program's own load of the same library (found, judged, loaded, its ordinals read), audited.
void BM_DynamicLibraryLoad(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto library = plat::DynamicLibrary::Load(LOADED_LIBRARY, error);
    if (!library) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(library.get());
  }
}
BENCHMARK(BM_DynamicLibraryLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
