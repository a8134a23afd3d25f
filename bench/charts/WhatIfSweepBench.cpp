// What-if sweeps on the real engine, from the source's start to its delivery on the Qt thread: one
// option over 200 points (100 stepped, 100 extra values) in a chain of 100 options, and a position
// of three option legs and a stock leg over 200 points in chains of 100 and of 400 options.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench/support/OffscreenBench.h"
#include "charts/whatif/OptionSources.h"
#include "charts/whatif/PositionSources.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

constexpr int kExtraValues = 100;

// Strikes 2 apart from 50 up: a call and a put each.
std::vector<int> Strikes(int nOptions) {
  std::vector<int> strikes;
  for (int i = 0; i < nOptions / 2; ++i) strikes.push_back(50 + 2 * i);
  return strikes;
}

// One chain per size, built once and kept until the benchmarks are done.
std::map<int, std::unique_ptr<CChainDocument>>& Chains() {
  static std::map<int, std::unique_ptr<CChainDocument>> s_chains;
  return s_chains;
}

CChainDocument& Chain(int nOptions) {
  std::unique_ptr<CChainDocument>& pChain = Chains()[nOptions];
  if (pChain == nullptr) {
    pChain = std::make_unique<CChainDocument>(Strikes(nOptions));
    if (!pChain->Build()) std::fprintf(stderr, "chain of %d options: %s\n", nOptions, pChain->Error().c_str());
    CVelmoraDoc& doc = pChain->Doc();
    doc.AddPositionByName("Spread", 0);
    const std::int32_t tToday = pChain->Today();
    doc.AddTrade("Spread", CChainDocument::OptionName(false, 100).c_str(), 2, 5.0, true, tToday);
    doc.AddTrade("Spread", CChainDocument::OptionName(true, 96).c_str(), 1, 2.0, false, tToday);
    doc.AddTrade("Spread", CChainDocument::OptionName(false, 110).c_str(), 1, 1.5, true, tToday);
    doc.AddTrade("Spread", "XYZ", 100, 99.0, true, tToday);
    pChain->Flush();
  }
  return *pChain;
}

// 100 stepped values from 50.5 by 1, then 100 extra values between them.
template <class TSource>
void AddExtraValues(TSource& source) {
  for (int i = 0; i < kExtraValues; ++i) source.Axis().AddValue(50.0 + i, i == kExtraValues / 2 ? 1 : 0);
}

template <class TSource>
void RunSweeps(benchmark::State& state, CChainDocument& chain, const std::function<std::shared_ptr<TSource>()>& make) {
  CSweepRunner runner;
  int nPoints = 0;
  for (auto _ : state) {
    std::shared_ptr<TSource> pSource = make();
    std::shared_ptr<IChartDataSource> pDone = runner.Run(chain.Doc(), pSource);
    if (pDone == nullptr) {
      state.SkipWithError("the sweep was not delivered");
      break;
    }
    nPoints = pDone->GetPointCount(0);
    pDone->Destroy();
  }
  state.counters["points"] = nPoints;
}

void BM_OptionSweep(benchmark::State& state) {
  CChainDocument& chain = Chain(static_cast<int>(state.range(0)));
  RunSweeps<COptionAssetSource>(state, chain, [] {
    auto pSource = std::make_shared<COptionAssetSource>(CChainDocument::OptionName(false, 100), "", "Theoretical Value",
                                                        true, 49.5, 200.0, 1.0);
    pSource->SetWhatIfVolatility(0.3);
    AddExtraValues(*pSource);
    return pSource;
  });
}
BENCHMARK(BM_OptionSweep)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PositionSweep(benchmark::State& state) {
  CChainDocument& chain = Chain(static_cast<int>(state.range(0)));
  RunSweeps<CPositionAssetSource>(state, chain, [] {
    auto pSource = std::make_shared<CPositionAssetSource>("Spread", "", "Theoretical P&L", true, 49.5, 200.0, 1.0);
    pSource->SetWhatIfDays(30);
    pSource->SetWhatIfVolatility(0.3);
    AddExtraValues(*pSource);
    return pSource;
  });
}
BENCHMARK(BM_PositionSweep)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The deliveries arrive as queued calls: the benchmarks run inside a Qt application, and the chains
// go while it still stands.
int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv, [] { Chains().clear(); });
}
