/*
 * Checks how a version text becomes a build number and build date, and how `CFileVersionInfo`
 * reads a version resource. The build date is worked out in local time, so those tests set TZ
 * through a fixture. The fixture saves the original value on the first change and puts it back
 * after each test. The resource tests give `Init` a resource the test builds, through
 * `ScriptedVersionInfo`. One test reads the program's own file instead.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "uikit/version/FileVersionInfo.h"
#include "uikit/version/VersionNumbers.h"
#include "platform/system/ProgramVersion.h"
#include "tests/uikit/version/ScriptedVersionInfo.h"

namespace {

// Runs the test in a fixed time zone and restores the previous one.
class TimeZoneFixture : public ::testing::Test {
 protected:
  // Runs after every test. If TZ was unset before the first change, it is removed again, and
  // `tzset` makes the C library read it anew.
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  void UseZone(const char* zone) {
    // Only the first call saves TZ, so a test that switches zones twice still restores the value
    // from before the test.
    if (!touched_) {
      const char* tz = std::getenv("TZ");
      if (tz) saved_ = tz;
      touched_ = true;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
  bool touched_ = false;
};

TEST_F(TimeZoneFixture, BuildNumberAndDateComeFromTheLastTwoVersionNumbers) {
  UseZone("UTC0");
  // 2004-01-01 12:00 UTC is 1072958400; plus 123 days.
  AnnouncedVersion announced = AnnouncedVersionFromText("1.2.3.4123");
  // The third number becomes `nVersion`. The expected dates read the last number's thousands as
  // years after 2000 and the rest as days: 4123 gives 2004 plus 123 days.
  EXPECT_EQ(announced.nVersion, 3);
  EXPECT_EQ(announced.tBuildDate, 1072958400 + 123 * 86400);
  // 2000-01-01 12:00 UTC is 946728000; plus 999 days.
  announced = AnnouncedVersionFromText("1.2.3.999");
  EXPECT_EQ(announced.tBuildDate, 946728000 + 999 * 86400);
}

TEST_F(TimeZoneFixture, TheBuildDateIsLocalNoon) {
  UseZone("EST5");  // five hours behind UTC all year
  // Under EST5, local noon of the first day of 2000 is 17:00 UTC, five hours after the UTC value.
  EXPECT_EQ(BuildDateFromRevision(0), 946728000 + 5 * 3600);
}

TEST_F(TimeZoneFixture, AVersionTextThatIsNotFourNumbersCountsAsZero) {
  UseZone("UTC0");
  for (const char* text : {"", "1.2.3", "one.two.three.four"}) {
    const AnnouncedVersion announced = AnnouncedVersionFromText(text);
    EXPECT_EQ(announced.nVersion, 0) << text;
    // Each malformed text falls back to revision 0, whose date is noon of 2000-01-01 UTC.
    EXPECT_EQ(announced.tBuildDate, 946728000) << text;
  }
}

TEST(FileVersionInfo, TextsAreReadFromTheBlockOfTheFirstTranslation) {
  CVersionResource resource = ResourceOf(0x00010002, 0x00030004);
  // The expectations below show language 0x0409 in the low half of 0x04B00409 and code page 1200
  // in the high half, naming block 040904b0. The second translation's block is not read.
  resource.translations = {0x04B00409, 0x04E40407};
  resource.strings = {{"\\StringFileInfo\\040904b0\\CompanyName", "Korvane"},
                      {"\\StringFileInfo\\040904b0\\FileVersion", "1.2.3.4"},
                      {"\\StringFileInfo\\040904b0\\OriginalFilename", "velmora"},
                      {"\\StringFileInfo\\040704e4\\CompanyName", "Korvane GmbH"}};
  ScriptedVersionInfo info(resource);
  ASSERT_TRUE(info.Init());
  EXPECT_EQ(info.GetStringBlockName(), "040904b0");
  EXPECT_EQ(info.GetLanguageId(), 0x0409);
  EXPECT_EQ(info.GetCodePage(), 1200);
  EXPECT_EQ(info.GetVersionText(), "1.2.3.4");
  EXPECT_EQ(info.GetCompanyName(), "Korvane");
  EXPECT_EQ(info.GetFileVersion(), "1.2.3.4");
  EXPECT_EQ(info.GetOriginalFileName(), "velmora");  // names are matched ignoring case
  EXPECT_EQ(info.GetProductName(), "");
  // The file name and write time come from the program file itself, not from the scripted
  // resource.
  EXPECT_EQ(info.GetFileName(), plat::ProgramFilePath().string());
  EXPECT_NE(info.GetLastWriteFileTime(), 0u);
}

TEST(FileVersionInfo, WithoutTranslationTableTheTextsComeFromBlockZero) {
  CVersionResource resource = ResourceOf(0x00070000, 0xFFFF0001);
  resource.strings = {{"\\StringFileInfo\\00000000\\ProductName", "Velmora"},
                      {"\\StringFileInfo\\040904b0\\ProductName", "elsewhere"}};
  ScriptedVersionInfo info(resource);
  info.Init();
  EXPECT_EQ(info.GetStringBlockName(), "00000000");
  EXPECT_EQ(info.GetProductName(), "Velmora");
  // Each fixed number splits into two 16-bit halves: 0x00070000 gives 7 and 0, and 0xFFFF0001
  // gives 65535 and 1.
  EXPECT_EQ(info.GetVersionText(), "7.0.65535.1");
}

TEST(FileVersionInfo, AMissingResourceLeavesEveryTextEmpty) {
  ScriptedVersionInfo info(std::nullopt);
  // `Init` reports success even when there is no resource.
  EXPECT_TRUE(info.Init());
  EXPECT_EQ(info.GetVersionText(), "");
  EXPECT_EQ(info.GetFileVersion(), "");
  EXPECT_EQ(info.GetCompanyName(), "");
}

TEST(FileVersionInfo, TheProgramsOwnResourceCarriesTheBuildVersion) {
  CFileVersionInfo info;
  info.Init();
  const plat::ProgramVersion version = plat::GetProgramVersion();
  const std::string expected = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                               std::to_string(version.build) + "." + std::to_string(version.revision);
  EXPECT_EQ(info.GetVersionText(), expected);
  EXPECT_EQ(info.GetFileVersion(), expected);
  EXPECT_EQ(info.GetProductName(), "Velmora");
}

TEST(FileVersionInfo, FileTimesOutsideTheCalendarAreInvalid) {
  EXPECT_EQ(CFileVersionInfo::FileTimeText(~FILETIME{0}), "Invalid DateTime");
  // 2001-01-01 00:00 UTC: 11644473600 + 978307200 seconds after 1601, in 100 ns.
  const FILETIME newYear = (11644473600ull + 978307200ull) * 10000000ull;
  const QDateTime expected(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  // The expected text is the default locale's short format of the same UTC moment, so the test
  // holds in any locale.
  EXPECT_EQ(CFileVersionInfo::FileTimeText(newYear), QLocale().toString(expected, QLocale::ShortFormat).toStdString());
}

}  // namespace
