// Runs the velmora program itself (offscreen) for the starts that end on their own.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>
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

// Waits until the process catches SIGTERM (its handler is installed); false when it ended first.
bool WaitUntilCatching(pid_t pid, int signal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & bit)) return true;
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
      return false;  // ended first; left for the guard to reap
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Kills and reaps a child the test did not see end.
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// The exit status once the process ended, or -1 (and the process killed) when it did not within 30 s.
int WaitForExit(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

TEST_F(ProgramFixture, AHiddenStartShutsDownInOrderWhenTheSystemAsksItToEnd) {
  std::ofstream(home_ / "Korvane" / "dalmux.ini") << "[dalmux]\nStartPath=/nonexistent/\n";
  const std::string home = "XDG_CONFIG_HOME=" + home_.string();
  std::vector<std::string> environment = {home, "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = VELMORA_PROGRAM, hidden = "-Embedding";
  char* argv[] = {program.data(), hidden.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  ChildGuard guard{pid};

  ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(pid), 0);
  guard.pid = -1;
  // Shut-down ran: the main window saved its bar state into the profile.
  std::ifstream registry(home_ / "Korvane" / "user.reg");
  const std::string text((std::istreambuf_iterator<char>(registry)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("BarState"), std::string::npos) << text;
}

}  // namespace
