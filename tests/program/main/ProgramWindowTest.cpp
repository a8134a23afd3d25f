// The velmora program on a real X display (under xvfb-run): its new document's engine instance
// connects the data source, which starts the data manager named in a private dalmux.ini; the main
// window's connection pane turns from red or yellow to green ("Connected"), read from the screen;
// then the program ends in order when asked to. The data manager the program starts is held back
// until the test has seen the pane unconnected: a slow first paint must not skip that colour.
//
// Run by CTest as "xvfb-run <this program>", so DISPLAY names a fresh server of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/Processes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Pixels of the screen of exactly the pane's colours.
struct PaneColours {
  int green = 0;
  int redOrYellow = 0;
};

PaneColours ReadScreen() {
  PaneColours colours;
  const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = line[x] & 0xFFFFFF;
      if (pixel == 0x00FF00) ++colours.green;
      if (pixel == 0xFF0000 || pixel == 0xFFFF00) ++colours.redOrYellow;
    }
  }
  return colours;
}

// The data managers started with this test's settings folder in their environment.
std::vector<pid_t> DataManagersOf(const fs::path& settingsHome) {
  return ProcessesWithEnvironment(DATA_MANAGER_PROGRAM, "XDG_CONFIG_HOME=" + settingsHome.string());
}

// Polls until done() holds or the time is up; the screen is read on the way.
template <typename Done>
bool WaitFor(std::chrono::seconds limit, Done done) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// The exit status once the process ended within the limit; -1 (and the process killed) otherwise.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
  int status = 0;
  if (WaitFor(limit, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.empty()) << "a temporary folder";
    const fs::path startFolder = home_ / "bin";
    fs::create_directory(startFolder);
    WriteHeldDataManager(startFolder);
    WriteLoopbackDataManagerSettings(home_ / "Korvane", startFolder / "dalmux.exe",
                                     "windowtest" + std::to_string(::getpid()));
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (pid_t manager : DataManagersOf(home_)) ::kill(manager, SIGTERM);
  }

  // The program's start folder: the data library, and a data manager that runs once the test lets it
  // (and quits if the test's folder goes first).
  void WriteHeldDataManager(const fs::path& folder) {
    fs::create_symlink(fs::path(DATA_MANAGER_PROGRAM).parent_path() / "libkvtapi.so", folder / "libkvtapi.so");
    std::ostringstream script;
    script << "#!/bin/sh\n"
           << "while [ ! -e '" << ReleaseFile().string() << "' ]; do\n"
           << "  [ -d '" << home_.string() << "' ] || exit 1\n"
           << "  sleep 0.05\n"
           << "done\n"
           << "exec '" << DATA_MANAGER_PROGRAM << "' \"$@\"\n";
    const fs::path file = folder / "dalmux.exe";
    std::ofstream(file) << script.str();
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  fs::path ReleaseFile() const { return home_ / "release-data-manager"; }
  void ReleaseDataManager() const { std::ofstream(ReleaseFile()).flush(); }

  // Starts velmora on this display with the private settings folder.
  void StartProgram() {
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + home_.string(),
                                            "XDG_DATA_HOME=" + (home_ / "data").string(),
                                            "QT_QPA_PLATFORM=xcb", "PATH=/usr/bin:/bin"};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "HOME"})
      if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = VELMORA_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  }

  TempFolder folder_;
  const fs::path& home_ = folder_.Path();
  pid_t pid_ = -1;
};

TEST_F(ProgramWindow, ANewDocumentConnectsTheDataSourceAndThePaneTurnsGreenThenTheProgramEndsInOrder) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  ASSERT_EQ(ReadScreen().green, 0) << "the screen starts without the connected colour";
  StartProgram();

  EXPECT_TRUE(WaitFor(std::chrono::seconds(30), [] { return ReadScreen().redOrYellow > 0; }))
      << "the main window with its pane, not connected yet";
  ReleaseDataManager();
  EXPECT_TRUE(WaitFor(std::chrono::seconds(60), [] { return ReadScreen().green > 0; }))
      << "the pane shows the connection";
  EXPECT_EQ(DataManagersOf(home_).size(), 1u) << "the data source started the data manager";

  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(pid_, std::chrono::seconds(30)), 0);
  pid_ = -1;
}

// Another user of the machine listens on the bar service's port before the program starts (the data
// manager, finding it taken, serves without its bar service): the program sends that listener no
// byte, no login and no password, and says why in the log beside its settings, where a user who
// started it from the desktop finds it, beside the data manager's line naming the port and its holder.
TEST_F(ProgramWindow, AnotherUsersListenerOnTheBarPortGetsNoByteAndTheLogSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's listener as the user nobody";
  const std::string bars = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
  const fs::path settings = home_ / "Korvane" / "dalmux.ini";
  std::string text = ReadWholeFile(settings);
  const std::string configured = "InternetAddress=127.0.0.1:0";
  ASSERT_NE(text.find(configured), std::string::npos);
  text.replace(text.find(configured), configured.size(), "InternetAddress=" + bars);
  WriteWholeFile(settings, text);
  foreignuser::ForeignListener foreign({}, {{foreignuser::ForeignName::kTcpListener, bars}});
  ASSERT_TRUE(foreign.Ready());

  ReleaseDataManager();
  StartProgram();
  const fs::path log = home_ / "Korvane" / "dalmux.log";
  // The program may try the bar port before its data manager has written why it left that service out.
  const std::string serviceOut = "dalmux: the bar service is out: cannot listen on " + bars +
                                 ": Address already in use; the port is held by user nobody (uid 65534)";
  EXPECT_TRUE(WaitFor(std::chrono::seconds(60), [&] {
    const std::string said = ReadWholeFile(log);
    return said.find("kvtapi:") != std::string::npos && said.find("another user") != std::string::npos &&
           said.find(bars) != std::string::npos && said.find(serviceOut) != std::string::npos;
  })) << "the log: " << ReadWholeFile(log);
  EXPECT_EQ(DataManagersOf(home_).size(), 1u) << "the data manager serves its other services";
  EXPECT_GE(foreign.Counts().first, 1) << "the program tried the port";
  EXPECT_EQ(foreign.Counts().second, 0) << "bytes the other user's listener received";
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
