#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/ConfigFolder.h"
#include "program/startup/SearchPathSetup.h"

namespace {

// Writes dalmux.ini into the settings folder and restores PATH afterwards.
class SearchPathFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    std::filesystem::create_directories(plat::ConfigFolder());
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    std::filesystem::remove(IniFile());
  }
  static std::filesystem::path IniFile() { return plat::ConfigFolder() / "dalmux.ini"; }
  static void WriteIni(const std::string& text) { std::ofstream(IniFile()) << text; }

  std::string savedPath_;
};

TEST_F(SearchPathFixture, StartPathGoesInFrontWithoutItsTrailingSeparator) {
  WriteIni("[dalmux]\nStartPath=/opt/data/\n");
  ::setenv("PATH", "/x", 1);
  std::string error;
  ASSERT_TRUE(ExtendSearchPath(error)) << error;
  EXPECT_STREQ(std::getenv("PATH"), "/opt/data:/x");
}

TEST_F(SearchPathFixture, StartPathWithoutSeparatorIsTakenWhole) {
  WriteIni("[DALMUX]\nstartpath = /opt/data\n");
  ::setenv("PATH", "/usr/bin:/bin", 1);
  std::string error;
  ASSERT_TRUE(ExtendSearchPath(error)) << error;
  EXPECT_STREQ(std::getenv("PATH"), "/opt/data:/usr/bin:/bin");
}

// Start-up may run more than once in a process (the program extends the path before its first
// thread starts, and again where start-up reports a refusal): a folder already searched, with or
// without its trailing separator, is not added again.
TEST_F(SearchPathFixture, AFolderAlreadySearchedIsNotAddedAgain) {
  const struct {
    const char* startPath;
    const char* path;
  } cases[] = {
      {"/opt/data/", "/opt/data:/x"},
      {"/opt/data", "/x:/opt/data/"},
      {"/opt/data/", "/x:/opt/data/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startPath + std::string(" in ") + c.path);
    WriteIni(std::string("[dalmux]\nStartPath=") + c.startPath + "\n");
    ::setenv("PATH", c.path, 1);
    std::string error;
    ASSERT_TRUE(ExtendSearchPath(error)) << error;
    ASSERT_TRUE(ExtendSearchPath(error)) << error;
    EXPECT_STREQ(std::getenv("PATH"), c.path);
  }
  WriteIni("[dalmux]\nStartPath=/opt/data/\n");
  ::setenv("PATH", "/x", 1);
  std::string error;
  ASSERT_TRUE(ExtendSearchPath(error)) << error;
  ASSERT_TRUE(ExtendSearchPath(error)) << error;
  EXPECT_STREQ(std::getenv("PATH"), "/opt/data:/x");
}

TEST_F(SearchPathFixture, MissingSettingsOrPathRefuseTheStart) {
  std::string error;
  ::setenv("PATH", "/x", 1);
  EXPECT_FALSE(ExtendSearchPath(error));  // no dalmux.ini
  EXPECT_NE(error.find("StartPath"), std::string::npos);

  WriteIni("[dalmux]\nStartPath=\nInternetAddress=127.0.0.1:1\n");
  EXPECT_FALSE(ExtendSearchPath(error));  // empty value
  EXPECT_STREQ(std::getenv("PATH"), "/x");

  WriteIni("[dalmux]\nStartPath=/opt/data/\n");
  ::unsetenv("PATH");
  EXPECT_FALSE(ExtendSearchPath(error));
  EXPECT_EQ(std::getenv("PATH"), nullptr);
}

TEST_F(SearchPathFixture, AFolderWithAColonCannotSmuggleInAnotherFolder) {
  WriteIni("[dalmux]\nStartPath=/tmp/evil:/opt/data/\n");
  ::setenv("PATH", "/x", 1);
  std::string error;
  EXPECT_FALSE(ExtendSearchPath(error));
  EXPECT_STREQ(std::getenv("PATH"), "/x");
}

// A relative start path names a folder under wherever the program is started, maybe one another user
// can write: the data library would be loaded from there.
TEST_F(SearchPathFixture, ARelativeStartPathRefusesTheStart) {
  ::setenv("PATH", "/x", 1);
  for (const char* startPath : {".", "./", "data/", "../korvane/bin/"}) {
    WriteIni(std::string("[dalmux]\nStartPath=") + startPath + "\n");
    std::string error;
    EXPECT_FALSE(ExtendSearchPath(error)) << startPath;
    EXPECT_NE(error.find("not an absolute folder"), std::string::npos) << error;
    EXPECT_STREQ(std::getenv("PATH"), "/x") << startPath;
  }
}

TEST(SearchPathFolder, DropsOneTrailingSeparatorButKeepsTheRoot) {
  EXPECT_EQ(SearchPathFolder("/opt/data/"), "/opt/data");
  EXPECT_EQ(SearchPathFolder("/opt/data//"), "/opt/data/");
  EXPECT_EQ(SearchPathFolder("/opt/data"), "/opt/data");
  EXPECT_EQ(SearchPathFolder("/"), "/");
}

}  // namespace
