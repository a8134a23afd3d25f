/*
 * Checks that the program's version numbers come from the project version and that the build date
 * is a plausible day. It also checks that the program's file path names this test program.
 */
#include "platform/system/ProgramVersion.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using namespace plat;

TEST(PlatProgramVersion, NumbersComeFromTheProjectVersion) {
  std::string expected = EXPECTED_PROJECT_VERSION;  // the CMake project version, as written there
  int dots = 0;
  for (char c : expected) dots += c == '.';
  for (; dots < 3; ++dots) expected += ".0";
  EXPECT_EQ(ProgramVersionText(), expected);
  const ProgramVersion version = GetProgramVersion();
  EXPECT_EQ(std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.build) +
                "." + std::to_string(version.revision),
            expected);
}

TEST(PlatProgramVersion, BuildDateIsARealDayNotAfterToday) {
  const BuildDate date = GetBuildDate();
  EXPECT_GE(date.year, 2024);
  EXPECT_GE(date.month, 1);
  EXPECT_LE(date.month, 12);
  EXPECT_GE(date.day, 1);
  EXPECT_LE(date.day, 31);
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  ::gmtime_r(&now, &today);
  // The day is packed as year*10000 + month*100 + day, so comparing these numbers compares the
  // days in calendar order, in UTC to match gmtime_r.
  const int todayNumber = (today.tm_year + 1900) * 10000 + (today.tm_mon + 1) * 100 + today.tm_mday;
  EXPECT_LE(date.year * 10000 + date.month * 100 + date.day, todayNumber);
}

TEST(PlatProgramVersion, ProgramFileIsThisTest) {
  EXPECT_EQ(ProgramFilePath().filename(), "platform_system_test");
}

}  // namespace
