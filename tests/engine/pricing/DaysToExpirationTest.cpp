/*
 * Pins down two functions over times built from a fixed UTC midnight. DaysToExpiration counts
 * calendar days between the last bar's day and the expiration's day, whatever the time of day, and
 * gives zero for an earlier expiration. SessionDayAdjustment adds one day once the last bar
 * reaches two minutes before the session's end.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/pricing/DaysToExpiration.h"

namespace {

constexpr int kDay = 86400;
// 2025-01-15 00:00 UTC.
constexpr int kMidnight = 1736899200;

// Negative day values step back from kMidnight; the session cases use this to take their times
// from an earlier day.
constexpr int At(int day, int hour, int minute) {
  return kMidnight + day * kDay + hour * 3600 + minute * 60;
}

TEST(DaysToExpirationTest, CountsCalendarDaysBetweenTheTwoDays) {
  EXPECT_EQ(DaysToExpiration(At(30, 0, 0), At(0, 23, 59)), 30);
  EXPECT_EQ(DaysToExpiration(At(30, 21, 0), At(0, 9, 30)), 30);
  EXPECT_EQ(DaysToExpiration(At(0, 21, 0), At(0, 9, 30)), 0);
}

TEST(DaysToExpirationTest, AnExpirationBeforeTheLastBarsDayGivesZero) {
  EXPECT_EQ(DaysToExpiration(At(-1, 12, 0), At(0, 12, 0)), 0);
  EXPECT_EQ(DaysToExpiration(At(-40, 0, 0), At(0, 0, 0)), 0);
}

struct CSessionCase {
  const char* name;
  int lastBar;
  int sessionStart;
  int sessionEnd;
  int adjustment;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const CSessionCase& c, std::ostream* os) { *os << c.name; }

class SessionDayAdjustmentTest : public testing::TestWithParam<CSessionCase> {};

// With a 9:30 to 18:00 session the cutoff is 17:58, so a bar at 17:57 gives 0 and one at 17:58 or
// later gives 1. A bar before the session start gives 0. So does any bar in a session whose end is
// not after its start.
TEST_P(SessionDayAdjustmentTest, EndsTheDayTwoMinutesBeforeTheSessionEnd) {
  const CSessionCase& c = GetParam();
  EXPECT_EQ(SessionDayAdjustment(c.lastBar, c.sessionStart, c.sessionEnd), c.adjustment);
}

// The session times come from other days: only their time of day counts.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionDayAdjustmentTest,
    testing::Values(
        CSessionCase{"MorningBar", At(0, 10, 0), At(-5, 9, 30), At(-5, 18, 0), 0},
        CSessionCase{"ThreeMinutesBeforeEnd", At(0, 17, 57), At(-5, 9, 30), At(-5, 18, 0), 0},
        CSessionCase{"TwoMinutesBeforeEnd", At(0, 17, 58), At(-5, 9, 30), At(-5, 18, 0), 1},
        CSessionCase{"AtTheEnd", At(0, 18, 0), At(-5, 9, 30), At(-5, 18, 0), 1},
        CSessionCase{"AfterTheEnd", At(0, 22, 15), At(-5, 9, 30), At(-5, 18, 0), 1},
        CSessionCase{"BeforeTheStart", At(0, 7, 0), At(-5, 9, 30), At(-5, 18, 0), 0},
        CSessionCase{"EndEqualsStart", At(0, 23, 0), At(-5, 9, 30), At(-5, 9, 30), 0},
        CSessionCase{"EndBeforeStart", At(0, 23, 0), At(-5, 18, 0), At(-5, 9, 30), 0}),
    [](const testing::TestParamInfo<CSessionCase>& info) { return std::string(info.param.name); });

}  // namespace
