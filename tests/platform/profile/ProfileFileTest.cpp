#include "platform/profile/ProfileFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace plat;

// A temporary XDG_CONFIG_HOME holding Korvane/dalmux.ini, restored afterwards.
class PlatProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-profile-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    if (saved) saved_ = saved;
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    std::filesystem::create_directories(folder_ / "Korvane");
  }
  void TearDown() override {
    if (saved_)
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder_);
  }
  void WriteIni(const std::string& text, const std::string& name = "dalmux.ini") {
    std::ofstream(folder_ / "Korvane" / name, std::ios::binary) << text;
  }

  std::filesystem::path folder_;
  std::optional<std::string> saved_;
};

constexpr char kDalmuxIni[] =
    "\xEF\xBB\xBF; data manager settings\r\n"
    "[other]\r\n"
    "InternetAddress=wrong.example\r\n"
    "[ DalMux ]\r\n"
    "  InternetAddress =  127.0.0.1:7430  \r\n"
    "InternetUserName=\"trader one\"\r\n"
    "this line is broken\r\n"
    "=no key\r\n"
    "InternetPassword=p=a;ss\r\n"
    "StartPath=/opt/korvane/bin/\r\n"
    "startpath=/ignored/second/\r\n"
    "[broken section\r\n"
    "Orphan=lost\r\n"
    "[dalmux]\r\n"
    "Retries=12 tries\r\n"
    "Empty=\r\n";

TEST_F(PlatProfile, LooksUpSectionsAndKeysIgnoringCase) {
  WriteIni(kDalmuxIni);
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"dalmux", "InternetAddress", "127.0.0.1:7430"},
      {"DALMUX", "internetaddress", "127.0.0.1:7430"},
      {"dalmux", "InternetUserName", "trader one"},  // quotes removed
      {"dalmux", "InternetPassword", "p=a;ss"},      // only the first '=' splits, ';' inside a value stays
      {"dalmux", "StartPath", "/opt/korvane/bin/"},
      {"dalmux", "startpath", "/opt/korvane/bin/"},  // the first occurrence wins
      {"dalmux", "Retries", "12 tries"},             // a repeated section adds its keys
      {"dalmux", "Empty", ""},
      {"other", "InternetAddress", "wrong.example"},
      {"dalmux", "Missing", "fallback"},
      {"missing", "InternetAddress", "fallback"},
      {"dalmux", "this line is broken", "fallback"},
      {"dalmux", "Orphan", "fallback"},               // under a broken section line
      {"broken section", "Orphan", "fallback"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadProfileString(c.section, c.key, "fallback", "dalmux.ini"), c.expected) << c.section << "/" << c.key;
    char buffer[256];
    const DWORD copied = GetPrivateProfileString(c.section, c.key, "fallback", buffer, sizeof buffer, "dalmux.ini");
    EXPECT_EQ(std::string(buffer, copied), c.expected);
  }
  EXPECT_EQ(GetPrivateProfileInt("dalmux", "Retries", 3, "dalmux.ini"), 12);
  EXPECT_EQ(GetPrivateProfileInt("dalmux", "Missing", 3, "dalmux.ini"), 3);
  EXPECT_EQ(GetPrivateProfileInt("dalmux", "InternetUserName", 3, "dalmux.ini"), 0);
}

TEST_F(PlatProfile, MissingFileGivesTheDefault) {
  char buffer[16] = "x";
  EXPECT_EQ(GetPrivateProfileString("dalmux", "StartPath", nullptr, buffer, sizeof buffer, "dalmux.ini"), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetPrivateProfileString("dalmux", "StartPath", "def", buffer, sizeof buffer, "absent.ini"), 3u);
  EXPECT_STREQ(buffer, "def");
}

TEST_F(PlatProfile, BareNamesLiveInTheKorvaneFolderAndPathsAreTakenAsGiven) {
  EXPECT_EQ(ProfileFilePath("dalmux.ini"), folder_ / "Korvane" / "dalmux.ini");
  WriteIni("[s]\nk=elsewhere\n", "other.ini");
  const std::string full = (folder_ / "Korvane" / "other.ini").string();
  EXPECT_EQ(ReadProfileString("s", "k", "", full), "elsewhere");
  EXPECT_EQ(ReadProfileString("s", "k", "", "other.ini"), "elsewhere");
}

TEST_F(PlatProfile, LongValuesAreCutToTheBufferWithoutSplittingACharacter) {
  WriteIni("[s]\nascii=abcdefghij\nwide=ab\xC3\xA9\xC3\xA9\n");
  char buffer[5];
  EXPECT_EQ(GetPrivateProfileString("s", "ascii", "", buffer, sizeof buffer, "dalmux.ini"), 4u);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(GetPrivateProfileString("s", "wide", "", buffer, sizeof buffer, "dalmux.ini"), 4u);
  EXPECT_STREQ(buffer, "ab\xC3\xA9");
  char tiny[4];
  EXPECT_EQ(GetPrivateProfileString("s", "wide", "", tiny, sizeof tiny, "dalmux.ini"), 2u);  // é would not fit whole
  EXPECT_STREQ(tiny, "ab");
}

TEST_F(PlatProfile, ListsSectionAndKeyNames) {
  WriteIni(kDalmuxIni);
  char buffer[256];
  const DWORD sections = GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, "dalmux.ini");
  EXPECT_EQ(std::string(buffer, sections), std::string("other\0DalMux\0", 13));
  EXPECT_EQ(buffer[sections], '\0');
  const auto keys = ProfileKeyNames("dalmux", "dalmux.ini");
  EXPECT_EQ(keys, (std::vector<std::string>{"InternetAddress", "InternetUserName", "InternetPassword", "StartPath",
                                            "Retries", "Empty"}));
}

}  // namespace
