// Runs the velmora program itself (offscreen) for the starts that end on their own.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs the program with a settings folder of its own; the arguments are fixed texts of the tests.
RunResult RunProgram(const std::filesystem::path& settingsHome, const std::string& arguments) {
  const std::string command = "env XDG_CONFIG_HOME='" + settingsHome.string() +
                              "' QT_QPA_PLATFORM=offscreen timeout 60 '" VELMORA_PROGRAM "' " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) result.output += buffer.data();
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(home_ / "Korvane");
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::filesystem::path home_;
};

TEST_F(ProgramFixture, WithoutStartPathTheProgramSaysWhyAndFails) {
  const RunResult run = RunProgram(home_, "");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("StartPath"), std::string::npos) << run.output;
}

TEST_F(ProgramFixture, ARegistrationRunEndsByItself) {
  std::ofstream(home_ / "Korvane" / "dalmux.ini") << "[dalmux]\nStartPath=/nonexistent/\n";
  const RunResult run = RunProgram(home_, "-Regserver");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("cannot start"), std::string::npos) << run.output;
}

}  // namespace
