// Runs the velmora program itself (offscreen) for the starts that end on their own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/AccessListGrant.h"
#include "tests/support/LastingFolder.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/LinesNaming.h"
#include "tests/support/LoaderSubfolders.h"

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs the program with a settings folder of its own; the arguments are fixed texts of the tests.
RunResult RunProgram(const std::filesystem::path& settingsHome, const std::string& arguments,
                     const std::string& program = VELMORA_PROGRAM) {
  const std::string command = "env XDG_CONFIG_HOME='" + settingsHome.string() + "' XDG_DATA_HOME='" +
                              settingsHome.string() + "/data' QT_QPA_PLATFORM=offscreen timeout 60 '" + program + "' " +
                              arguments + " 2>&1";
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
  // Registered from a path no other user can take later, which the build tree may not be.
  const LastingFolder lasting(LASTING_FOLDER_PARENT);
  ASSERT_EQ(lasting.WhyNot(), "");
  const std::filesystem::path program = lasting.CopyOf(VELMORA_PROGRAM);
  ASSERT_FALSE(program.empty());
  const RunResult run = RunProgram(home_, "-Regserver", program.string());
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

// Starts the program with the arguments, the settings folder of home and no data manager to start,
// serving the bus at busAddress (none when empty); its standard output and error go to output when
// given. -1 when it could not be started. The data manager's folder ("StartPath") and further
// variables may be given.
pid_t StartWithArguments(const std::filesystem::path& home, std::vector<std::string> arguments,
                         const std::string& busAddress, const std::filesystem::path* output = nullptr,
                         const std::string& startPath = "/nonexistent/",
                         const std::vector<std::string>& moreEnvironment = {}) {
  std::ofstream(home / "Korvane" / "dalmux.ini") << "[dalmux]\nStartPath=" << startPath << "\n";
  std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + home.string(), "QT_QPA_PLATFORM=offscreen",
                                          "PATH=/usr/bin:/bin"};
  environment.insert(environment.end(), moreEnvironment.begin(), moreEnvironment.end());
  if (!busAddress.empty()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = VELMORA_PROGRAM;
  std::vector<char*> argv = {program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (output) {
    ::posix_spawn_file_actions_addopen(&actions, 1, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Starts the program hidden (a start for another program: every box goes to standard error), as above.
pid_t StartHidden(const std::filesystem::path& home, const std::string& busAddress,
                  const std::filesystem::path* output = nullptr, const std::string& startPath = "/nonexistent/",
                  const std::vector<std::string>& moreEnvironment = {}) {
  return StartWithArguments(home, {"-Embedding"}, busAddress, output, startPath, moreEnvironment);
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

// The user's LD_LIBRARY_PATH names a folder of the user's own, whose subfolder that the system's
// loader tries first for a name lets another user write it through its access list; the other user's
// libraries there stand under the names of the proxy settings library, which start-up loads, and of
// the data library, and the data manager's folder holds neither. The program starts, says once which
// file it refused and why, and nothing of that file ever ran.
TEST_F(ProgramFixture, ALibraryInASubfolderOfLdLibraryPathAnotherUserMayWriteNeverRuns) {
  namespace fs = std::filesystem;
  const std::string subfolder = FirstLoaderSubfolder();
  if (subfolder.empty()) GTEST_SKIP() << "the system's loader tries no subfolder of its search path's folders here";
  // Below a folder of this user's alone, so the subfolder's access list is the one reason to refuse.
  std::string pattern = (fs::temp_directory_path() / "velmora-loader-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path own = pattern, lib = own / "lib", theirs = lib / subfolder, start = own / "start",
                 mark = own / "their-library-ran", output = home_ / "output.txt";
  struct Removed {
    fs::path folder;
    ~Removed() { fs::remove_all(folder); }
  } removed{own};
  fs::create_directories(theirs);
  fs::create_directories(start);
  for (const char* name : {"libproxydll.so", "libkvtapi.so"}) fs::copy_file(LOAD_MARK_LIBRARY, theirs / name);
  ASSERT_EQ(::chmod(lib.c_str(), 0755), 0);
  const std::string why = GrantWriteThroughAccessList(theirs, AnotherUserThanThis());
  if (!why.empty()) GTEST_SKIP() << why;

  PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty());
  const pid_t pid = StartHidden(home_, bus.Address(), &output, start.string() + "/",
                                {"LD_LIBRARY_PATH=" + lib.string(), "VELMORA_LOAD_MARK=" + mark.string()});
  ASSERT_GT(pid, 0);
  ChildGuard guard{pid};
  const fs::path refused = theirs / "libproxydll.so";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (LinesNaming(WholeFile(output), refused) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(pid), 0);
  guard.pid = -1;

  const std::string said = WholeFile(output);
  EXPECT_FALSE(fs::exists(mark)) << "the other user's library ran as this user\n" << said;
  EXPECT_EQ(LinesNaming(said, refused), 1u) << said;
  EXPECT_NE(said.find(refused.string() + " is not used: the folder " + theirs.string() +
                      " lets user " + std::to_string(AnotherUserThanThis()) + " write it through its access list"),
            std::string::npos)
      << said;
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

// The largest resident memory the process has had, from its status while it runs; 0 once it is gone.
std::uint64_t ResidentPeakBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// How a program ended and the most memory it held.
struct Ending {
  int exitCode = -1;  // -1: killed, by itself or by the guards
  std::uint64_t residentPeak = 0;
  bool heldTooMuch = false;
};

// Waits for the process to end within 30 s; one that holds more than memoryLimit meanwhile is
// killed at once, so a program reading without end never takes the machine's memory.
Ending WaitForEnding(pid_t pid, std::uint64_t memoryLimit) {
  Ending ending;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  rusage usage{};
  while (std::chrono::steady_clock::now() < deadline) {
    if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
      ending.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      ending.residentPeak = std::max(ending.residentPeak, static_cast<std::uint64_t>(usage.ru_maxrss) * 1024);
      return ending;
    }
    ending.residentPeak = std::max(ending.residentPeak, ResidentPeakBytes(pid));
    if (ending.residentPeak > memoryLimit) {
      ending.heldTooMuch = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::wait4(pid, &status, 0, &usage);
  return ending;
}

// A file manager starts the program with what the user double-clicked, which is no document: a pipe
// nobody writes, a link to a device without end, a sparse file of 4 GiB. The program refuses it
// unread with its box (nobody answers it here) and so goes on answering: asked to end, it ends
// start-up as for any file it cannot open, saying so, and it never held more than a program's own
// memory meanwhile. (Reading such files blocked in the pipe's open for good, or held gigabytes.)
TEST_F(ProgramFixture, WhatIsNoDocumentOnTheCommandLineIsRefusedUnreadAndTheProgramAnswers) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"fifo.vm", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
      {"device.vm", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
      {"huge.vm",
       [](const fs::path& path) {
         std::ofstream(path).flush();
         fs::resize_file(path, std::uintmax_t{4} << 30);
       }},
  };
  // Far above what the program holds of its own, far below the file's 4 GiB.
  constexpr std::uint64_t kMemoryLimit = std::uint64_t{1} << 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = home_ / c.name, output = home_ / "output.txt";
    c.make(file);
    // A visible start registers the program: into a data folder of the test's own.
    const pid_t pid = StartWithArguments(home_, {file.string()}, "", &output, "/nonexistent/",
                                         {"XDG_DATA_HOME=" + (home_ / "data").string()});
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const Ending ending = WaitForEnding(pid, kMemoryLimit);
    guard.pid = -1;
    EXPECT_FALSE(ending.heldTooMuch) << "killed holding " << ending.residentPeak << " bytes";
    EXPECT_EQ(ending.exitCode, 1) << WholeFile(output);
    EXPECT_NE(WholeFile(output).find("velmora: cannot start: cannot open " + file.string()), std::string::npos)
        << WholeFile(output);
    EXPECT_LT(ending.residentPeak, kMemoryLimit);
  }
}

// The files below folder, each with its owner and size, to tell whether anything was added or changed.
std::string Inventory(const std::filesystem::path& folder) {
  std::string listing;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    listing += entry.path().string() + " " + std::to_string(info.st_uid) + " " + std::to_string(info.st_size) + "\n";
  }
  return listing;
}

void GiveToNobody(const std::filesystem::path& path) {
  ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
}

// Starts the program hidden from folder, with neither HOME nor any XDG_ variable set, the home folder
// of this user's password entry standing on home for the program alone (a mount only it sees), its
// output going to output; answers its exit status (-1 when it did not end within 30 s), or -2 when
// the system allows no mount of the program's own.
int RunFromFolderWithoutHome(const std::filesystem::path& folder, const std::filesystem::path& home,
                             const std::filesystem::path& output, const std::string& loadMark) {
  const passwd* user = ::getpwuid(::geteuid());
  if (user == nullptr) return -2;
  const std::string passwordHome = user->pw_dir;
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -2;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount(home.c_str(), passwordHome.c_str(), nullptr, MS_BIND, nullptr) == 0;
    const char answer = mounted ? 'y' : 'n';
    [[maybe_unused]] const auto told = ::write(ready[1], &answer, 1);
    if (!mounted || ::chdir(folder.c_str()) != 0) ::_exit(127);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::string mark = "VELMORA_LOAD_MARK=" + loadMark, display = "QT_QPA_PLATFORM=offscreen", path = "PATH=/usr/bin:/bin";
    char* envp[] = {mark.data(), display.data(), path.data(), nullptr};
    std::string program = VELMORA_PROGRAM, hidden = "-Embedding";
    char* argv[] = {program.data(), hidden.data(), nullptr};
    ::execve(program.c_str(), argv, envp);
    ::_exit(127);
  }
  ::close(ready[1]);
  char answer = 'n';
  const bool mounted = pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
  const int status = pid > 0 ? WaitForExit(pid) : -1;
  return mounted ? status : -2;
}

// In a folder every user may write, another user left .config/Korvane/dalmux.ini naming that folder as
// the data manager's, with a data library and a data manager of their own there. This user starts the
// program from that folder with neither HOME nor XDG_CONFIG_HOME set: the settings come from the home
// folder of this user's password entry, nothing of the other user's runs and nothing is written into
// their folder; and a settings file of the other user in this user's own settings folder is refused,
// the message saying which and why.
TEST_F(ProgramFixture, WithoutHomeNoSettingsAreTakenFromTheCurrentFolderNorFromAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to lay out the files of the user nobody";
  namespace fs = std::filesystem;
  const fs::path shared = home_ / "shared", home = home_ / "home", output = home_ / "output.txt";
  fs::create_directories(shared / ".config" / "Korvane");
  fs::create_directories(home);
  ASSERT_EQ(::chmod(home_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string theirSettings = "[dalmux]\nStartPath=" + shared.string() + "/\n";
  std::ofstream(shared / ".config" / "Korvane" / "dalmux.ini") << theirSettings;
  fs::copy_file(LOAD_MARK_LIBRARY, shared / "libkvtapi.so");
  std::ofstream(shared / "dalmux.exe") << "#!/bin/sh\ntouch '" << (shared / "program-ran").string() << "'\n";
  ASSERT_EQ(::chmod((shared / "dalmux.exe").c_str(), 0755), 0);
  for (const fs::path& theirs : {shared / ".config", shared / ".config" / "Korvane", shared / ".config" / "Korvane" / "dalmux.ini",
                                 shared / "libkvtapi.so", shared / "dalmux.exe"})
    GiveToNobody(theirs);
  const std::string passwordHome = ::getpwuid(::geteuid())->pw_dir;
  const fs::path ownSettings = fs::path(passwordHome) / ".config" / "Korvane" / "dalmux.ini";

  const struct {
    const char* what;
    bool theirFileInOwnFolder;
    std::string said;
  } cases[] = {
      {"no settings in the user's own folder", false, "\"StartPath\" of section \"dalmux\" is missing in " + ownSettings.string()},
      {"the other user's settings file in the user's own folder", true,
       "the settings file " + ownSettings.string() + " is not read: the file " + ownSettings.string() +
           " belongs to another user (uid 65534)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home / ".config");
    if (c.theirFileInOwnFolder) {
      fs::create_directories(home / ".config" / "Korvane");
      std::ofstream(home / ".config" / "Korvane" / "dalmux.ini") << theirSettings;
      GiveToNobody(home / ".config" / "Korvane" / "dalmux.ini");
    }
    const std::string before = Inventory(shared);
    const fs::path loadMark = shared / "library-loaded";
    const int exitCode = RunFromFolderWithoutHome(shared, home, output, loadMark.string());
    if (exitCode == -2) GTEST_SKIP() << "the system allows no mount namespace for the program";
    const std::string said = WholeFile(output);
    EXPECT_EQ(exitCode, 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(loadMark)) << "the other user's library was loaded";
    EXPECT_FALSE(fs::exists(shared / "program-ran")) << "the other user's program ran";
    EXPECT_EQ(Inventory(shared), before) << "written into the other user's folder";
  }
}

}  // namespace
