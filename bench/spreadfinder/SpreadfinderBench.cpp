// The whole strategy catalogue searched over a chain of 8 expirations by 40 strikes with a capital
// of 10,000: time to the first result, total time, combinations found per second, and the time from
// a cancel until the worker has left the search.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/spreadfinder/PositionIDKeeper.h"
#include "platform/text/Strings.h"
#include "resources/strategies/StrategyCatalogue.h"

namespace {

using PositionIndicatorID::CPositionIDKeeper;
using Clock = std::chrono::steady_clock;

// The chain built from these has 8 × 40 × 2 = 640 options plus the underlying, so the search gets
// 641 candidates.
constexpr int kExpirations = 8;
constexpr int kStrikes = 40;
constexpr double kUnderlying = 100.0;
constexpr std::int32_t kCapital = 10000;

// Standard normal CDF through erfc. At x = 0, erfc(0) = 1, which gives 0.5.
double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black-Scholes value without rates, volatility 30%.
double OptionValue(bool put, double strike, double years) {
  const double sigma = 0.3;
  // With no rates, d1 = (ln(S/K) + σ²t/2) / (σ√t). At the money (K = 100, t = 30/365): d1 = 0.0037
  // / 0.086 ≈ 0.043, d2 ≈ −0.043, and the call is worth about 3.43.
  const double d1 = (std::log(kUnderlying / strike) + 0.5 * sigma * sigma * years) / (sigma * std::sqrt(years));
  const double d2 = d1 - sigma * std::sqrt(years);
  const double call = kUnderlying * NormalCdf(d1) - strike * NormalCdf(d2);
  // Put-call parity at zero rates: put = call − S + K.
  return put ? call - kUnderlying + strike : call;
}

// The underlying comes first. After it the options follow by expiration, then by strike, with the
// call before the put at each strike.
SpreadfinderCandidateList MakeChain() {
  SpreadfinderCandidateList list;
  tagSPREADFINDERCANDIDATE underlying;
  underlying.symbol.Assign(u"XYZ");
  underlying.isStock = 1;
  underlying.strike = underlying.last = kUnderlying;
  underlying.bid = kUnderlying - 0.01;
  underlying.ask = kUnderlying + 0.01;
  underlying.expiryKey = 30;
  list.push_back(underlying);
  for (int e = 0; e < kExpirations; ++e) {
    const int days = 30 * (e + 1);
    for (int s = 0; s < kStrikes; ++s) {
      // Strikes run from 80 to 119, so the chain spans 20% below to 19% above the underlying.
      const double strike = 80.0 + s;
      for (bool put : {false, true}) {
        const double value = OptionValue(put, strike, days / 365.0);
        tagSPREADFINDERCANDIDATE c;
        // For example, days 30, a call, strike 80 gives the symbol "XYZ 30C80".
        c.symbol.Assign(plat::U16("XYZ " + std::to_string(days) + (put ? "P" : "C") + std::to_string(static_cast<int>(strike))));
        c.isPut = put;
        c.strike = strike;
        c.last = value;
        // The bid is 2% under the value less a cent, floored at zero for options worth almost
        // nothing. The ask is 2% over the value plus a cent, so bid < ask holds for every option.
        c.bid = std::max(0.0, value * 0.98 - 0.01);
        c.ask = value * 1.02 + 0.01;
        c.expiryKey = days;
        // A fixed base time plus the days to expiry in seconds, so each month's expiration is 30
        // days after the one before.
        c.expiration = 1800000000 + days * 86400;
        list.push_back(c);
      }
    }
  }
  return list;
}

// Walks the keeper's cursor until NextStrategy returns null. The names come back in the keeper's
// own order.
std::vector<std::u16string> WholeCatalogue(const CPositionIDKeeper& keeper) {
  std::vector<std::u16string> names;
  int position = 0;
  while (const CHashedString* name = keeper.NextStrategy(&position, true)) names.emplace_back(name->View());
  return names;
}

// Handles every message at once on the worker's thread and notes the times that matter.
class TimingWindow : public ISpreadfinderWindow {
 public:
  void Queue(CSpreadfinderDelivery delivery) override {
    // The delivery runs at once on the calling thread. Only result messages count; every other
    // message is ignored.
    delivery.Run([this](plat::UINT message, plat::WPARAM wParam, plat::LPARAM) {
      if (message != WM_SPREADFINDER_RESULT) return plat::LRESULT{0};
      std::lock_guard lock(m_mutex);
      // A wParam at or past the end marker ends the search and is not counted as a result. Any
      // smaller wParam is one combination.
      if (wParam >= kSpreadfinderEndMarker) {
        m_end = Clock::now();
        m_ended = true;
        m_changed.notify_all();
      } else if (m_results++ == 0) {
        m_first = Clock::now();
        m_changed.notify_all();
      }
      return plat::LRESULT{0};
    });
  }
  void WaitForEnd() {
    std::unique_lock lock(m_mutex);
    // The predicate wait also returns at once when the end came before the wait began.
    m_changed.wait(lock, [this] { return m_ended; });
  }
  void WaitForFirst() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_results > 0; });
  }
  // These readers take no lock and are read after WaitForEnd has returned.
  std::size_t Results() const { return m_results; }
  Clock::time_point First() const { return m_first; }
  Clock::time_point End() const { return m_end; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_results = 0;
  bool m_ended = false;
  Clock::time_point m_first, m_end;
};

// Turns a clock duration into fractional milliseconds.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_WholeCatalogueSearch(benchmark::State& state) {
  CPositionIDKeeper keeper(StrategyCatalogueText());
  const auto chain = MakeChain();
  const auto names = WholeCatalogue(keeper);
  double firstMs = 0, totalMs = 0, results = 0;
  for (auto _ : state) {
    // A fresh window for each iteration, so the count, the flags and the times start from zero.
    auto window = std::make_shared<TimingWindow>();
    const auto start = Clock::now();
    keeper.SubmitRequest(window, 1, chain, names, kCapital);
    window->WaitForEnd();
    // Manual timing wants seconds, so the milliseconds are divided by 1000. The timed span runs
    // from submit to the end marker.
    state.SetIterationTime(Ms(window->End() - start) / 1000.0);
    firstMs += Ms(window->First() - start);
    totalMs += Ms(window->End() - start);
    results += static_cast<double>(window->Results());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["strategies"] = static_cast<double>(names.size());
  state.counters["candidates"] = static_cast<double>(chain.size());
  state.counters["first_result_ms"] = firstMs / n;
  state.counters["total_ms"] = totalMs / n;
  state.counters["combinations"] = results / n;
  // Combinations per second over the summed time of all iterations, not an average of
  // per-iteration rates.
  state.counters["combinations_per_s"] = results / (totalMs / 1000.0);
}
// Three iterations, because each one searches the whole catalogue.
BENCHMARK(BM_WholeCatalogueSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Cancels a search of the heaviest strategies once it is under way and measures how long the worker
// takes to leave it.
void BM_CancelUntilIdle(benchmark::State& state) {
  CPositionIDKeeper keeper(StrategyCatalogueText());
  const auto chain = MakeChain();
  const std::vector<std::u16string> heavy = {u"Call Long", u"Condor Long Call", u"Condor Short Put", u"Box Spread",
                                             u"Iron Butterfly Long", u"Jelly Roll"};
  double worstMs = 0, totalMs = 0;
  for (auto _ : state) {
    auto window = std::make_shared<TimingWindow>();
    keeper.SubmitRequest(window, 1, chain, heavy, kCapital);
    // Waiting for the first result makes sure the worker is inside the search before the cancel.
    window->WaitForFirst();
    // The 5 ms pause lets the worker go deeper, so the cancel lands mid-search.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto cancelled = Clock::now();
    keeper.CancelRequest(window.get());
    while (keeper.IsBusy()) std::this_thread::yield();
    const double ms = Ms(Clock::now() - cancelled);
    // The timed span runs from the cancel to idle, not from the submit.
    state.SetIterationTime(ms / 1000.0);
    worstMs = std::max(worstMs, ms);
    totalMs += ms;
  }
  state.counters["cancel_to_idle_ms"] = totalMs / static_cast<double>(state.iterations());
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_CancelUntilIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// Supplies main, which runs both benchmarks.
BENCHMARK_MAIN();
