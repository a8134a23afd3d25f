// Bar buckets and the bars that quotes build. Times are seconds since 1970-01-01 UTC, worked out
// from calendar dates: 2026-12-14 is a Monday, 2026-12-09 a Wednesday.

#include <gtest/gtest.h>

#include <stdexcept>

#include "SymbolFakes.h"
#include "engine/symbols/AssetSymbol.h"
#include "engine/symbols/PositionSymbol.h"
#include "engine/symbols/RawFields.h"

namespace {

// All constants are UTC; each time of day follows from kMon_0000, e.g. kMon_1000 = kMon_0000 +
// 36000 and kPrevMon_0000 = kMon_0000 − 7 × 86400.
constexpr std::int32_t kMon_0000 = 1797206400;   // 2026-12-14 00:00:00
constexpr std::int32_t kMon_1001 = 1797242460;   // 10:01:00
constexpr std::int32_t kMon_1004 = 1797242640;   // 10:04:00
constexpr std::int32_t kMon_100459 = 1797242699; // 10:04:59
constexpr std::int32_t kMon_1005 = 1797242700;   // 10:05:00
constexpr std::int32_t kMon_1000 = 1797242400;   // 10:00:00
constexpr std::int32_t kWed_2359 = 1796860740;   // 2026-12-09 23:59:00
constexpr std::int32_t kWed_0000 = 1796774400;   // 2026-12-09 00:00:00
constexpr std::int32_t kThu_0000 = 1796860800;   // 2026-12-10 00:00:00
constexpr std::int32_t kSun_2359 = 1797206340;   // 2026-12-13 23:59:00
constexpr std::int32_t kPrevMon_0000 = 1796601600;  // 2026-12-07 00:00:00
constexpr std::int32_t kDay = 86400;

// A resolution and interval, a quote time, and the bucket start BarBucketStart should return for
// that time.
struct BucketCase {
  const char* what;
  int resolution;
  int interval;
  std::int32_t time;
  std::int32_t start;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const BucketCase& c, std::ostream* os) { *os << c.what; }


class BucketTable : public ::testing::TestWithParam<BucketCase> {};

// Each case builds its own symbol in a fresh FakeInstance, so the resolution and interval under
// test are the symbol's own.
TEST_P(BucketTable, StartOfTheBucket) {
  const BucketCase& c = GetParam();
  FakeInstance instance;
  CAssetSymbol symbol(u"IBM", c.resolution, c.interval, &instance.assets, 0, 1.0);
  EXPECT_EQ(BarBucketStart(symbol, c.time), c.start) << c.what;
}

// Minute buckets are multiples of the interval: 10:04:59 with interval 5 falls in the 10:00
// bucket, and 10:05:00 opens the next one. Weekly buckets start on Monday at 00:00, so 1970-01-01,
// a Thursday, maps to three days earlier. Resolution 0 and time −1 come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, BucketTable,
    ::testing::Values(BucketCase{"5 minutes, last second of a bucket", RES_MINUTE, 5, kMon_100459, kMon_1000},
                      BucketCase{"5 minutes, first second of the next", RES_MINUTE, 5, kMon_1005, kMon_1005},
                      BucketCase{"1 minute", RES_MINUTE, 1, kMon_100459, kMon_1004},
                      BucketCase{"60 minutes", RES_MINUTE, 60, kMon_100459, kMon_1000},
                      BucketCase{"daily, Monday morning", RES_DAILY, 0, kMon_100459, kMon_0000},
                      BucketCase{"daily, Wednesday night", RES_DAILY, 0, kWed_2359, kWed_0000},
                      BucketCase{"weekly, Wednesday night", RES_WEEKLY, 0, kWed_2359, kPrevMon_0000},
                      BucketCase{"weekly, Thursday midnight", RES_WEEKLY, 0, kThu_0000, kPrevMon_0000},
                      BucketCase{"weekly, Sunday night", RES_WEEKLY, 0, kSun_2359, kPrevMon_0000},
                      BucketCase{"weekly, Monday midnight", RES_WEEKLY, 0, kMon_0000, kMon_0000},
                      BucketCase{"weekly, 1970-01-01 (a Thursday)", RES_WEEKLY, 0, 0, -3 * kDay},
                      BucketCase{"no bar resolution", 0, 0, kMon_100459, kMon_100459},
                      BucketCase{"no time", RES_DAILY, 0, -1, -1}));

// The constructor throws std::invalid_argument for minute bars with an interval of 0 or below,
// while daily bars accept 0. A position symbol takes no resolution arguments at all.
TEST(BarInterval, MinuteBarsRefuseAnIntervalBelowOne) {
  FakeInstance instance;
  EXPECT_THROW(CAssetSymbol(u"IBM", RES_MINUTE, 0, &instance.assets, 0, 1.0), std::invalid_argument);
  EXPECT_THROW(CAssetSymbol(u"IBM", RES_MINUTE, -5, &instance.assets, 0, 1.0), std::invalid_argument);
  EXPECT_FALSE(IsValidBarInterval(RES_MINUTE, 0));
  EXPECT_TRUE(IsValidBarInterval(RES_MINUTE, 1));
  EXPECT_TRUE(IsValidBarInterval(RES_DAILY, 0));
  EXPECT_NO_THROW(CPositionSymbol(u"Pos1", &instance.positions, 0));
}

// A symbol in an instance that propagates on a timer, so quotes only collect their changes.
class QuoteBars : public ::testing::Test {
 protected:
  // With a refresh interval, UpdateData only collects changes until PropagateChanges, so these
  // tests look at the bars alone.
  QuoteBars() { instance.refreshInterval = 15; }

  // Each call adds another IBM asset to the instance's asset group with the given resolution and
  // interval.
  CAssetSymbol& Asset(int resolution, int interval) {
    return instance.assets.Add<CAssetSymbol>(u"IBM", resolution, interval, &instance.assets, 0, 1.0);
  }
  // Builds a timed quote with the given last price and feeds it through UpdateData, the same entry
  // point a data update uses.
  static void Quote(CSymbol& symbol, std::int32_t time, double last) {
    tagsFundamentalData quote = QuoteAt(time);
    symbol.UpdateData(WithLast(quote, last));
  }

  FakeInstance instance;
};

// Bars are kept newest first: after the 10:05 quote, index 0 is the new bucket closing at 13.0 and
// index 1 the 10:00 bucket closing at 12.0. The last bar time is the new bucket's start.
TEST_F(QuoteBars, FiveMinuteBarsSplitAtTheBucketBoundary) {
  CAssetSymbol& symbol = Asset(RES_MINUTE, 5);
  Quote(symbol, kMon_1001, 10.0);
  Quote(symbol, kMon_1004, 11.0);
  ASSERT_EQ(symbol.GetBars().size(), 1u);
  Quote(symbol, kMon_100459, 12.0);
  Quote(symbol, kMon_1005, 13.0);
  ASSERT_EQ(symbol.GetBars().size(), 2u);
  EXPECT_EQ(symbol.GetBars()[0].dClose, 13.0);
  EXPECT_EQ(symbol.GetBars()[1].dClose, 12.0);
  EXPECT_EQ(symbol.GetLastBarTime(), kMon_1005);
  EXPECT_EQ(symbol.GetPendingNewBars(), -1) << "no propagation yet since construction";
}

// Wednesday 23:59 and Thursday 00:00 share the week that starts on the previous Monday, while
// Sunday 23:59 and Monday 00:00 do not.
TEST_F(QuoteBars, WeeksStartOnMonday) {
  CAssetSymbol& symbol = Asset(RES_WEEKLY, 0);
  Quote(symbol, kWed_2359, 10.0);
  Quote(symbol, kThu_0000, 11.0);
  EXPECT_EQ(symbol.GetBars().size(), 1u) << "Wednesday and Thursday lie in one week";
  Quote(symbol, kSun_2359, 12.0);
  Quote(symbol, kMon_0000, 13.0);
  EXPECT_EQ(symbol.GetBars().size(), 2u) << "Sunday and Monday lie in different weeks";
  EXPECT_EQ(symbol.GetLastBarTime(), kMon_0000);
}

// The history is given newest first. The Wednesday quote lies in the kPrevMon_0000 week, so it
// updates that bar's close to 11.5 and keeps its open of 10 instead of adding a bar.
TEST_F(QuoteBars, LiveWeeklyBarsMergeIntoTheSourcesWeeklyHistory) {
  CAssetSymbol& symbol = Asset(RES_WEEKLY, 0);
  const tagBAR history[] = {{kPrevMon_0000, 10, 12, 9, 11, 100}, {kPrevMon_0000 - 7 * kDay, 9, 10, 8, 10, 90}};
  symbol.MergeBars(history, 2);
  Quote(symbol, kWed_2359, 11.5);
  ASSERT_EQ(symbol.GetBars().size(), 2u) << "the quote belongs to the newest history week";
  EXPECT_EQ(symbol.GetBars()[0].dClose, 11.5);
  EXPECT_EQ(symbol.GetBars()[0].dOpen, 10.0);
}

// A quote carrying only a last price gives a bar whose open, high, low and close all equal that
// price.
TEST_F(QuoteBars, ANewBarWithoutOpenHighLowStartsAtTheLastPrice) {
  CAssetSymbol& symbol = Asset(RES_DAILY, 0);
  Quote(symbol, kWed_2359, 50.0);
  ASSERT_EQ(symbol.GetBars().size(), 1u);
  const tagBAR& first = symbol.GetBars()[0];
  EXPECT_EQ(first.dOpen, 50.0);
  EXPECT_EQ(first.dHigh, 50.0);
  EXPECT_EQ(first.dLow, 50.0);
  EXPECT_EQ(first.dClose, 50.0);

  // A next-day quote with only a volume: the bar opens where the previous one closed.
  tagsFundamentalData volumeOnly = QuoteAt(kThu_0000 + 3600);
  volumeOnly.nVolume = 700;
  volumeOnly.dwMask |= FD_VOLUME;
  symbol.UpdateData(volumeOnly);
  ASSERT_EQ(symbol.GetBars().size(), 2u);
  // GetBars()[0] is always the newest bar, so after each new day index 0 names the freshly opened
  // bar.
  const tagBAR& second = symbol.GetBars()[0];
  EXPECT_EQ(second.dOpen, 50.0);
  EXPECT_EQ(second.dHigh, 50.0);
  EXPECT_EQ(second.dLow, 50.0);
  EXPECT_EQ(second.dClose, 50.0);
  EXPECT_EQ(second.nVolume, 700);

  // Prices the quote carries win over the seed.
  tagsFundamentalData full = QuoteAt(kThu_0000 + 2 * kDay);
  full.dOpen = 51.0;
  full.dHigh = 53.0;
  full.dLow = 49.5;
  full.dwMask |= FD_OPEN | FD_HIGH | FD_LOW;
  symbol.UpdateData(WithLast(full, 52.0));
  const tagBAR& third = symbol.GetBars()[0];
  EXPECT_EQ(third.dOpen, 51.0);
  EXPECT_EQ(third.dHigh, 53.0);
  EXPECT_EQ(third.dLow, 49.5);
  EXPECT_EQ(third.dClose, 52.0);
}

// The 10:04:59 quote belongs to a bucket older than the newest bar. It is dropped without touching
// that bar, the last bar time or the changed-field mask.
TEST_F(QuoteBars, ALateQuoteDoesNotPutAnOlderBarInFront) {
  CAssetSymbol& symbol = Asset(RES_MINUTE, 5);
  Quote(symbol, kMon_1005, 13.0);
  const std::uint32_t dwBefore = symbol.GetChangedRawMask();
  Quote(symbol, kMon_100459, 12.0);
  ASSERT_EQ(symbol.GetBars().size(), 1u);
  EXPECT_EQ(symbol.GetBars()[0].tTime, kMon_1005);
  EXPECT_EQ(symbol.GetBars()[0].dClose, 13.0);
  EXPECT_EQ(symbol.GetLastBarTime(), kMon_1005);
  EXPECT_EQ(symbol.GetChangedRawMask(), dwBefore);
}

// A default quote has no time, so the first bar gets time −1 and neither RAW_LAST_BAR_TIME nor
// RAW_TRADE_DATE can be read. The next timed quote adopts that bar instead of opening a second
// one, setting the bucket start to Monday 00:00 and the trade date to the quote's own time.
TEST_F(QuoteBars, AFirstBarWithoutTimeTakesTheFirstTimeThatArrives) {
  CAssetSymbol& symbol = Asset(RES_DAILY, 0);
  tagsFundamentalData noTime;
  symbol.UpdateData(WithLast(noTime, 20.0));
  ASSERT_EQ(symbol.GetBars().size(), 1u);
  EXPECT_EQ(symbol.GetBars()[0].tTime, -1);
  std::int32_t n = 0;
  EXPECT_FALSE(symbol.GetRawById(RAW_LAST_BAR_TIME, &n, nullptr));
  EXPECT_FALSE(symbol.GetRawById(RAW_TRADE_DATE, &n, nullptr));

  Quote(symbol, kMon_100459, 21.0);
  ASSERT_EQ(symbol.GetBars().size(), 1u);
  EXPECT_EQ(symbol.GetBars()[0].tTime, kMon_100459);
  ASSERT_TRUE(symbol.GetRawById(RAW_LAST_BAR_TIME, &n, nullptr));
  EXPECT_EQ(n, kMon_0000);
  ASSERT_TRUE(symbol.GetRawById(RAW_TRADE_DATE, &n, nullptr));
  EXPECT_EQ(n, kMon_100459);
}

// A position symbol has no bar resolution, so quotes days apart still update a single bar, whose
// close follows the latest price.
TEST_F(QuoteBars, SymbolsWithoutBarResolutionKeepOneBar) {
  CPositionSymbol& position = instance.positions.Add<CPositionSymbol>(u"Pos1", &instance.positions, 0);
  Quote(position, kWed_2359, 1.0);
  Quote(position, kMon_0000, 2.0);
  EXPECT_EQ(position.GetBars().size(), 1u);
  EXPECT_EQ(position.GetBars()[0].dClose, 2.0);
}

}  // namespace
