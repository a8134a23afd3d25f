// Every route by which the program starts another program, tried with search paths whose entries
// name the current folder ('.', an empty entry, a relative folder) or a folder any user may write:
// nothing there runs, and the same program in an absolute folder of this user still does.
// The routes: the shell's "open" of a program (the data manager's start), the desktop's cache tools
// after registering, the lookup's Information link and Help > Help Topics (the desktop's opener).

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QUrl>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/automation/ServerRegistration.h"
#include "app/document/CommandIds.h"
#include "app/frame/MainFrame.h"
#include "app/lookup/UrlOpener.h"
#include "platform/system/ShellExecute.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/uikit/dialog/MessageBoxText.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrograms[] = {"velmora-route-probe", "update-mime-database", "update-desktop-database", "xdg-open"};

struct Route {
  const char* what;
  // Takes the route once; true when the program says it started what it should (or has no say).
  std::function<bool()> take;
  // The lines the route's programs write when they run from folder.
  std::function<std::string(const fs::path& folder)> ranFrom;
};

class ProgramRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    savedFolder_ = fs::current_path();
    for (const fs::path& folder : {Here(), Here() / "bin", Open(), Absolute()}) {
      fs::create_directories(folder);
      for (const char* name : kPrograms) {
        // Shell built-ins only: a started program may get a PATH without the system's folders.
        WriteWholeFile(folder / name, "#!/bin/sh\necho \"$0 $# $1\" >> '" + Mark().string() + "'\n");
        ::chmod((folder / name).c_str(), 0700);
      }
    }
    ::chmod(Open().c_str(), 01777);
    fs::create_directories(Empty());
    WriteWholeFile(HelpFile(), "help");
    fs::current_path(Here());
    frame_ = std::make_unique<CMainFrame>(nullptr, nullptr, QString::fromStdString(HelpFile().string()));
    ASSERT_TRUE(frame_->Create());
  }
  void TearDown() override {
    frame_.reset();
    fs::current_path(savedFolder_);
    ::setenv("PATH", savedPath_.c_str(), 1);
  }

  fs::path Here() const { return temp_.Path() / "here"; }
  fs::path Open() const { return temp_.Path() / "open"; }
  fs::path Absolute() const { return temp_.Path() / "absolute"; }
  fs::path Empty() const { return temp_.Path() / "empty"; }
  fs::path Mark() const { return temp_.Path() / "ran.txt"; }
  fs::path HelpFile() const { return temp_.Path() / "velmora.CHM"; }

  // Waits a moment for what a detached program would write, and takes it away.
  std::string TakeMark(bool expectSomething) {
    for (int wait = 0; wait < (expectSomething ? 2000 : 50) && !fs::exists(Mark()); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a second tool's line
    const std::string text = fs::exists(Mark()) ? ReadWholeFile(Mark()) : "";
    fs::remove(Mark());
    return text;
  }

  std::vector<Route> Routes() {
    const std::string page = "https://example.com/info?symbol=IBM&x=1";
    const std::string helpUrl = QUrl::fromLocalFile(QString::fromStdString(HelpFile().string())).toString().toStdString();
    return {
        {"the shell's open of a program",
         [] { return plat::ShellExecute(nullptr, "open", kPrograms[0], nullptr, nullptr, plat::SW_SHOWNORMAL) > 32; },
         [](const fs::path& folder) { return (folder / kPrograms[0]).string() + " 0 \n"; }},
        {"the desktop's cache tools after registering",
         [this] {
           std::string why;
           return RegisterServer(temp_.Path() / ("data" + std::to_string(++registrations_)), "/opt/velmora/velmora",
                                 CacheRefresh::wait, why);
         },
         [this](const fs::path& folder) {
           const std::string data = (temp_.Path() / ("data" + std::to_string(registrations_))).string();
           return (folder / kPrograms[1]).string() + " 1 " + data + "/mime\n" + (folder / kPrograms[2]).string() +
                  " 1 " + data + "/applications\n";
         }},
        {"the lookup's Information link", [page] { return CDesktopUrlOpener().OpenUrl(QUrl(QString::fromStdString(page))); },
         [page](const fs::path& folder) { return (folder / kPrograms[3]).string() + " 1 " + page + "\n"; }},
        {"Help > Help Topics",
         [this] {
           boxtext::ShownBox box;
           boxtext::ReadNextBox(box);
           frame_->FindCommandAction(ID_HELP_FINDER)->trigger();
           QCoreApplication::processEvents();  // the box reader's turn comes now, with or without a box
           if (box.shown) {
             EXPECT_NE(box.text.find(HelpFile().string()), std::string::npos) << box.text;
           }
           return !box.shown;
         },
         [helpUrl](const fs::path& folder) { return (folder / kPrograms[3]).string() + " 1 " + helpUrl + "\n"; }},
    };
  }

  TempFolder temp_;
  std::string savedPath_;
  fs::path savedFolder_;
  std::unique_ptr<CMainFrame> frame_;
  int registrations_ = 0;
};

TEST_F(ProgramRoutes, NothingRunsFromTheCurrentFolderARelativeOneOrOneAnyUserMayWrite) {
  const std::string empty = Empty().string();
  const std::string shapes[] = {".", "./:" + empty, ":" + empty, empty + ":", empty + "::/nonexistent", "bin",
                                "bin:" + empty, "../here/bin", Open().string()};
  for (const Route& route : Routes()) {
    SCOPED_TRACE(route.what);
    for (const std::string& shape : shapes) {
      SCOPED_TRACE("PATH " + shape);
      ::setenv("PATH", shape.c_str(), 1);
      const bool started = route.take();
      EXPECT_EQ(TakeMark(false), "");
      // Registering succeeds whether a cache tool is found or not.
      if (std::string(route.what) != "the desktop's cache tools after registering") {
        EXPECT_FALSE(started);
      }
    }
  }
}

TEST_F(ProgramRoutes, AProgramInAnAbsoluteFolderOfThisUserStillRunsWithItsArgument) {
  ::setenv("PATH", (".:bin::" + Open().string() + ":" + Absolute().string()).c_str(), 1);
  for (const Route& route : Routes()) {
    SCOPED_TRACE(route.what);
    EXPECT_TRUE(route.take());
    EXPECT_EQ(TakeMark(true), route.ranFrom(Absolute()));
  }
}

}  // namespace
