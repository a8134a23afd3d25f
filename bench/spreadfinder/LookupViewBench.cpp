// Spreadfinder searches of every catalogue strategy over a chain of 4 expirations of 20 strikes
// (160 options) on the real engine with the fake data source: through the result view, which makes
// each result a position with its trades and what-if values, and with the service alone, whose
// results are only copied. Both report the time per handled result and the results per second.
// The view's search runs until its first 100 and 400 results are handled, and to its end, so that
// the cost of a result is seen as the results grow.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "uikit/docview/Archive.h"
#include "app/spreadfinder/LookupCandidates.h"
#include "app/spreadfinder/LookupPositionView.h"
#include "app/spreadfinder/PositionLookupCriteria.h"
#include "app/spreadfinder/SpreadfinderSink.h"
#include "engine/spreadfinder/SpreadfinderApi.h"
#include "platform/text/Strings.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

constexpr int kExpirations = 4;

std::unique_ptr<CChainDocument> s_chain;

CChainDocument& Chain() {
  if (s_chain == nullptr) {
    std::vector<int> strikes;
    for (int i = 0; i < 20; ++i) strikes.push_back(70 + 3 * i);
    s_chain = std::make_unique<CChainDocument>(strikes, kExpirations);
    if (!s_chain->Build()) std::fprintf(stderr, "the chain: %s\n", s_chain->Error().c_str());
    s_chain->Doc().RemovePositionByName("Pos1");
  }
  return *s_chain;
}

// Waits for events as the application's own loop does, instead of polling for them: a polling
// loop would take a core from the engine and the search on a busy machine. The timer bounds every
// wait, so the condition and the deadline are looked at even when nothing arrives.
bool RunUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  QTimer tick;
  tick.start(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The results and the time of every iteration, reported as their averages.
struct Totals {
  double dSeconds = 0.0;
  std::size_t nResults = 0;
  int nRuns = 0;

  void Add(double dRunSeconds, std::size_t nRunResults) {
    dSeconds += dRunSeconds;
    nResults += nRunResults;
    ++nRuns;
  }
  void Report(benchmark::State& state) const {
    const double dResults = static_cast<double>(nResults);
    state.counters["results"] = nRuns > 0 ? dResults / nRuns : 0.0;
    state.counters["us_per_result"] = nResults > 0 ? dSeconds * 1e6 / dResults : 0.0;
    state.counters["results_per_s"] = dSeconds > 0 ? dResults / dSeconds : 0.0;
  }
};

// A restored view: the state of a view that searched every strategy with a capital of 20000.
void Restore(CLookupPositionView& view) {
  CPositionLookupCriteria criteria;
  criteria.m_vStrategies = SpreadfinderStrategyNames();
  criteria.m_nCapital = 20000;
  CMemFile file;
  {
    CArchive ar(file, CArchive::store);
    criteria.Serialize(ar);
    ar << static_cast<std::int32_t>(3) << std::string("Every strategy");
  }
  file.Seek(0, plat::SeekOrigin::Begin);
  CArchive ar(file, CArchive::load);
  view.SerializeState(ar);
}

// The argument is the number of results after which the search is stopped; 0 runs it to its end.
void BM_SearchThroughTheView(benchmark::State& state) {
  CChainDocument& chain = Chain();
  const auto nStopAfter = static_cast<std::size_t>(state.range(0));
  const auto Handled = [nStopAfter](const CLookupPositionView& view) {
    return !view.IsSearching() || (nStopAfter > 0 && view.Results().Count() >= nStopAfter);
  };
  Totals totals;
  for (auto _ : state) {
    state.PauseTiming();
    auto pView = std::make_unique<CLookupPositionView>();
    pView->SetDocument(&chain.Doc());
    pView->OnInitialUpdate();
    Restore(*pView);
    pView->resize(900, 500);
    pView->show();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    pView->RerunLookup();
    if (!RunUntil([&] { return Handled(*pView); })) {
      state.SkipWithError("the search did not end");
      break;
    }
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.Add(dSeconds, pView->Results().Count());
    state.PauseTiming();
    pView->OnStop();
    pView.reset();
    state.ResumeTiming();
  }
  totals.Report(state);
}
BENCHMARK(BM_SearchThroughTheView)
    ->Arg(100)
    ->Arg(400)
    ->Arg(0)
    ->ArgName("stop_after")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_SearchByTheServiceAlone(benchmark::State& state) {
  CChainDocument& chain = Chain();
  std::vector<std::u16string> strategies;
  for (const std::string& name : SpreadfinderStrategyNames()) strategies.push_back(plat::Utf8ToUtf16(name));
  const SpreadfinderCandidateList candidates =
      BuildLookupCandidates(chain.Doc(), 100.0, LookupHoldingPeriod(chain.Doc(), chain.Options()));
  QObject receiver;
  std::size_t nResults = 0;
  bool bEnded = false;
  std::vector<tagSPREADFINDERMATCH> kept;
  auto pSink = CSpreadfinderSink::Make(&receiver, [&](plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message != WM_SPREADFINDER_RESULT) return plat::LRESULT{0};
    if (wParam >= kSpreadfinderEndMarker) {
      bEnded = true;
    } else {
      kept.push_back(*reinterpret_cast<const tagSPREADFINDERMATCH*>(lParam));
      ++nResults;
    }
    return plat::LRESULT{0};
  });
  std::uint16_t nRequest = 0;
  Totals totals;
  for (auto _ : state) {
    nResults = 0;
    bEnded = false;
    kept.clear();
    const auto start = std::chrono::steady_clock::now();
    SpreadfinderSubmit(pSink, ++nRequest, candidates, strategies, 20000);
    if (!RunUntil([&] { return bEnded; })) {
      state.SkipWithError("the search did not end");
      break;
    }
    totals.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), nResults);
  }
  totals.Report(state);
  pSink->Detach();
}
BENCHMARK(BM_SearchByTheServiceAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// The view is a widget and its results arrive as queued calls: the benchmarks run inside a Qt
// application, offscreen unless a platform is named.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  s_chain.reset();
  return 0;
}
