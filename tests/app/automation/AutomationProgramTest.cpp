// The velmora program itself as other programs use it, each test on a session bus of its own and
// with a temporary data folder: started hidden (-Automation, offscreen, on the data manager as the
// integration tests run it) and driven by gdbus, dbus-send and gdbus monitor; registration with
// -Regserver, a bus of the test's own that starts the program on the first call, -Unregserver; and
// the bus name taken by another start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/automation/ServerRegistration.h"
#include "tests/app/automation/BusClient.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/Processes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const QString kDocument = QStringLiteral("com.korvane.Velmora.Document.");

std::string WholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits for a child to end while the event loop turns: its exit status, or -1 (killed) after the limit.
int WaitForExit(pid_t& pid, int seconds = 30) {
  int status = 0;
  const bool ended = QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds * 1000);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  pid = -1;
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AutomationProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velmora-automation-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    fs::create_directories(home_ / "Korvane");
    std::random_device random;
    std::ofstream(home_ / "Korvane" / "dalmux.ini")
        << "[dalmux]\nStartPath=" << fs::path(DATA_MANAGER_PROGRAM).parent_path().string() << "/\n"
        << "Instance=automationtest" << ::getpid() << "\nInternetAddress=127.0.0.1:0\nLookupAddress=127.0.0.1:0\n"
        << "InternetUserName=trader\nInternetPassword=pw" << random() << "\nTickMilliseconds=250\n";
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr) << "run under the test's own session (cmake/dbus-session.sh)";
    data_ = data;
  }
  void TearDown() override {
    for (pid_t& pid : pids_)
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    for (pid_t started : ProcessesWithEnvironment(VELMORA_PROGRAM, "XDG_CONFIG_HOME=" + home_.string()))
      ::kill(started, SIGKILL);
    for (pid_t manager : ProcessesWithEnvironment(DATA_MANAGER_PROGRAM, "XDG_CONFIG_HOME=" + home_.string()))
      ::kill(manager, SIGTERM);
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  // The program's environment: this test's settings, the data folder and the bus given.
  std::vector<std::string> Environment(const fs::path& data, const std::string& bus) const {
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + home_.string(),
                                            "XDG_DATA_HOME=" + data.string(), "QT_QPA_PLATFORM=offscreen",
                                            "PATH=/usr/bin:/bin"};
    if (!bus.empty()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    return environment;
  }
  // Starts the program with one argument (none when empty) on the test's bus; its output goes to a
  // file of its own.
  pid_t& Start(const std::string& argument, const std::string& name) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return StartOn(bus != nullptr ? bus : "", argument, name);
  }
  pid_t& StartOn(const std::string& bus, const std::string& argument, const std::string& name) {
    std::vector<std::string> environment = Environment(data_, bus);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = VELMORA_PROGRAM, arg = argument;
    std::vector<char*> argv = {program.data()};
    if (!arg.empty()) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string output = (home_ / (name + ".txt")).string();
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    pids_.push_back(pid);
    return pids_.back();
  }
  std::string Output(const std::string& name) const { return WholeFile(home_ / (name + ".txt")); }
  // Whether the service's name has an owner on the bus of the client.
  static bool NameOwned(const BusClient& client) {
    const ClientResult result = BusClient::Finish(*client.Start(
        QStringLiteral("gdbus"), {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                  "--method", "org.freedesktop.DBus.NameHasOwner", "com.korvane.Velmora"}));
    return result.out == QLatin1String("(true,)");
  }
  // A bus of the test's own on the data folder starts the program on the first call; losing the bus
  // ends the program again.
  void ExpectABusToStartTheProgram(const fs::path& data) {
    const auto started = [&] { return ProcessesWithEnvironment(VELMORA_PROGRAM, "XDG_CONFIG_HOME=" + home_.string()); };
    PrivateBus bus(Environment(data, {}));
    ASSERT_FALSE(bus.Address().empty());
    const BusClient client(QString::fromStdString(bus.Address()));
    EXPECT_EQ(client.CreateDocument(), QStringLiteral("/com/korvane/Velmora/Document/1"));
    EXPECT_EQ(started().size(), 1u);
    bus.Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return started().empty(); }, 15000)) << "the hidden program ends without its bus";
  }
  bool WaitForName(const BusClient& client, bool owned) {
    return QTest::qWaitFor([&] { return NameOwned(client) == owned; }, 30000);
  }

  fs::path home_;
  fs::path data_;
  std::deque<pid_t> pids_;  // Start hands out references: they stay valid as more are added
  BusClient client_;
};

TEST_F(AutomationProgram, AHiddenStartServesADocumentUntilItIsClosedThenEnds) {
  pid_t& pid = Start("-Automation", "hidden");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForName(client_, true)) << Output("hidden");
  auto monitor = client_.StartMonitor();
  QString buffer;

  const QString path = client_.CreateDocument();
  ASSERT_EQ(path, QStringLiteral("/com/korvane/Velmora/Document/1")) << Output("hidden");
  EXPECT_EQ(client_.SetProperty(path, QStringLiteral("Symbol"), QStringLiteral("<'IBM'>")).out, QStringLiteral("()"));
  EXPECT_EQ(client_.GetProperty(path, QStringLiteral("Symbol")).out, QStringLiteral("(<'IBM'>,)"));
  EXPECT_EQ(client_.GetProperty(path, QStringLiteral("Compression")).out, QStringLiteral("(<byte 0x01>,)"));
  const QString prefix = path + QStringLiteral(": com.korvane.Velmora.Document.");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !BusClient::SignalLines(*monitor, buffer).isEmpty(); }, 10000));
  EXPECT_EQ(BusClient::SignalLines(*monitor, buffer), QStringList{prefix + "OnSymbol ('IBM',)"});

  EXPECT_EQ(client_.SetProperty(path, QStringLiteral("Compression"), QStringLiteral("<byte 2>")).out, QStringLiteral("()"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return BusClient::SignalLines(*monitor, buffer).size() >= 2; }, 10000));
  EXPECT_EQ(BusClient::SignalLines(*monitor, buffer),
            (QStringList{prefix + "OnSymbol ('IBM',)", prefix + "OnCompression (byte 0x02,)"}));

  EXPECT_EQ(client_.Call(path, kDocument + "AddPosition", {""}).out, QStringLiteral("(true,)"));
  EXPECT_EQ(client_.Call(path, kDocument + "RemovePosition", {"Pos1"}).out, QStringLiteral("(true,)")) << "the engine named it Pos1";
  EXPECT_EQ(client_.Call(path, kDocument + "RemovePosition", {"Pos1"}).out, QStringLiteral("(false,)"));

  struct Bad {
    QString path;
    QString method;
    QStringList arguments;
    const char* error;
  };
  const QString set = QStringLiteral("org.freedesktop.DBus.Properties.Set");
  const QString iface = QStringLiteral("string:com.korvane.Velmora.Document");
  for (const Bad& bad : {Bad{path, set, {iface, "string:Symbol", "variant:int32:5"}, "org.freedesktop.DBus.Error.InvalidArgs"},
                         Bad{path, set, {iface, "string:Compression", "variant:byte:3"}, "org.freedesktop.DBus.Error.InvalidArgs"},
                         Bad{"/com/korvane/Velmora/Document/2", kDocument + "AddPosition", {"string:x"},
                             "org.freedesktop.DBus.Error.UnknownObject"},
                         Bad{path, "com.korvane.Velmora.CommandTarget.Exec", {"uint32:28"}, "com.korvane.Velmora.Error.NotSupported"}}) {
    SCOPED_TRACE(bad.arguments.join(' ').toStdString());
    EXPECT_TRUE(client_.Send(bad.path, bad.method, bad.arguments).err.contains(QString::fromLatin1(bad.error)));
    EXPECT_EQ(client_.GetProperty(path, QStringLiteral("Compression")).out, QStringLiteral("(<byte 0x02>,)")) << "still answers";
  }

  EXPECT_EQ(client_.Call(path, kDocument + "Close").out, QStringLiteral("()"));
  EXPECT_EQ(WaitForExit(pid), 0) << Output("hidden");
  EXPECT_FALSE(NameOwned(client_));
  monitor->kill();
  monitor->waitForFinished();
}

TEST_F(AutomationProgram, RegistrationLetsABusStartTheProgramAndUnregistrationTakesItBack) {
  const fs::path data = home_ / "data";
  const auto runOnce = [&](const std::string& argument) {
    pid_t& pid = Start(argument, argument.substr(1));
    return WaitForExit(pid);
  };
  const std::string program = VELMORA_PROGRAM;
  data_ = data;
  ASSERT_EQ(runOnce("-Regserver"), 0) << Output("Regserver");

  EXPECT_EQ(WholeFile(data / "dbus-1/services/com.korvane.Velmora.service"),
            "[D-BUS Service]\nName=com.korvane.Velmora\nExec='" + program + "' -Automation\n");
  EXPECT_EQ(WholeFile(data / "dbus-1/interfaces/com.korvane.Velmora.xml"), WholeFile(INTERFACE_DESCRIPTION));
  const std::string desktop = WholeFile(data / "applications/velmora.desktop");
  EXPECT_NE(desktop.find("\nExec=\"" + program + "\" %f\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nMimeType=application/x-velmora;\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nIcon=velmora\n"), std::string::npos) << desktop;
  const std::string mime = WholeFile(data / "mime/packages/velmora.xml");
  EXPECT_NE(mime.find("<mime-type type=\"application/x-velmora\">"), std::string::npos) << mime;
  EXPECT_NE(mime.find("<comment>Velmora.Document</comment>"), std::string::npos) << mime;
  EXPECT_NE(mime.find("<glob pattern=\"*.vm\"/>"), std::string::npos) << mime;
  EXPECT_EQ(WholeFile(data / "icons/hicolor/scalable/apps/velmora.svg").rfind("<svg", 0), 0u);
  if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
    EXPECT_NE(WholeFile(data / "mime/globs2").find("application/x-velmora:*.vm"), std::string::npos) << "the cache knows";
  }

  ExpectABusToStartTheProgram(data);

  ASSERT_EQ(runOnce("-Unregserver"), 0) << Output("Unregserver");
  for (const char* file : {"dbus-1/services/com.korvane.Velmora.service", "dbus-1/interfaces/com.korvane.Velmora.xml",
                           "applications/velmora.desktop", "mime/packages/velmora.xml", "icons/hicolor/scalable/apps/velmora.svg"})
    EXPECT_FALSE(fs::exists(data / file)) << file;
}

// The bus reads the activation file's quoting itself: a program in a folder whose name holds blanks,
// quotes, a dollar sign and a backslash is found and started.
TEST_F(AutomationProgram, ABusStartsTheProgramFromAFolderWithAnAwkwardName) {
  const fs::path folder = home_ / "my 'odd' $HOME \"dir\" back\\slash";
  fs::create_directories(folder);
  fs::create_symlink(VELMORA_PROGRAM, folder / "velmora");
  const fs::path data = home_ / "data";
  std::string why;
  ASSERT_TRUE(RegisterServer(data, folder / "velmora", CacheRefresh::wait, why)) << why;

  ExpectABusToStartTheProgram(data);
}

// A visible start that loses its bus closes the documents nobody can reach any more and goes on.
TEST_F(AutomationProgram, AVisibleStartThatLosesItsBusGoesOn) {
  PrivateBus bus(Environment(data_, {}));
  ASSERT_FALSE(bus.Address().empty());
  const BusClient client(QString::fromStdString(bus.Address()));
  pid_t& visible = StartOn(bus.Address(), "", "visible");
  ASSERT_TRUE(WaitForName(client, true)) << Output("visible");
  EXPECT_EQ(client.CreateDocument(), QStringLiteral("/com/korvane/Velmora/Document/1"));

  bus.Stop();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Output("visible").find("the session bus is gone") != std::string::npos; }, 15000))
      << Output("visible");
  int status = 0;
  EXPECT_EQ(::waitpid(visible, &status, WNOHANG), 0) << "still running";
  ASSERT_EQ(::kill(visible, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(visible), 0) << Output("visible");
}

TEST_F(AutomationProgram, WithTheNameTakenAHiddenStartEndsAndAVisibleOneGoesOnWithoutAutomation) {
  pid_t& first = Start("-Embedding", "first");
  ASSERT_TRUE(WaitForName(client_, true)) << Output("first");

  pid_t& second = Start("-Automation", "second");
  EXPECT_EQ(WaitForExit(second), 1);
  EXPECT_NE(Output("second").find("cannot start: the bus name com.korvane.Velmora is taken by another program"),
            std::string::npos)
      << Output("second");

  pid_t& visible = Start("", "visible");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Output("visible").find("runs without automation") != std::string::npos; }, 30000))
      << Output("visible");
  ASSERT_EQ(::kill(visible, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(visible), 0) << Output("visible");

  ASSERT_EQ(::kill(first, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(first), 0) << Output("first");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
