// Runs the velmora program itself (offscreen) for the starts that end on their own.

#include <fcntl.h>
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

#include "tests/support/PrivateBus.h"

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs the program with a settings folder of its own; the arguments are fixed texts of the tests.
RunResult RunProgram(const std::filesystem::path& settingsHome, const std::string& arguments) {
  const std::string command = "env XDG_CONFIG_HOME='" + settingsHome.string() + "' XDG_DATA_HOME='" +
                              settingsHome.string() + "/data' QT_QPA_PLATFORM=offscreen timeout 60 '" VELMORA_PROGRAM "' " + arguments + " 2>&1";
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

// Starts the program hidden (a start for another program: every box goes to standard error) with
// the settings folder of home and no data manager to start, serving the bus at busAddress (none when
// empty); its standard output and error go to output when given. -1 when it could not be started.
pid_t StartHidden(const std::filesystem::path& home, const std::string& busAddress,
                  const std::filesystem::path* output = nullptr) {
  std::ofstream(home / "Korvane" / "dalmux.ini") << "[dalmux]\nStartPath=/nonexistent/\n";
  std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + home.string(), "QT_QPA_PLATFORM=offscreen",
                                          "PATH=/usr/bin:/bin"};
  if (!busAddress.empty()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = VELMORA_PROGRAM, hidden = "-Embedding";
  char* argv[] = {program.data(), hidden.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (output) {
    ::posix_spawn_file_actions_addopen(&actions, 1, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

std::string WholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(ProgramFixture, AHiddenStartWithoutASessionBusEndsAndSaysWhy) {
  const std::filesystem::path output = home_ / "output.txt";
  const pid_t pid = StartHidden(home_, {}, &output);
  ASSERT_GT(pid, 0);
  ChildGuard guard{pid};
  EXPECT_EQ(WaitForExit(pid), 1);
  guard.pid = -1;
  EXPECT_NE(WholeFile(output).find("cannot start: no session bus"), std::string::npos) << WholeFile(output);
}

TEST_F(ProgramFixture, AHiddenStartShutsDownInOrderWhenTheSystemAsksItToEnd) {
  PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty());
  const pid_t pid = StartHidden(home_, bus.Address());
  ASSERT_GT(pid, 0);
  ChildGuard guard{pid};

  ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(pid), 0);
  guard.pid = -1;
  // Shut-down ran: the main window saved its bar state into the profile.
  const std::string text = WholeFile(home_ / "Korvane" / "user.reg");
  EXPECT_NE(text.find("BarState"), std::string::npos) << text;
}

// A settings file with a key nested 100000 levels deep: the program starts, says which file and
// line are damaged, ends in order when asked, and leaves the file as it was (the bar state it saves
// at shut-down is refused rather than written over the file).
TEST_F(ProgramFixture, ADamagedSettingsFileIsReportedAndLeftAsItIs) {
  std::string deep = "[HKEY_CURRENT_USER";
  for (int level = 0; level < 100000; ++level) deep += "\\K";
  const std::string damaged = "Windows Registry Editor Version 5.00\n\n" + deep + "]\n\"Under\"=dword:00000001\n";
  const std::filesystem::path settings = home_ / "Korvane" / "user.reg";
  std::ofstream(settings, std::ios::binary) << damaged;
  const std::filesystem::path output = home_ / "output.txt";

  PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty());
  const pid_t pid = StartHidden(home_, bus.Address(), &output);
  ASSERT_GT(pid, 0);
  ChildGuard guard{pid};
  const std::string report = settings.string() + " line 3: the key lies more than 512 levels deep";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (WholeFile(output).find(report) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      guard.pid = -1;
      FAIL() << "the program ended early with status " << status << ":\n" << WholeFile(output);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(WholeFile(output).find(report), std::string::npos) << WholeFile(output);

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(pid), 0) << WholeFile(output);
  guard.pid = -1;
  EXPECT_TRUE(WholeFile(settings) == damaged);
}

}  // namespace
