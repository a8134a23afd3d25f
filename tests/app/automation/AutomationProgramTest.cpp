// The velmora program itself as other programs use it, each test on a session bus of its own and
// with a temporary data folder: started hidden (-Automation, offscreen, or on an X server of the
// test's own where the test plays the user in the dialogs a command shows; on the data manager as
// the integration tests run it) and driven by gdbus, dbus-send and gdbus monitor; registration with
// -Regserver, a bus of the test's own that starts the program on the first call, -Unregserver; and
// the bus name taken by another start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/automation/ServerRegistration.h"
#include "tests/app/automation/BusClient.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/LastingFolder.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/Processes.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const QString kDocument = QStringLiteral("com.korvane.Velmora.Document.");
const QString kCommands = QStringLiteral("com.korvane.Velmora.CommandTarget.");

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
    ASSERT_FALSE(home_.empty()) << "a temporary folder";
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
  }

  // The program's environment: this test's settings, the data folder and the bus given.
  std::vector<std::string> Environment(const fs::path& data, const std::string& bus) const {
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + home_.string(),
                                            "XDG_DATA_HOME=" + data.string(), "PATH=/usr/bin:/bin"};
    if (display_ != nullptr) {
      environment.push_back("QT_QPA_PLATFORM=xcb");
      environment.push_back("DISPLAY=" + display_->Name());
    } else {
      environment.push_back("QT_QPA_PLATFORM=offscreen");
    }
    if (!bus.empty()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    return environment;
  }
  // Starts the program with one argument (none when empty) on the test's bus; its output goes to a
  // file of its own.
  pid_t& Start(const std::string& argument, const std::string& name) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return StartOn(bus != nullptr ? bus : "", argument, name);
  }
  pid_t& StartOn(const std::string& bus, const std::string& argument, const std::string& name,
                 std::string program = VELMORA_PROGRAM) {
    std::vector<std::string> environment = Environment(data_, bus);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string arg = argument;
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
  void ExpectABusToStartTheProgram(const fs::path& data, const fs::path& program) {
    const auto started = [&] { return ProcessesWithEnvironment(program, "XDG_CONFIG_HOME=" + home_.string()); };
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

  // The object of a document made over the bus once the hidden start serves; empty when it does not.
  QString FirstDocument(pid_t pid) {
    if (pid <= 0 || !WaitForName(client_, true)) return {};
    return client_.CreateDocument();
  }
  // Programs started from now on show their windows on a display of the test's own, where the test
  // finds them and types into them as a user would.
  bool UseDisplay() {
    display_ = std::make_unique<VirtualDisplay>();
    return !display_->Name().empty();
  }
  ClientResult XdoTool(const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display_->Name()));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    return BusClient::Finish(process, 30000);
  }
  // The shown window whose title starts with title, once it shows; empty after half a minute. xdotool's
  // own wait gives up early when a window it inspects goes away during its search (a menu or tooltip
  // closing), so the search is asked again, without its wait, until the deadline whatever it answered.
  QString WaitForWindow(const QString& title) const {
    QString window;
    // What the wait answers is in window: empty when it ran out.
    (void)QTest::qWaitFor([&] {
      window = XdoTool({"search", "--onlyvisible", "--name", "^" + title}).out.section(QLatin1Char('\n'), 0, 0).trimmed();
      return !window.isEmpty();
    }, 30000);
    return window;
  }
  // Gives the window the keyboard, then presses the keys one after another, as a user's hand would
  // (the window settles its focus first).
  void Press(const QString& window, const QStringList& keys) const {
    XdoTool({"windowfocus", "--sync", window});
    for (const QString& key : keys) {
      QTest::qWait(300);
      XdoTool({"key", key});
    }
  }

  std::unique_ptr<VirtualDisplay> display_;
  TempFolder folder_;
  const fs::path& home_ = folder_.Path();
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
                         Bad{path, kCommands + "Exec", {"uint32:28"}, "com.korvane.Velmora.Error.NotSupported"}}) {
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

// The flags QueryStatus answers for the values 1 to 27 (index 0 is value 1): 1 supported, 2 enabled,
// 4 checked.
using CommandFlags = std::array<unsigned, 27>;

constexpr unsigned kListed = 1, kEnabled = 3, kChecked = 7;

CommandFlags QueryAll(const BusClient& client, const QString& path) {
  CommandFlags flags{};
  for (unsigned value = 1; value <= flags.size(); ++value) {
    const QString out = client.Call(path, kCommands + "QueryStatus", {QString::number(value)}).out;
    flags[value - 1] = out.section(QLatin1Char(' '), 1).remove(QLatin1Char(',')).remove(QLatin1Char(')')).toUInt();
  }
  return flags;
}

// A new document's commands reach its Chainscope's asset section, the active view, as its menu
// commands stand there: its own (the grid view's) and those of the Chainscope around it; 14 has no
// command and stays disabled, 8, 19 and 20 want a selected position, 7, 11 and 24-27 belong to other
// views. "Settings..." shows the settings sheet, which holds the reply until the user closes it.
TEST_F(AutomationProgram, ANewDocumentsAssetSectionAnswersTheCommandsOfItsMenu) {
  ASSERT_TRUE(UseDisplay());
  pid_t& pid = Start("-Automation", "asset");
  const QString path = FirstDocument(pid);
  ASSERT_FALSE(path.isEmpty()) << Output("asset");
  const auto checkedWhen = [&](const char* property) {
    return client_.GetProperty(path, QString::fromLatin1(property)).out == QLatin1String("(<true>,)") ? kChecked : kEnabled;
  };
  // Values 1 to 27; the Chainscope's own first (the three sections are shown, and a new document is
  // not in mirror mode), then the grid view's.
  const CommandFlags expected = {kChecked, kChecked, kChecked, checkedWhen("DisplayPositionColumns"),
                                 checkedWhen("DisplayOwnedOptionsOnly"), kEnabled, 0, kListed, kEnabled, kEnabled, 0,
                                 kEnabled, kEnabled, kListed, kEnabled, kEnabled, kEnabled, kEnabled, kListed, kListed,
                                 kEnabled, kEnabled, kEnabled, 0, 0, 0, 0};
  EXPECT_EQ(QueryAll(client_, path), expected) << Output("asset");

  auto settings = client_.StartCall(path, kCommands + "Exec", {"22"});
  const QString sheet = WaitForWindow(QStringLiteral("Velmora Settings"));
  ASSERT_FALSE(sheet.isEmpty()) << "the settings sheet shows " << Output("asset");
  EXPECT_EQ(settings->state(), QProcess::Running) << "no reply while the sheet is open";
  Press(sheet, {"Escape"});
  EXPECT_EQ(BusClient::Finish(*settings).out, QStringLiteral("()")) << "the reply once the user closed it";
  EXPECT_EQ(client_.Call(path, kDocument + "Close").out, QStringLiteral("()"));
  EXPECT_EQ(WaitForExit(pid), 0) << Output("asset");
}

// A 3D tab opened over the bus from the asset section (the user picks an expiration on its
// properties sheet) answers the values of the chart views: the charts it can insert (14 stays disabled), the
// zoom commands as its zoom allows them (a new chart at its default zoom cannot be reset, zoomed in
// it can) and Properties; the Chainscope's and the grid views' values are not the tab's.
TEST_F(AutomationProgram, A3DTabAnswersTheCommandsOfTheChartViews) {
  ASSERT_TRUE(UseDisplay());
  pid_t& pid = Start("-Automation", "3d");
  const QString path = FirstDocument(pid);
  ASSERT_FALSE(path.isEmpty()) << Output("3d");
  ASSERT_EQ(client_.SetProperty(path, QStringLiteral("Symbol"), QStringLiteral("<'IBM'>")).out, QStringLiteral("()"));

  auto insert = client_.StartCall(path, kCommands + "Exec", {"17"});
  const QString sheet = WaitForWindow(QStringLiteral("3D Volatility Properties"));
  ASSERT_FALSE(sheet.isEmpty()) << "the new chart's properties sheet shows " << Output("3d");
  // The user ticks the first expiration and presses OK; while the sheet's list is still loading, OK
  // asks for an item and the sheet stays, so the user tries again.
  for (int attempt = 0; attempt < 10 && insert->state() != QProcess::NotRunning; ++attempt) {
    Press(sheet, {"space", "Return"});
    (void)QTest::qWaitFor([&] { return insert->state() == QProcess::NotRunning; }, 2000);
  }
  ASSERT_EQ(BusClient::Finish(*insert).out, QStringLiteral("()")) << Output("3d");

  CommandFlags expected{};
  for (const unsigned value : {9u, 12u, 13u, 15u, 16u, 17u, 24u, 25u, 27u}) expected[value - 1] = kEnabled;
  expected[14 - 1] = kListed;
  expected[26 - 1] = kListed;
  EXPECT_EQ(QueryAll(client_, path), expected) << Output("3d");
  EXPECT_EQ(client_.Call(path, kCommands + "Exec", {"24"}).out, QStringLiteral("()"));
  EXPECT_EQ(client_.Call(path, kCommands + "QueryStatus", {"26"}).out, QStringLiteral("(uint32 3,)"))
      << "zoomed in, it can be reset";
  EXPECT_EQ(client_.Call(path, kDocument + "Close").out, QStringLiteral("()"));
  EXPECT_EQ(WaitForExit(pid), 0) << Output("3d");
}

TEST_F(AutomationProgram, RegistrationLetsABusStartTheProgramAndUnregistrationTakesItBack) {
  // The program is registered from a path no other user can take later, which the build tree may not be.
  const LastingFolder lasting(LASTING_FOLDER_PARENT);
  ASSERT_EQ(lasting.WhyNot(), "");
  const std::string program = lasting.CopyOf(VELMORA_PROGRAM).string();
  ASSERT_FALSE(program.empty());
  // With its auditing library beside it, as it is installed: without it the program starts nothing,
  // the cache tools included.
  ASSERT_FALSE(lasting.CopyOf(fs::path(VELMORA_PROGRAM).parent_path() / "libvelmoraaudit.so").empty());
  const fs::path data = home_ / "data";
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const auto runOnce = [&](const std::string& argument) {
    pid_t& pid = StartOn(bus != nullptr ? bus : "", argument, argument.substr(1), program);
    return WaitForExit(pid);
  };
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

  ExpectABusToStartTheProgram(data, program);

  ASSERT_EQ(runOnce("-Unregserver"), 0) << Output("Unregserver");
  for (const char* file : {"dbus-1/services/com.korvane.Velmora.service", "dbus-1/interfaces/com.korvane.Velmora.xml",
                           "applications/velmora.desktop", "mime/packages/velmora.xml", "icons/hicolor/scalable/apps/velmora.svg"})
    EXPECT_FALSE(fs::exists(data / file)) << file;
}

// The registration keeps the program's path for later starts of the bus and the desktop, when this
// start is long gone: it is written only when no other user can make or change anything at that path
// later. A copy of the program in a folder of this user's within a folder every user may write (the
// sticky bit keeps that folder only while it is there) is not registered, by a registration run or a
// normal start; an activation file and a desktop entry naming it, from an earlier start, are removed;
// and the program says why, once. A copy in a folder only this user and root can change is
// registered as before.
TEST_F(AutomationProgram, OnlyAProgramPathNoOtherUserCanTakeLaterIsRegistered) {
  const LastingFolder lasting(LASTING_FOLDER_PARENT);
  ASSERT_EQ(lasting.WhyNot(), "");
  const fs::path shared = home_ / "shared";
  fs::create_directories(shared / "mine");
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  struct Case {
    const char* what;
    fs::path folder;
    bool registered;
  } cases[] = {{"a folder of this user's within a sticky folder every user may write", shared / "mine", false},
               {"a folder only this user and root can change", lasting.Path() / "mine", true}};
  const fs::path service = data_ / "dbus-1/services/com.korvane.Velmora.service";
  const fs::path desktop = data_ / "applications/velmora.desktop";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.folder);
    const fs::path copy = c.folder / "velmora";
    fs::copy_file(VELMORA_PROGRAM, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    std::vector<RegistrationFile> earlier;
    std::string why;
    ASSERT_TRUE(MakeRegistrationFiles(copy, earlier, why)) << why;
    for (const std::string& argument : {std::string("-Regserver"), std::string()}) {
      const std::string name = argument.empty() ? "normal" : "registration";
      SCOPED_TRACE(name);
      fs::remove_all(data_);
      for (const RegistrationFile& file : earlier) {
        fs::create_directories((data_ / file.relativePath).parent_path());
        std::ofstream(data_ / file.relativePath) << file.content;
      }
      if (c.registered) {
        fs::remove(service);
        fs::remove(desktop);
      }
      pid_t& pid = StartOn("", argument, name, copy.string());
      const std::string refusal = "is not registered for later starts";
      if (argument.empty()) {
        // A normal start registers in passing and runs on.
        const std::string expected = c.registered ? "Exec='" + copy.string() + "' -Automation" : refusal;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (c.registered ? WholeFile(service) : Output(name)).find(expected) != std::string::npos; }, 30000))
            << Output(name);
        ::kill(pid, SIGTERM);
        WaitForExit(pid);
      } else {
        EXPECT_EQ(WaitForExit(pid), c.registered ? 0 : 1) << Output(name);
      }
      const std::string said = Output(name);
      if (c.registered) {
        EXPECT_EQ(said.find(refusal), std::string::npos) << said;
        EXPECT_EQ(WholeFile(service), "[D-BUS Service]\nName=com.korvane.Velmora\nExec='" + copy.string() + "' -Automation\n");
        EXPECT_NE(WholeFile(desktop).find("\nExec=\"" + copy.string() + "\" %f\n"), std::string::npos);
      } else {
        EXPECT_FALSE(fs::exists(service)) << WholeFile(service);
        EXPECT_FALSE(fs::exists(desktop)) << WholeFile(desktop);
        const auto first = said.find(refusal);
        EXPECT_NE(first, std::string::npos) << said;
        if (first != std::string::npos) {
          EXPECT_EQ(said.find(refusal, first + 1), std::string::npos) << "said once: " << said;
        }
        EXPECT_NE(said.find(copy.string()), std::string::npos) << said;
        EXPECT_NE(said.find(" is writable by every user"), std::string::npos) << said;
        EXPECT_EQ(WholeFile(data_ / "mime/packages/velmora.xml").find("application/x-velmora") != std::string::npos, true)
            << "what names no program is still registered";
      }
    }
  }
}

// The bus reads the activation file's quoting itself: a program in a folder whose name holds blanks,
// quotes, a dollar sign and a backslash is found and started.
TEST_F(AutomationProgram, ABusStartsTheProgramFromAFolderWithAnAwkwardName) {
  const LastingFolder lasting(LASTING_FOLDER_PARENT);
  ASSERT_EQ(lasting.WhyNot(), "");
  const fs::path program = lasting.CopyOf(VELMORA_PROGRAM, lasting.Path() / "my 'odd' $HOME \"dir\" back\\slash");
  ASSERT_FALSE(program.empty());
  const fs::path data = home_ / "data";
  std::string why;
  ASSERT_TRUE(RegisterServer(data, program, CacheRefresh::wait, why)) << why;

  ExpectABusToStartTheProgram(data, program);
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
