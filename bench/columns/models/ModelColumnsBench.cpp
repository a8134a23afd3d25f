// One tick of the underlying recalculating a 400-option chain with the default option columns
// active: theoretical value and greeks (Black-Scholes on the series average of the close implied
// volatilities), the three implied volatilities and the volatility value.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/columns/models/chain/OptionChainFixture.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

constexpr int kSeries = 4;
constexpr int kStrikesPerSeries = 50;  // calls and puts: 400 options

const std::vector<std::u16string> kDefaultColumns = {u"Theoretical Value",
                                                     u"Delta",
                                                     u"Gamma",
                                                     u"Theta",
                                                     u"Vega",
                                                     u"Rho",
                                                     u"Implied Volatility Bid",
                                                     u"Implied Volatility Ask",
                                                     u"Implied Volatility Close",
                                                     u"Volatility Value"};

void BuildChain(COptionChain& chain) {
  std::vector<double> closes;
  for (int i = 59; i >= 0; --i) closes.push_back(100.0 + 3.0 * std::sin(i * 0.7));
  chain.AddAsset(closes);
  for (int series = 0; series < kSeries; ++series) {
    const int days = 20 + 28 * series;
    const std::int32_t expiration = kChainToday + days * kSecondsPerDay + 20 * 3600;
    for (int i = 0; i < kStrikesPerSeries; ++i) {
      const double strike = 75.0 + i;
      for (const bool isPut : {false, true}) {
        const std::string text = "XYZ " + std::to_string(series) + (isPut ? "P" : "C") + std::to_string(i);
        const std::u16string name(text.begin(), text.end());
        chain.AddOption(name.c_str(), expiration, isPut ? 1 : 0, strike);
        const double volatility = 0.2 + 0.002 * std::fabs(strike - 100.0) + 0.01 * series;
        const auto priceAt = [&](double v) { return ZeroRateValue(isPut, 100.0, strike, days, v); };
        chain.QuoteOption(name.c_str(), priceAt(volatility - 0.01), priceAt(volatility + 0.01), priceAt(volatility));
      }
    }
  }
  chain.Activate(kDefaultColumns);
  chain.Serve();
}

// state.range(0): 1 prices on a statistical volatility instead, which one calculation stores on every
// option, to show what the series average's walk over the chain costs.
void BM_AssetTickOverChain(benchmark::State& state) {
  COptionChain chain;
  BuildChain(chain);
  if (state.range(0) != 0) {
    chain.SelectModel(u"Model Volatility", u"Statistical Standard Deviation");
    chain.Serve();
  }
  const int options = chain.Options().GetSymbolCount();
  bool up = false;
  for (auto _ : state) {
    up = !up;
    chain.QuoteAsset(up ? 100.25 : 100.0);
    benchmark::DoNotOptimize(chain.Serve());
  }
  state.counters["options"] = options;
  state.counters["per_option"] = benchmark::Counter(static_cast<double>(state.iterations()) * options,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AssetTickOverChain)->ArgName("statistical")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
