// The data manager's settings: dalmux.ini, the command line that overrides it, and refusals.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/dalmux/Settings.h"

using namespace dalmux;

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  SettingsFile() {
    char pattern[] = "/tmp/dalmux-settings-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~SettingsFile() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& text) {
    const std::string path = folder_ + "/dalmux.ini";
    std::ofstream(path) << text;
    return path;
  }

  std::string folder_;
};

}  // namespace

TEST_F(SettingsFile, FileValuesAndCommandLineOverrides) {
  const std::string path = Write(
      "[dalmux]\nInternetAddress=127.0.0.1:7001\nInternetUserName=trader\nInternetPassword=secret\n"
      "Instance=desk1\nTickMilliseconds=100\nSeed=99\nLookupAddress=127.0.0.1:7002\nMinuteHistoryDays=90\n");
  std::string error;
  auto s = LoadSettings({"--config", path}, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->barAddress, "127.0.0.1:7001");
  EXPECT_EQ(s->user, "trader");
  EXPECT_EQ(s->password, "secret");
  EXPECT_EQ(s->instance, "desk1");
  EXPECT_EQ(s->tickMs, 100);
  EXPECT_EQ(s->seed, 99u);
  EXPECT_EQ(s->lookupAddress, "127.0.0.1:7002");
  EXPECT_EQ(s->minuteDays, 90);
  s = LoadSettings({"--config", path, "--instance", "other", "--tick-ms", "5", "--seed", "1", "--minute-days", "240"}, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->instance, "other");
  EXPECT_EQ(s->tickMs, 5);
  EXPECT_EQ(s->seed, 1u);
  EXPECT_EQ(s->minuteDays, 240);
  EXPECT_EQ(MarkerTitle("other"), "Brisklane DataManager (other)");
}

TEST_F(SettingsFile, BadSettingsAreRefusedWithAReason) {
  const std::string good = "[dalmux]\nInternetUserName=trader\nInternetPassword=secret\n";
  const struct {
    std::string file;
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {"[dalmux]\nInternetUserName=trader\n", {}, "InternetPassword"},
      {"[other]\nInternetUserName=trader\nInternetPassword=secret\n", {}, "InternetUserName"},
      {good + "TickMilliseconds=0\n", {}, "tick"},
      {good + "Instance=has space\n", {}, "instance"},
      {good, {"--activity", "2"}, "activity"},
      {good, {"--seed", "-1"}, "seed"},
      {good, {"--minute-days", "0"}, "minute history"},
      {good + "MinuteHistoryDays=401\n", {}, "minute history"},
      {good, {"--bogus", "1"}, "unknown option"},
      {good, {"--instance"}, "bad argument"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--config", Write(c.file)};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string error;
    EXPECT_FALSE(LoadSettings(arguments, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << "the password never appears in a message";
  }
}

// The settings hold the login the data manager serves: a file another user could have written gives
// none of it, and the refusal says which file, why and what mends it. Whoever could write the file
// may hold it open still, which no chmod undoes, and may have read the password: it is replaced and
// the password changed. A folder others may write is closed to them.
TEST_F(SettingsFile, AFileAnotherUserCouldHaveWrittenIsRefusedWithTheReasonAndTheMend) {
  const std::string path = folder_ + "/dalmux.ini";
  const std::string refused = "the settings file " + path + " is not read: ";
  const struct {
    const char* what;
    mode_t fileMode, folderMode;
    std::string said;
  } cases[] = {
      {"a folder every user may write", 0600, 0777,
       refused + "the folder " + folder_ + " is writable by every user; close it with chmod go-w " + folder_},
      {"a file every user may write", 0666, 0700,
       refused + "the file " + path + " is writable by every user; replace it with a file of your own, since whoever "
                 "could write it may still hold it open: copy it and move the copy over it, or move it away and make "
                 "a new one; then change the password it holds, which another user may have read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("[dalmux]\nInternetUserName=trader\nInternetPassword=secret\n");
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), c.folderMode), 0);
    std::string error;
    EXPECT_FALSE(LoadSettings({"--config", path}, error));
    EXPECT_EQ(error, c.said);
    ::chmod(folder_.c_str(), 0700);
  }
}

// A relative universe file in the settings file is the settings folder's, never the current folder's,
// which whoever started the program chose; one typed on the command line is the caller's own, taken
// from where the caller stands.
TEST_F(SettingsFile, ARelativeUniverseFileIsTakenFromTheSettingsFolderAndATypedOneFromTheCurrentFolder) {
  const std::string current = std::filesystem::current_path().string();
  const struct {
    const char* inFile;  // nullptr: no UniverseFile line
    std::vector<std::string> typed;
    std::string expected;
  } cases[] = {
      {"universe.txt", {}, folder_ + "/universe.txt"},
      {"markets/futures.txt", {}, folder_ + "/markets/futures.txt"},
      {"/opt/markets/universe.txt", {}, "/opt/markets/universe.txt"},
      {nullptr, {"--universe", "typed.txt"}, current + "/typed.txt"},
      {"universe.txt", {"--universe", "/opt/typed.txt"}, "/opt/typed.txt"},
      {nullptr, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inFile ? c.inFile : "(none in the file)");
    std::string text = "[dalmux]\nInternetUserName=trader\nInternetPassword=secret\n";
    if (c.inFile) text += std::string("UniverseFile=") + c.inFile + "\n";
    std::vector<std::string> arguments = {"--config", Write(text)};
    arguments.insert(arguments.end(), c.typed.begin(), c.typed.end());
    std::string error;
    const auto s = LoadSettings(arguments, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->universeFile, c.expected);
  }
}
