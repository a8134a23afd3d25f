// Value and greeks of a 400-option chain (10 expirations x 20 strikes, calls and puts) under each
// pricing model, beside the same chain priced by QuantLib's engines. Counters: microseconds per
// chain for both, QuantLib's time over ours ("speedup"), and the largest differences of values and
// greeks between the two.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "bench/pricing/QuantLibChain.h"
#include "engine/pricing/OptionModels.h"

namespace {

// Prices a fixed chain of 400 options with the engine's models inside the benchmark loop, then
// prices the same chain with QuantLib and reports the per-chain times, their ratio and the largest
// value and greek differences. MakeChain builds the inputs once per benchmark call, PriceOne picks
// the model for each option, and BM_Chain times the loop itself. QuantLib is measured once per
// model and step count and cached, so repeated calls made while the library settles its iteration
// count pay for it only once. The differences compare the results of our last iteration with
// QuantLib's.
constexpr double kRatePercent = 4.5;
constexpr double kCarryPercent = 4.5;
constexpr double kAsset = 100.0;

std::vector<COptionModelInputs> MakeChain() {
  std::vector<COptionModelInputs> chain;
  // 10 expirations x 20 strikes x 2 types gives the 400 options; strikes run from 75 to 122.5 in
  // steps of 2.5.
  for (int days : {7, 14, 30, 45, 60, 90, 120, 180, 270, 365}) {
    for (int k = 0; k < 20; ++k) {
      const double strike = 75.0 + 2.5 * k;
      const double moneyness = std::log(strike / kAsset);
      // A smile rising away from the asset price plus a small term slope: strike 75 at 365 days
      // gives log(0.75) ≈ -0.288, squared ≈ 0.083, times 0.6 ≈ 0.050, so 0.22 + 0.050 + 0.02 ≈
      // 0.29; strike 100 at 7 days gives about 0.2204.
      const double volatility = 0.22 + 0.6 * moneyness * moneyness + 0.02 * days / 365.0;
      // QuantLibChain reads a nonzero opType as a put, so each strike gets a call (0) and a put
      // (1).
      for (int opType : {0, 1}) chain.push_back({strike, opType, kAsset, volatility, days});
    }
  }
  return chain;
}

struct CChainRun {
  EChainModel model;
  int steps;  // binomial models only
};

// The analytic models take only the rate; the binomial models also take the carry and report
// success themselves, and the flag passed second is true for European exercise.
bool PriceOne(const CChainRun& run, const COptionModelInputs& in, COptionModelValues& out) {
  switch (run.model) {
    case EChainModel::BlackScholes: out = BlackScholesModel(in, kRatePercent); return true;
    case EChainModel::Black: out = BlackModel(in, kRatePercent); return true;
    case EChainModel::BjerksundStensland:
      out = BjerksundStenslandModel(in, kRatePercent);
      return true;
    case EChainModel::BinomialEuropean:
      return BinomialModel(in, true, run.steps, kCarryPercent, kRatePercent, out);
    case EChainModel::BinomialAmerican:
      return BinomialModel(in, false, run.steps, kCarryPercent, kRatePercent, out);
  }
  // Reached only for a model value outside the enum.
  return false;
}

void PriceChain(const CChainRun& run, const std::vector<COptionModelInputs>& chain,
                std::vector<COptionModelValues>& out) {
  // out must already hold chain.size() elements; BM_Chain sizes it before the loop.
  for (size_t i = 0; i < chain.size(); ++i) PriceOne(run, chain[i], out[i]);
}

double MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

// QuantLib's time per chain, over enough repetitions to last about a quarter of a second.
double QuantLibMicrosecondsPerChain(const QuantLibChain& quantLib,
                                    std::vector<COptionModelValues>& out) {
  int repetitions = 0;
  const auto start = std::chrono::steady_clock::now();
  // The do-while prices at least once, so repetitions is never zero, and it leaves out holding the
  // last results. At about 1000 us a chain, it runs roughly 250 repetitions.
  do {
    quantLib.Price(out);
    benchmark::DoNotOptimize(out.data());
    ++repetitions;
  } while (MicrosecondsSince(start) < 250000.0);
  return MicrosecondsSince(start) / repetitions;
}

void SetDifferenceCounters(benchmark::State& state, const std::vector<COptionModelValues>& ours,
                           const std::vector<COptionModelValues>& theirs) {
  double value = 0.0;
  double greeks = 0.0;
  // Both vectors must be the same length; QuantLibChain::Price resizes its output to the chain
  // size. The five greeks share a single maximum.
  for (size_t i = 0; i < ours.size(); ++i) {
    value = std::max(value, std::fabs(ours[i].value - theirs[i].value));
    for (double d : {ours[i].delta - theirs[i].delta, ours[i].gamma - theirs[i].gamma,
                     ours[i].theta - theirs[i].theta, ours[i].vega - theirs[i].vega,
                     ours[i].rho - theirs[i].rho}) {
      greeks = std::max(greeks, std::fabs(d));
    }
  }
  state.counters["max_value_diff"] = value;
  state.counters["max_greek_diff"] = greeks;
}

// QuantLib's figures for one run: its time per chain and its results.
struct CQuantLibFigures {
  double microsecondsPerChain = 0.0;
  std::vector<COptionModelValues> results;
};

// The benchmark library calls a benchmark several times while it settles the iteration count;
// QuantLib's side is measured once per run.
const CQuantLibFigures& QuantLibFigures(const CChainRun& run,
                                        const std::vector<COptionModelInputs>& chain) {
  // Lives for the whole process; binomial runs with 50 and 200 steps get separate entries because
  // steps is part of the key.
  static std::map<std::pair<EChainModel, int>, CQuantLibFigures> measured;
  const auto key = std::make_pair(run.model, run.steps);
  auto found = measured.find(key);
  if (found == measured.end()) {
    const QuantLibChain quantLib(chain, run.model, kRatePercent, kCarryPercent, run.steps);
    CQuantLibFigures figures;
    figures.microsecondsPerChain = QuantLibMicrosecondsPerChain(quantLib, figures.results);
    found = measured.emplace(key, std::move(figures)).first;
  }
  return found->second;
}

void BM_Chain(benchmark::State& state, CChainRun run) {
  const std::vector<COptionModelInputs> chain = MakeChain();
  std::vector<COptionModelValues> ours(chain.size());
  int64_t chains = 0;
  // Timed here as well as by the library, so that our per-chain figure comes from the same wall
  // clock as QuantLib's.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    PriceChain(run, chain, ours);
    benchmark::DoNotOptimize(ours.data());
    benchmark::ClobberMemory();
    ++chains;
  }
  // The floor of 1 keeps the division defined if the loop ran no iterations.
  const double oursMicroseconds =
      MicrosecondsSince(start) / static_cast<double>(std::max<int64_t>(chains, 1));

  // Called after the timed loop, so QuantLib's quarter-second first measurement falls outside the
  // library's timing.
  const CQuantLibFigures& quantLib = QuantLibFigures(run, chain);
  state.SetItemsProcessed(chains * static_cast<int64_t>(chain.size()));
  state.counters["ours_us"] = oursMicroseconds;
  state.counters["quantlib_us"] = quantLib.microsecondsPerChain;
  // Above 1 when ours is faster: QuantLib at 800 us against ours at 40 us gives 20.
  state.counters["speedup"] = quantLib.microsecondsPerChain / oursMicroseconds;
  SetDifferenceCounters(state, ours, quantLib.results);
}

BENCHMARK_CAPTURE(BM_Chain, BlackScholes, CChainRun{EChainModel::BlackScholes, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, Black, CChainRun{EChainModel::Black, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, BjerksundStensland, CChainRun{EChainModel::BjerksundStensland, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, BinomialEuropean50, CChainRun{EChainModel::BinomialEuropean, 50})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, BinomialEuropean200, CChainRun{EChainModel::BinomialEuropean, 200})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, BinomialAmerican50, CChainRun{EChainModel::BinomialAmerican, 50})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, BinomialAmerican200, CChainRun{EChainModel::BinomialAmerican, 200})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
