// The process finder while the runs it looks for come and go: a run that ends while the finder reads
// about it, at whatever moment, is simply not found; the finder never fails for it.

#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Threads that each start short runs of a program, one after another, each run with one entry in its
// environment and reaped by its thread as soon as it ends, until the object goes.
class ComingAndGoingRuns {
 public:
  ComingAndGoingRuns(const fs::path& program, std::vector<std::string> arguments, const std::string& entry,
                     int threadCount)
      : program_(program), arguments_(std::move(arguments)), entry_(entry) {
    arguments_.insert(arguments_.begin(), program.string());
    for (int i = 0; i < threadCount; ++i) threads_.emplace_back([this] { StartRunsUntilStopped(); });
  }
  ~ComingAndGoingRuns() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }
  ComingAndGoingRuns(const ComingAndGoingRuns&) = delete;
  ComingAndGoingRuns& operator=(const ComingAndGoingRuns&) = delete;

  int Started() const { return started_; }

 private:
  void StartRunsUntilStopped() {
    std::vector<std::string> arguments = arguments_;
    std::string entry = entry_;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* envp[] = {entry.data(), nullptr};
    while (!stop_) {
      pid_t run = 0;
      if (::posix_spawn(&run, program_.c_str(), nullptr, nullptr, argv.data(), envp) != 0) return;
      ++started_;
      while (::waitpid(run, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }

  const fs::path program_;
  std::vector<std::string> arguments_;
  const std::string entry_;
  std::atomic<bool> stop_{false};
  std::atomic<int> started_{0};
  std::vector<std::thread> threads_;
};

// The race is narrow (a run reaped between the open of one of its files and the read): thousands of
// asks over runs that end every few milliseconds meet it; both bounds keep the test to a few seconds.
constexpr int kAsks = 3000;
constexpr auto kAskingTime = std::chrono::seconds(4);

TEST(TestProcesses, ARunThatEndsWhileTheFinderLooksAtItIsNotFoundAndNothingFails) {
  // The program file as the system names it for a run (/bin may be a link to /usr/bin).
  const fs::path sleep = fs::canonical("/bin/sleep");
  const std::string entry = "VELMORA_FINDER_TEST=" + std::to_string(::getpid());
  std::size_t mostFound = 0;
  int asked = 0;
  {
    const ComingAndGoingRuns runs(sleep, {"0.003"}, entry, 6);
    const auto end = std::chrono::steady_clock::now() + kAskingTime;
    for (; asked < kAsks && std::chrono::steady_clock::now() < end; ++asked) {
      try {
        const std::vector<pid_t> found = ProcessesWithEnvironment(sleep, entry);
        mostFound = std::max(mostFound, found.size());
      } catch (const std::exception& error) {
        FAIL() << "ask " << asked + 1 << " failed: " << error.what();
      }
    }
    EXPECT_GT(runs.Started(), 0);
  }
  EXPECT_GT(asked, 0);
  EXPECT_GT(mostFound, 0u) << "the runs were never found while they ran";
  EXPECT_EQ(ProcessesWithEnvironment(sleep, entry), std::vector<pid_t>{}) << "runs found after all ended";
}

}  // namespace
