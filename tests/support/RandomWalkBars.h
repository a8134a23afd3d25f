#pragma once
// Price history for benchmarks: daily bars of a deterministic random walk, the same on every run.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "marketdata/contract/VendorRecords.h"

// nBars daily bars from 1990-01-01 on, oldest first, starting near 100 and never closing below 5.
inline std::vector<tagBAR> RandomWalkBars(int nBars) {
  std::vector<tagBAR> bars;
  std::uint64_t state = 88172645463325252ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state % 1000000) / 1000000.0;
  };
  constexpr std::int32_t kFirstDay = 631152000;  // 1990-01-01 00:00 UTC
  double dLast = 100.0;
  for (int i = 0; i < nBars; ++i) {
    tagBAR bar;
    bar.tTime = kFirstDay + i * 86400;
    bar.dOpen = dLast + (next() - 0.5) * 0.5;
    bar.dClose = std::max(5.0, bar.dOpen + (next() - 0.49) * 2.0);
    bar.dHigh = std::max(bar.dOpen, bar.dClose) + next();
    bar.dLow = std::min(bar.dOpen, bar.dClose) - next();
    bar.nVolume = 1000 + static_cast<std::int32_t>(next() * 50000);
    bars.push_back(bar);
    dLast = bar.dClose;
  }
  return bars;
}
