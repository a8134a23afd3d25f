// The position columns of a grid of 50 positions, each of 4 option legs built from 20 trades: the
// cost of one quote of an option (only the positions that hold it are calculated again) and of one
// quote of the underlying (every position is).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/engine/figures/support/PositionFiguresFixture.h"

namespace {

constexpr int kOptions = 20;
constexpr int kPositions = 50;
constexpr int kLegsPerPosition = 4;
constexpr int kTradesPerPosition = 20;

std::u16string OptionName(int nIndex) {
  const int nStrike = 40 + 2 * (nIndex / 2);
  return u"XYZ " + std::u16string(nIndex % 2 == 0 ? u"C" : u"P") + std::u16string(1, u'0' + nStrike / 10) +
         std::u16string(1, u'0' + nStrike % 10);
}

struct CGrid {
  CFiguresEngine engine;
  std::vector<std::u16string> positions;

  CGrid() {
    engine.AddAsset(u"XYZ");
    engine.Quote(u"XYZ", 50.0, 49.9, 50.1);
    for (int i = 0; i < kOptions; ++i) {
      const std::u16string strName = OptionName(i);
      engine.AddOption(strName.c_str(), i % 2, 40.0 + 2 * (i / 2));
      engine.SetFigures(strName.c_str(), {0.5, 0.04, -0.02, 0.1, 2.0, 30 + i});
      engine.Quote(strName.c_str(), 2.0, 1.9, 2.1);
    }
    for (int p = 0; p < kPositions; ++p) {
      std::vector<tagTRADE> vTrades;
      for (int t = 0; t < kTradesPerPosition; ++t) {
        const std::u16string strLeg = OptionName((p + t % kLegsPerPosition * 3) % kOptions);
        const double dPrice = 1.0 + 0.05 * t;
        vTrades.push_back(t % 3 == 2 ? Sell(strLeg.c_str(), 1, dPrice) : Buy(strLeg.c_str(), 2, dPrice));
      }
      positions.push_back(u"Pos" + std::u16string(1, u'A' + p / 26) + std::u16string(1, u'a' + p % 26));
      engine.AddPosition(positions.back().c_str(), vTrades);
    }
    Recalculate();
  }

  // How many positions a quote of the symbol leaves to calculate again.
  int PendingAfterQuote(const char16_t* pszSymbol, double dLast) {
    engine.Quote(pszSymbol, dLast, dLast - 0.1, dLast + 0.1);
    int nPending = 0;
    for (const std::u16string& strPosition : positions) {
      if (engine.Flags(engine.Positions(), strPosition.c_str(), u"Gross Out Actual") & RECORD_FLAG_PENDING) ++nPending;
    }
    Recalculate();
    return nPending;
  }

  void Recalculate() {
    for (const std::u16string& strPosition : positions) engine.Positions().CalculateSymbol(strPosition.c_str());
  }
};

void BM_OptionQuoteThenAllFigures(benchmark::State& state) {
  CGrid grid;
  state.counters["positions recalculated"] = grid.PendingAfterQuote(u"XYZ C40", 2.1);
  double dLast = 2.0;
  for (auto _ : state) {
    dLast = dLast == 2.0 ? 2.05 : 2.0;
    grid.engine.Quote(u"XYZ C40", dLast, dLast - 0.1, dLast + 0.1);
    grid.Recalculate();
  }
}
BENCHMARK(BM_OptionQuoteThenAllFigures)->Unit(benchmark::kMicrosecond);

void BM_UnderlyingQuoteThenAllFigures(benchmark::State& state) {
  CGrid grid;
  state.counters["positions recalculated"] = grid.PendingAfterQuote(u"XYZ", 50.2);
  double dLast = 50.0;
  for (auto _ : state) {
    dLast = dLast == 50.0 ? 50.5 : 50.0;
    grid.engine.Quote(u"XYZ", dLast, dLast - 0.1, dLast + 0.1);
    grid.Recalculate();
  }
}
BENCHMARK(BM_UnderlyingQuoteThenAllFigures)->Unit(benchmark::kMicrosecond);

// The walk over the grid when no quote arrived: nothing is stale.
void BM_RecalculateWithoutQuote(benchmark::State& state) {
  CGrid grid;
  for (auto _ : state) grid.Recalculate();
}
BENCHMARK(BM_RecalculateWithoutQuote)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
