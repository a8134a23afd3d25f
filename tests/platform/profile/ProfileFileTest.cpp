#include "platform/profile/ProfileFile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/ConfigFolder.h"
#include "tests/support/HomelessUser.h"
#include "tests/support/ScopedEnvironment.h"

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

namespace {

std::filesystem::path PasswordEntryHome() {
  const passwd* user = ::getpwuid(::geteuid());
  return user ? std::filesystem::path(user->pw_dir) : std::filesystem::path();
}

}  // namespace

// A user the password database does not know, without HOME: there is no settings folder, and a
// dalmux.ini in the current folder, which anyone may have chosen for us, is not read; the refusal says
// there is no home folder.
TEST(PlatProfileWithoutHome, TheCurrentFoldersSettingsFileIsNotReadAndTheRefusalSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
  homeless::Folders folders;
  std::ofstream(folders.Current() / "dalmux.ini") << "[dalmux]\nInternetAddress=192.0.2.7:7000\n";
  const std::string failures = homeless::Run(folders.Current(), folders.Unwritable(), [] {
    std::string failed;
    const std::string address = ReadProfileString("dalmux", "InternetAddress", "", "dalmux.ini");
    if (!address.empty()) failed += "read " + address + "\n";
    const std::string why = WhyProfileFileIsRefused("dalmux.ini");
    if (why.find("no home folder") == std::string::npos) failed += "the refusal: '" + why + "'\n";
    return failed;
  });
  EXPECT_EQ(failures, "");
}

// The current folder may be one any user chose for us: a HOME or XDG_CONFIG_HOME that is unset, empty
// or relative gives way to the next absolute choice, and at last to the password entry's home folder.
TEST_F(PlatProfile, TheSettingsFolderIsNeverTakenFromTheCurrentFolder) {
  const std::filesystem::path passwordHome = PasswordEntryHome();
  ASSERT_FALSE(passwordHome.empty());
  const struct {
    const char* config;
    const char* home;
    std::filesystem::path expected;
  } cases[] = {
      {nullptr, nullptr, passwordHome / ".config" / "Korvane"},
      {"", "", passwordHome / ".config" / "Korvane"},
      {".", ".", passwordHome / ".config" / "Korvane"},
      {".config", "home/user", passwordHome / ".config" / "Korvane"},
      {"relative", "/home/elsewhere", "/home/elsewhere/.config/Korvane"},
      {"/settings", nullptr, "/settings/Korvane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.config ? c.config : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)"));
    ScopedEnvironment environment({{"XDG_CONFIG_HOME", c.config}, {"HOME", c.home}});
    EXPECT_EQ(ProfileFilePath("dalmux.ini"), c.expected / "dalmux.ini");
    EXPECT_EQ(HomeFolder(), c.home && c.home[0] == '/' ? std::filesystem::path(c.home) : passwordHome);
  }
}

// Settings name the code we load and run: a file that another user owns or could have written, or one
// in a folder another user could write, reads as empty, and standard error says once which and why,
// and what mends it. Whoever could write the file may hold it open still, which no chmod undoes, and
// may have read the password in it: it is replaced and the password changed. A folder of this user's
// own is closed to others; a shared sticky one (as /tmp) is nobody's to close.
TEST_F(PlatProfile, ASettingsFileAnotherUserCouldHaveWrittenIsNotReadAndSaysWhyAndWhatMendsIt) {
  int number = 0;
  const std::string replaceIt = "; replace it with a file of your own, since whoever could write it may still hold it "
                                "open: copy it and move the copy over it, or move it away and make a new one; then "
                                "change the password it holds, which another user may have read";
  const std::string closeIt = "; close it with chmod go-w " + (folder_ / "Korvane").string();
  const struct {
    const char* what;
    bool needsRoot;
    mode_t fileMode, folderMode;
    uid_t owner;  // of the file
    const char* why;  // nullptr: read
    std::string mend;  // what follows the reason; empty: nothing
  } cases[] = {
      {"this user's own file", false, 0600, 0700, ::geteuid(), nullptr, ""},
      {"a file every user may write", false, 0666, 0700, ::geteuid(), "is writable by every user", replaceIt},
      {"a file in a folder every user may write", false, 0600, 0777, ::geteuid(), "is writable by every user", closeIt},
      {"a file in a sticky folder every user may write", false, 0600, 01777, ::geteuid(), "is writable by every user", ""},
      {"another user's file in this user's folder", true, 0644, 0700, 65534, "belongs to another user (uid 65534)",
       replaceIt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      std::printf("skipped \"%s\": only root can give a file to another user\n", c.what);
      continue;
    }
    // A name of its own each time: each refusal is told once in a process.
    const std::string name = "dalmux" + std::to_string(++number) + ".ini";
    const std::filesystem::path file = folder_ / "Korvane" / name;
    WriteIni("[dalmux]\nStartPath=/their/folder/\n", name);
    ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(file.parent_path().c_str(), c.folderMode), 0);
    if (c.owner != ::geteuid()) {
      ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
    }
    ::testing::internal::CaptureStderr();
    const std::string first = ReadProfileString("dalmux", "StartPath", "", name);
    const std::string second = ReadProfileString("dalmux", "StartPath", "", name);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string refusal = WhyProfileFileIsRefused(name);
    ::chmod(file.parent_path().c_str(), 0700);
    std::filesystem::remove(file);
    if (!c.why) {
      EXPECT_EQ(first, "/their/folder/");
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    EXPECT_EQ(refusal.rfind("the settings file " + file.string() + " is not read: ", 0), 0u) << refusal;
    const std::size_t reason = refusal.find(c.why);
    ASSERT_NE(reason, std::string::npos) << refusal;
    EXPECT_EQ(refusal.substr(reason + std::strlen(c.why)), c.mend);
    EXPECT_EQ(said, refusal + "\n") << "said once";
  }
}

namespace {

using namespace plat;

// A settings file past the bound (sparse: its size is all there is of it) is refused unread, its
// values read as missing, and the refusal that stops a start says its size.
TEST_F(PlatProfile, ASettingsFilePastTheBoundIsRefusedUnreadWithItsSize) {
  WriteIni("[dalmux]\nStartPath=/opt/korvane/\n", "huge.ini");
  const std::filesystem::path file = folder_ / "Korvane" / "huge.ini";
  std::filesystem::resize_file(file, kLargestProfileFile + 1);
  const std::string refusal = "the settings file " + file.string() +
                              " is not read: it is 17 MB, more than a settings file can be (at most 16 MB)";
  EXPECT_EQ(WhyProfileFileIsRefused("huge.ini"), refusal);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(FindProfileString("dalmux", "StartPath", "huge.ini"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), refusal + "\n");
}

}  // namespace
