/*
 * Runs the dalmux executable as a child process for tests. The constructor writes dalmux.ini, and
 * optionally universe.txt, into a fresh temporary folder. Spawn starts the program on that file
 * under an instance name unique to this object. Start waits for the ready line on the child's
 * standard output to learn the bar and lookup ports, while RunToEnd waits up to ten seconds for
 * the child to exit. Standard error is appended to output.txt in the folder, which Output reads
 * back. The /proc readers work only while pid_ holds a live child, and Stop clears it.
 */
#include "DalmuxProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/ProcessFile.h"

// The child receives this process's environment through posix_spawn.
extern char** environ;

namespace dalmux_test {

namespace {

// Adding a counter to the process id keeps instance names apart both between objects in one test
// process and between test processes running at once.
std::atomic<int> g_counter{0};

// Polls with WNOHANG every 10 ms until the deadline. It returns false while the child still runs,
// leaving it unreaped.
bool WaitExited(pid_t pid, int timeoutMs, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

std::string DalmuxPath() { return DALMUX_EXE_PATH; }
std::string KvtapiPath() { return KVTAPI_LIBRARY_PATH; }

// An instance name looks like "t4242-0". With writeCredentials false, dalmux.ini holds only the
// section header unless a universe is given.
DalmuxProcess::DalmuxProcess(DalmuxOptions options) : options_(std::move(options)) {
  instance_ = "t" + std::to_string(::getpid()) + "-" + std::to_string(g_counter.fetch_add(1));
  char pattern[] = "/tmp/dalmux-test-XXXXXX";
  folder_ = ::mkdtemp(pattern);
  std::ofstream ini(folder_ + "/dalmux.ini");
  ini << "[dalmux]\n";
  if (options_.writeCredentials) {
    ini << "InternetUserName=" << options_.user << "\nInternetPassword=" << options_.password << "\n";
  }
  if (!options_.universe.empty()) {
    std::ofstream(folder_ + "/universe.txt") << options_.universe;
    // The universe file's path is written in absolute form.
    ini << "UniverseFile=" << folder_ << "/universe.txt\n";
  }
}

// The child is stopped before its folder is removed.
DalmuxProcess::~DalmuxProcess() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string DalmuxProcess::Output() const {
  std::ifstream in(folder_ + "/output.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool DalmuxProcess::Start() { return Spawn(true); }

// On timeout, Stop ends the child and its result is returned. Otherwise the child is already
// reaped, so pid_ is cleared, and death by a signal reports -1.
int DalmuxProcess::RunToEnd() {
  if (!Spawn(false)) return -1;
  int status = 0;
  if (!WaitExited(pid_, 10000, status)) return Stop();
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool DalmuxProcess::Spawn(bool waitReady) {
  // Only one child at a time; a second Spawn fails while one runs.
  if (pid_ > 0) return false;
  std::vector<std::string> args = {DalmuxPath(), "--config", folder_ + "/dalmux.ini", "--instance", instance_,
                                   "--tick-ms", std::to_string(options_.tickMs), "--seed", std::to_string(options_.seed),
                                   "--activity", std::to_string(options_.activity), "--exit-with-parent", "1"};
  // After an earlier Start has learnt a bar port, a new spawn asks for the same address again.
  if (barPort_ != 0) {
    args.push_back("--bars");
    args.push_back(BarAddress());
  }
  args.insert(args.end(), options_.extraArguments.begin(), options_.extraArguments.end());
  std::vector<char*> argv;
  // argv points into args, which must live until posix_spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int readyPipe[2];
  // Both pipe ends close on exec. The dup2 copy on descriptor 1 is the only write end the child
  // keeps, and closing the parent's copy after the spawn lets read see end of file once the child
  // closes it.
  if (::pipe2(readyPipe, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, readyPipe[1], 1);
  const std::string output = folder_ + "/output.txt";
  posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (!options_.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options_.workingFolder.c_str());
  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(readyPipe[1]);
  if (spawned != 0) {
    ::close(readyPipe[0]);
    pid_ = -1;
    return false;
  }
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Reads until a newline arrives, the pipe reaches end of file, or ten seconds pass. A poll that
  // times out after 100 ms just loops.
  while (waitReady && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{readyPipe[0], POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char chunk[256];
    const ssize_t n = ::read(readyPipe[0], chunk, sizeof chunk);
    if (n <= 0) break;
    line.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(readyPipe[0]);
  if (!waitReady) return true;
  // The ready line is appended to output.txt, so Output shows it after the child's standard error.
  std::ofstream(output, std::ios::app) << line;
  unsigned bars = 0, lookup = 0;
  // %*s skips the instance token. Both ports must parse, or the child is stopped and Start fails.
  if (std::sscanf(line.c_str(), "dalmux ready instance=%*s bars=%u lookup=%u", &bars, &lookup) != 2) {
    Stop();
    return false;
  }
  barPort_ = static_cast<std::uint16_t>(bars);
  lookupPort_ = static_cast<std::uint16_t>(lookup);
  return true;
}

// VmRSS from /proc/<pid>/status, in kB. The result is -1 without a child or when the line is
// absent.
long DalmuxProcess::ResidentKiB() const {
  if (pid_ <= 0) return -1;
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double DalmuxProcess::ProcessorSeconds() const {
  if (pid_ <= 0) return -1;
  const std::string text = ProcessFileText("/proc/" + std::to_string(pid_) + "/stat");
  // The fields after the command name, which ends with the last ')': utime and stime are the 12th and
  // 13th of them.
  const std::size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return -1;  // the process is gone
  std::istringstream fields(text.substr(nameEnd + 1));
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::stol(field);
  }
  // User and system clock ticks are divided by the clock ticks per second to give seconds.
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Open descriptors appear as links 0, 1, 2 and so on under /proc/<pid>/fd. The first missing
// number is the lowest free descriptor.
int DalmuxProcess::LowestFreeDescriptor() const {
  if (pid_ <= 0) return -1;
  const std::string folder = "/proc/" + std::to_string(pid_) + "/fd/";
  int fd = 0;
  std::error_code error;
  while (std::filesystem::is_symlink(folder + std::to_string(fd), error)) ++fd;
  return fd;
}

// SIGTERM first, then SIGKILL and a blocking wait if the child has not exited after five seconds.
// The result is the exit status, or -1 when the child had to be killed or died by a signal.
int DalmuxProcess::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  if (!WaitExited(pid_, 5000, status)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dalmux_test
