// History bars without any connection: the windows a request asks and steps back through, per
// resolution; how the bars of successive answers are collected; and the two bar message layouts,
// read from bytes laid out by hand.

#include <gtest/gtest.h>

#include <optional>

#include "marketdata/adapter/BarMessages.h"
#include "marketdata/adapter/BarWindows.h"

using namespace korvane;

namespace {

// Seconds per day.
constexpr std::int64_t kDay = 86400;
// 2025-12-15 10:00:00 UTC; its midnight is 1765756800.
constexpr std::int64_t kNow = 1765792800;
// kNow minus kMidnight is 36000 s, ten hours, so intraday windows start at kMidnight rather than
// at kNow.
constexpr std::int32_t kMidnight = 1765756800;

// Narrows to the 32-bit times used by tagBAR and the windows.
std::int32_t T(std::int64_t t) { return static_cast<std::int32_t>(t); }

// The bars differ only in time, so collected bars can be checked by their times alone.
std::vector<tagBAR> BarsAt(std::initializer_list<std::int32_t> times) {
  std::vector<tagBAR> bars;
  for (std::int32_t t : times) bars.push_back(tagBAR{t, 1.0, 2.0, 0.5, 1.5, 100});
  return bars;
}

std::vector<std::int32_t> TimesOf(const std::vector<tagBAR>& bars) {
  std::vector<std::int32_t> times;
  for (const auto& bar : bars) times.push_back(bar.tTime);
  return times;
}

}  // namespace

// Each case gives a request, its expected first window, and the results of successive StepBack
// calls on that same request. For 60 daily bars: the first window reaches 120 days back, and each
// step moves another 120 days. For 1000 daily bars: the second window reaches 4000 days back, past
// 3650, so the next step yields nullopt. For a five-day range: the last three days, then from
// tFrom up to kNow minus 3 days, then nothing.
TEST(BarWindows, FirstWindowAndStepsBackPerResolution) {
  const std::int32_t tFrom = T(kNow - 5 * kDay);
  const struct {
    const char* what;
    std::optional<tagBARREQUEST> request;
    tagBARWINDOW first;
    std::vector<std::optional<tagBARWINDOW>> steps;
  } cases[] = {
      {"60 daily bars: two days per bar",
       MakeCountRequest(u"IBM", RES_DAILY, 0, 60, kNow),
       {T(kNow - 120 * kDay), T(kNow)},
       {tagBARWINDOW{T(kNow - 240 * kDay), T(kNow - 120 * kDay)}, tagBARWINDOW{T(kNow - 360 * kDay), T(kNow - 240 * kDay)}}},
      {"10 weekly bars: fourteen days per bar",
       MakeCountRequest(u"IBM", RES_WEEKLY, 0, 10, kNow),
       {T(kNow - 140 * kDay), T(kNow)},
       {tagBARWINDOW{T(kNow - 280 * kDay), T(kNow - 140 * kDay)}}},
      {"1000 daily bars: no window once 3650 days are covered",
       MakeCountRequest(u"IBM", RES_DAILY, 0, 1000, kNow),
       {T(kNow - 2000 * kDay), T(kNow)},
       {tagBARWINDOW{T(kNow - 4000 * kDay), T(kNow - 2000 * kDay)}, std::nullopt}},
      {"intraday count: today, then one day at a time",
       MakeCountRequest(u"IBM", RES_MINUTE, 5, 100, kNow),
       {kMidnight, T(kMidnight + kDay)},
       {tagBARWINDOW{T(kMidnight - kDay), kMidnight}, tagBARWINDOW{T(kMidnight - 2 * kDay), T(kMidnight - kDay)}}},
      {"intraday range of five days: the last three, then the rest up to the start, without overlap",
       MakeRangeRequest(u"IBM", RES_MINUTE, 1, tFrom, T(kNow)),
       {T(kNow - 3 * kDay), T(kNow)},
       {tagBARWINDOW{tFrom, T(kNow - 3 * kDay)}, std::nullopt}},
      {"intraday range of two days: one window",
       MakeRangeRequest(u"IBM", RES_MINUTE, 1, T(kNow - 2 * kDay), T(kNow)),
       {T(kNow - 2 * kDay), T(kNow)},
       {std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.request.has_value());
    // A copy, because StepBack changes the request it is given.
    tagBARREQUEST request = *c.request;
    EXPECT_EQ(FirstWindow(request), c.first);
    for (const auto& step : c.steps) EXPECT_EQ(StepBack(request), step);
  }
}

TEST(BarWindows, IntradayCountGoesBackSixtyDaysAtMost) {
  tagBARREQUEST request = *MakeCountRequest(u"IBM", RES_MINUTE, 1, 100000, kNow);
  int nSteps = 0;
  while (StepBack(request)) ++nSteps;
  // 59 successful steps plus the first day make 60 days, so the window start ends at kMidnight
  // minus 59 days.
  EXPECT_EQ(nSteps, 59);  // the first window's day and 59 more
  EXPECT_EQ(request.tWindowStart, kMidnight - 59 * kDay);
}

TEST(BarWindows, RequestsThatAskNothing) {
  // The first three calls make no request. With an interval of 0 passed, weekly gets nInterval 1
  // and daily gets 0.
  EXPECT_FALSE(MakeCountRequest(u"IBM", static_cast<enumResolution>(5), 0, 60, kNow));
  EXPECT_FALSE(MakeCountRequest(u"IBM", RES_DAILY, 0, 0, kNow));
  EXPECT_FALSE(MakeRangeRequest(u"IBM", static_cast<enumResolution>(1), 0, 0, T(kNow)));
  EXPECT_EQ(MakeCountRequest(u"IBM", RES_WEEKLY, 0, 5, kNow)->nInterval, 1);
  EXPECT_EQ(MakeCountRequest(u"IBM", RES_DAILY, 0, 5, kNow)->nInterval, 0);
  tagBARREQUEST daily = *MakeRangeRequest(u"IBM", RES_DAILY, 0, T(kNow - 30 * kDay), T(kNow));
  EXPECT_EQ(FirstWindow(daily), (tagBARWINDOW{T(kNow - 30 * kDay), T(kNow)}));
  EXPECT_FALSE(StepBack(daily)) << "a daily range asks its one window";
}

TEST(BarWindows, BarsAreCollectedNewestFirstAndNeverTwice) {
  tagBARREQUEST count = *MakeCountRequest(u"IBM", RES_DAILY, 0, 4, kNow);
  // TakeBars returns how many bars it added. vBars stays newest first.
  EXPECT_EQ(TakeBars(count, BarsAt({30, 40, 50})), 3);
  EXPECT_FALSE(HasAllBars(count));
  // The older window repeats its newest bar (a server that counts the window's end in): only one
  // bar is missing, the newest one that is new.
  EXPECT_EQ(TakeBars(count, BarsAt({10, 20, 30})), 1);
  EXPECT_EQ(TimesOf(count.vBars), (std::vector<std::int32_t>{50, 40, 30, 20}));
  EXPECT_TRUE(HasAllBars(count));
  EXPECT_EQ(TakeBars(count, BarsAt({5})), 0) << "a complete request takes nothing";

  tagBARREQUEST range = *MakeRangeRequest(u"IBM", RES_MINUTE, 1, T(kNow - 5 * kDay), T(kNow));
  // A range request is not completed by count: the repeated 300 is dropped, and completion waits
  // until StepBack brings the window start to tFrom.
  TakeBars(range, BarsAt({300, 400}));
  TakeBars(range, BarsAt({100, 200, 300}));
  EXPECT_EQ(TimesOf(range.vBars), (std::vector<std::int32_t>{400, 300, 200, 100}));
  EXPECT_FALSE(HasAllBars(range));
  StepBack(range);
  EXPECT_TRUE(HasAllBars(range)) << "done once the window start reached the range start";
}

TEST(BarMessages, DailyLayout) {
  // Two bars, oldest first: time, high, low, open, close (floats), volume; key 0x00030007; complete.
  std::vector<unsigned char> data(100 + 2 * 24, 0);
  // data[12] holds the bar count, as the later edits to 3 and to -1 show.
  const unsigned char head[][2] = {{12, 0x02}, {72, 0x01}, {76, 0x07}, {78, 0x03}};
  for (const auto& [offset, value] : head) data[offset] = value;
  const unsigned char bars[2][24] = {
      {0x80, 0xac, 0x3c, 0x69, 0x00, 0xc0, 0x19, 0x43, 0x00, 0x40, 0x16, 0x43,
       0x00, 0x00, 0x17, 0x43, 0x00, 0x80, 0x18, 0x43, 0x94, 0x11, 0x00, 0x00},
      {0x00, 0xfe, 0x3d, 0x69, 0x00, 0x80, 0x18, 0x43, 0x00, 0x40, 0x16, 0x43,
       0x00, 0x80, 0x18, 0x43, 0x00, 0x00, 0x17, 0x43, 0xff, 0xff, 0xff, 0xff},
  };
  // Bars follow a 100-byte head at 24 bytes each.
  std::copy(&bars[0][0], &bars[0][0] + 48, data.begin() + 100);
  tagBARMESSAGE message;
  ASSERT_TRUE(ParseBarMessage(BAR_MESSAGE_DAILY, data.data(), data.size(), message));
  EXPECT_EQ(message.nBarRequest, 7);
  EXPECT_EQ(message.nVendorId, 3);
  EXPECT_TRUE(message.bWindowComplete);
  ASSERT_EQ(message.vBars.size(), 2u);
  EXPECT_EQ(message.vBars[0], (tagBAR{1765584000, 151.0, 153.75, 150.25, 152.5, 4500}));
  EXPECT_EQ(message.vBars[1], (tagBAR{1765670400, 152.5, 152.5, 150.25, 151.0, -1}));
  // The key puts the vendor in the high 16 bits and the request in the low 16: 3 and 7 give
  // 0x00030007.
  EXPECT_EQ(MakeBarKey(3, 7), 0x00030007);

  data[12] = 3;  // says three bars, holds two
  EXPECT_FALSE(ParseBarMessage(BAR_MESSAGE_DAILY, data.data(), data.size(), message));
  data[12] = 0xff, data[13] = 0xff, data[14] = 0xff, data[15] = 0xff;  // -1 bars
  EXPECT_FALSE(ParseBarMessage(BAR_MESSAGE_DAILY, data.data(), data.size(), message));
  // Also refused is a buffer of 99 bytes, shorter than the 100-byte head.
  EXPECT_FALSE(ParseBarMessage(BAR_MESSAGE_DAILY, data.data(), 99, message));
}

TEST(BarMessages, IntradayLayout) {
  // One bar at 328: time, 12 unread bytes, open, high, low, close (doubles), volume, 4 unread bytes.
  std::vector<unsigned char> data(328 + 56, 0);
  data[304] = 0x02;  // bar request 2
  data[306] = 0x05;  // vendor 5
  data[316] = 0x01;  // one bar; window not complete
  // Bytes the parser must skip are filled with 0xEE, so reading any of them would spoil the
  // expected values.
  std::fill(data.begin() + 320, data.begin() + 328, 0xEE);  // the pointer field
  const unsigned char bar[56] = {
      0x20, 0xdc, 0x3f, 0x69, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40,  // open 10.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x25, 0x40,  // high 10.5
      0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x23, 0x40,  // low 9.75
      0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x24, 0x40,  // close 10.25
      0x94, 0x11, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE,
  };
  // The single 56-byte bar follows a 328-byte head.
  std::copy(bar, bar + 56, data.begin() + 328);
  tagBARMESSAGE message;
  ASSERT_TRUE(ParseBarMessage(BAR_MESSAGE_INTRADAY, data.data(), data.size(), message));
  EXPECT_EQ(message.nBarRequest, 2);
  EXPECT_EQ(message.nVendorId, 5);
  EXPECT_FALSE(message.bWindowComplete);
  ASSERT_EQ(message.vBars.size(), 1u);
  EXPECT_EQ(message.vBars[0], (tagBAR{1765792800, 10.0, 10.5, 9.75, 10.25, 4500}));

  data[312] = 1;
  ASSERT_TRUE(ParseBarMessage(BAR_MESSAGE_INTRADAY, data.data(), data.size(), message));
  EXPECT_TRUE(message.bWindowComplete);
  // Setting data[312] marks the window complete. One byte short of the bar, or a message type that
  // is not a bar message, is refused.
  EXPECT_FALSE(ParseBarMessage(BAR_MESSAGE_INTRADAY, data.data(), data.size() - 1, message));
  EXPECT_FALSE(ParseBarMessage(4, data.data(), data.size(), message)) << "not a bar message";
}
