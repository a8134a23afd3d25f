// On-balance volume keeps its sum from call to call. These tests hold it against a balance counted
// here bar by bar over the window as the column holds it: through trims of the window, quotes that
// rewrite the newest bar, a change of the bars needed, and the switch of the integer sum to a real
// one when it leaves the 32-bit range.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tests/engine/indicators/BarFeeder.h"

namespace {

CCalcValue Obv(const CCalcContext* c) { return OBV(c)->Current(); }

// The balance at `bar` (an index into `bars`) over a window of `held` bars of which the first
// `maxBarsBack` are not computable: 0 at the first computable bar, then each bar's volume with the
// sign of its close's move. It stays an integer while every partial sum fits 32 bits.
struct Balance {
  double value = 0.0;
  bool integer = true;
};

Balance ExpectedBalance(const std::vector<TestBar>& bars, int bar, int held, int maxBarsBack) {
  Balance balance;
  const int currentBar = held - maxBarsBack;
  if (currentBar <= 1) return balance;
  std::int64_t sum = 0;
  for (int j = bar - (currentBar - 1) + 1; j <= bar; ++j) {
    if (bars[j].close > bars[j - 1].close) sum += bars[j].volume;
    if (bars[j].close < bars[j - 1].close) sum -= bars[j].volume;
    if (sum > std::numeric_limits<int>::max() || sum < std::numeric_limits<int>::min()) balance.integer = false;
  }
  balance.value = static_cast<double>(sum);
  return balance;
}

// A walk whose closes rise, fall and stay put, with volumes that vary from bar to bar.
std::vector<TestBar> WalkBars(int count, int volumeScale) {
  std::vector<TestBar> bars;
  double close = 100.0;
  for (int i = 0; i < count; ++i) {
    const int move = (i * 7 + i / 3) % 5;  // 0..4: two falls, one unchanged, two rises
    close += move == 2 ? 0.0 : (move < 2 ? -0.5 : 0.5);
    bars.push_back(TestBar{close, close + 1.0, close - 1.0, close, volumeScale * (1 + (i * 13) % 17)});
  }
  return bars;
}

void ExpectBalance(const std::optional<CCalcValue>& value, const Balance& expected, int bar) {
  ASSERT_TRUE(value.has_value()) << "bar " << bar;
  EXPECT_EQ(value->IsInteger(), expected.integer) << "bar " << bar;
  EXPECT_EQ(value->AsDouble(), expected.value) << "bar " << bar;
}

// Two trims of the window (at 12,501 and 15,002 bars), with every 9th bar first fed with a
// provisional close and volume and then rewritten in place with its final values.
TEST(OnBalanceVolume, FollowsTheWindowAcrossTrimsAndRewrittenBars) {
  constexpr int kMaxBarsBack = 12;
  const std::vector<TestBar> bars = WalkBars(15100, 10);
  CBarFeeder feeder{CCalcValue(kMaxBarsBack)};
  int trims = 0;
  for (int i = 0; i < static_cast<int>(bars.size()); ++i) {
    if (i % 9 == 4) {
      TestBar provisional = bars[i];
      provisional.close = bars[i - 1].close + (i % 2 == 0 ? 1.0 : -1.0);
      provisional.volume = 999;
      feeder.Append(provisional);
      feeder.Compute(Obv);
      feeder.Overwrite(bars[i]);
    } else {
      feeder.Append(bars[i]);
    }
    const int held = feeder.Context().m_iBarCount;
    if (held == 10000 && i > 10000) ++trims;
    const auto value = feeder.Compute(Obv);
    if (held <= kMaxBarsBack) continue;
    ExpectBalance(value, ExpectedBalance(bars, i, held, kMaxBarsBack), i);
    if (HasFailure()) return;
  }
  EXPECT_EQ(trims, 2);
}

// After many bars the newest bar is recomputed in place again and again; after a trim that the
// caller makes itself (no new bar), the sum starts again from the new first computable bar; and a
// larger maxBarsBack moves the first computable bar too.
TEST(OnBalanceVolume, StartsAgainWhenTheFirstComputableBarMoves) {
  std::vector<TestBar> bars = WalkBars(400, 1);
  CBarFeeder feeder{CCalcValue(5)};
  for (int i = 0; i < 400; ++i) {
    feeder.Append(bars[i]);
    feeder.Compute(Obv);
  }
  for (double close : {120.0, 80.0, bars[398].close, 99.5}) {
    bars[399].close = close;
    bars[399].volume += 3;
    feeder.Overwrite(bars[399]);
    ExpectBalance(feeder.Compute(Obv), ExpectedBalance(bars, 399, 400, 5), 399);
  }
  feeder.Store().Trim(150);
  feeder.Context().m_iBarCount = 150;
  ExpectBalance(feeder.Compute(Obv), ExpectedBalance(bars, 399, 150, 5), 399);
  feeder.Context().m_cvMaxBarsBack = CCalcValue(40);
  ExpectBalance(feeder.Compute(Obv), ExpectedBalance(bars, 399, 150, 40), 399);
  bars.push_back(TestBar{101, 102, 100, 101, 77});
  feeder.Append(bars.back());
  ExpectBalance(feeder.Compute(Obv), ExpectedBalance(bars, 400, 151, 40), 400);
}

// Volumes near 2^28 take the sum past 32 bits after a few rises; from there it is a real, also
// when it later falls back into the int range, and a rewritten newest bar that brings it back
// below the limit makes it an integer again.
TEST(OnBalanceVolume, TurnsRealWhereTheSumLeavesThe32BitRange) {
  std::vector<TestBar> bars;
  for (int i = 0; i < 40; ++i) {
    const double close = i < 20 ? 10.0 + i : 30.0 - (i - 20);
    bars.push_back(TestBar{close, close + 1, close - 1, close, 250000000 + i});
  }
  CBarFeeder feeder{CCalcValue(2)};
  for (int i = 0; i < 40; ++i) {
    feeder.Append(bars[i]);
    const auto value = feeder.Compute(Obv);
    if (i < 2) continue;
    ExpectBalance(value, ExpectedBalance(bars, i, i + 1, 2), i);
  }
  // The ninth rise, at bar 11, takes the sum past the limit; rewritten as a fall, the sum stays an
  // integer.
  CBarFeeder rewritten{CCalcValue(2)};
  for (int i = 0; i <= 11; ++i) {
    rewritten.Append(bars[i]);
    rewritten.Compute(Obv);
  }
  ExpectBalance(rewritten.Compute(Obv), ExpectedBalance(bars, 11, 12, 2), 11);
  EXPECT_FALSE(rewritten.Compute(Obv)->IsInteger());
  bars[11].close = 5.0;
  rewritten.Overwrite(bars[11]);
  ExpectBalance(rewritten.Compute(Obv), ExpectedBalance(bars, 11, 12, 2), 11);
  EXPECT_TRUE(rewritten.Compute(Obv)->IsInteger());
}

TEST(SeriesStore, CountsTheBarsAdvancedAndDropsMemosWhenTheWindowMoves) {
  struct Counter : CCallMemo {
    int value = 0;
  };
  CSeriesStore store;
  store.AdvanceBar();
  store.AdvanceBar();
  EXPECT_EQ(store.BarsAdvanced(), 2);
  store.Memo<Counter>(7).value = 3;
  EXPECT_EQ(store.Memo<Counter>(7).value, 3);
  EXPECT_EQ(store.Memo<Counter>(8).value, 0);
  store.Trim(1);
  EXPECT_EQ(store.Memo<Counter>(7).value, 0);
  EXPECT_EQ(store.BarsAdvanced(), 2);
  store.Memo<Counter>(7).value = 3;
  store.Clear();
  EXPECT_EQ(store.Memo<Counter>(7).value, 0);
  EXPECT_EQ(store.BarsAdvanced(), 0);
}

}  // namespace
