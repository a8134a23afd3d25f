// The registration files as the desktop reads them: the program's path quoted by each file's own
// rules (worked out by hand below from those rules), a path with a line break refused, files whose
// content is right left alone, and unregistering taking every file away.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/automation/ServerRegistration.h"
#include "tests/platform/libraries/ForeignFolders.h"
#include "tests/platform/libraries/LoadMark.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandardErrorCapture.h"

namespace {

namespace fs = std::filesystem;

// Both files are read as key files first (a backslash is written doubled), then their Exec lines are
// split as a shell would.
struct QuoteCase {
  const char* path;
  const char* service;  // the Exec line's argument in the bus activation file
  const char* desktop;  // the Exec line's argument in the desktop entry, as the file holds it
};

TEST(RegistrationQuoting, EachFileQuotesThePathByItsOwnRules) {
  const QuoteCase cases[] = {
      {"/usr/bin/velmora", "'/usr/bin/velmora'", "\"/usr/bin/velmora\""},
      {"/opt/my apps/velmora", "'/opt/my apps/velmora'", "\"/opt/my apps/velmora\""},
      {"/opt/it's/velmora", "'/opt/it'\"'\"'s/velmora'", "\"/opt/it's/velmora\""},
      // Inside double quotes '$', '`', '"' and '\' take a backslash, and the file doubles every backslash.
      {"/opt/$HOME/velmora", "'/opt/$HOME/velmora'", "\"/opt/\\\\$HOME/velmora\""},
      {"/opt/a\"b/velmora", "'/opt/a\"b/velmora'", "\"/opt/a\\\\\"b/velmora\""},
      {"/opt/a\\b/velmora", "'/opt/a\\\\b/velmora'", "\"/opt/a\\\\\\\\b/velmora\""},
      {"/opt/`x`/velmora", "'/opt/`x`/velmora'", "\"/opt/\\\\`x\\\\`/velmora\""},
      // A '%' would start a field code.
      {"/opt/100%/velmora", "'/opt/100%/velmora'", "\"/opt/100%%/velmora\""},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(QuoteServiceArgument(c.path), c.service);
    EXPECT_EQ(QuoteDesktopArgument(c.path), c.desktop);
  }
}

TEST(RegistrationQuoting, APathWithALineBreakIsRefused) {
  std::vector<RegistrationFile> files;
  std::string why;
  EXPECT_FALSE(MakeRegistrationFiles("/opt/two\nlines/velmora", files, why));
  EXPECT_NE(why.find("line break"), std::string::npos) << why;
}

class RegistrationFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(data_.empty()) << "a temporary folder";
  }
  TempFolder folder_;
  const fs::path& data_ = folder_.Path();
};

TEST_F(RegistrationFolder, RightFilesAreLeftAloneAndAChangedOneIsWrittenAgain) {
  std::string why;
  ASSERT_TRUE(RegisterServer(data_, "/opt/velmora/velmora", CacheRefresh::wait, why)) << why;
  const fs::path service = data_ / "dbus-1/services/com.korvane.Velmora.service";
  const fs::path desktop = data_ / "applications/velmora.desktop";
  struct stat before {};
  ASSERT_EQ(::stat(desktop.c_str(), &before), 0);

  std::ofstream(service, std::ios::trunc) << "[D-BUS Service]\nName=com.korvane.Velmora\nExec=/somewhere/else\n";
  ASSERT_TRUE(RegisterServer(data_, "/opt/velmora/velmora", CacheRefresh::wait, why)) << why;
  EXPECT_EQ(ReadWholeFile(service), "[D-BUS Service]\nName=com.korvane.Velmora\nExec='/opt/velmora/velmora' -Automation\n");
  struct stat after {};
  ASSERT_EQ(::stat(desktop.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "a file with the right content is not replaced";

  ASSERT_TRUE(UnregisterServer(data_, why)) << why;
  EXPECT_FALSE(fs::exists(service));
  EXPECT_FALSE(fs::exists(desktop));
  EXPECT_TRUE(UnregisterServer(data_, why)) << "nothing left to remove is no failure: " << why;
}

// The desktop's cache tools run after a change are looked for in the absolute folders of PATH only: a
// tool of that name in the current folder, which '.' or a relative entry would name, is never run.
TEST_F(RegistrationFolder, NoCacheToolIsRunFromTheCurrentFolderOrARelativeOne) {
  const fs::path here = data_ / "here", open = data_ / "open", absolute = data_ / "absolute";
  const fs::path mark = data_ / "ran.txt";
  for (const fs::path& folder : {here, here / "bin", open, absolute}) {
    fs::create_directories(folder);
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
      std::ofstream(folder / tool) << "#!/bin/sh\necho \"$0\" >> '" << mark.string() << "'\n";
      fs::permissions(folder / tool, fs::perms::owner_all);
    }
  }
  ::chmod(open.c_str(), 01777);  // any user may put a tool there
  const fs::path empty = data_ / "empty";
  fs::create_directories(empty);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const fs::path oldFolder = fs::current_path();
  fs::current_path(here);
  const auto registerWith = [this](const std::string& path) {
    SCOPED_TRACE(path);
    ::setenv("PATH", path.c_str(), 1);
    std::string why;
    EXPECT_TRUE(RegisterServer(data_ / ("data" + std::to_string(path.size())), "/opt/velmora/velmora",
                               CacheRefresh::wait, why))
        << why;
  };
  for (const std::string& path : {".:" + empty.string(), "bin:" + empty.string(), "./:" + empty.string(),
                                  ":" + empty.string(), open.string()})
    registerWith(path);
  EXPECT_FALSE(fs::exists(mark)) << "a cache tool ran from a relative or open folder: " << ReadWholeFile(mark);

  // The same tools in an absolute folder of this user still run, after the entries that may not serve.
  registerWith(".:bin::" + open.string() + ":" + absolute.string());
  ::setenv("PATH", oldPath.c_str(), 1);
  fs::current_path(oldFolder);
  EXPECT_EQ(ReadWholeFile(mark), (absolute / "update-mime-database").string() + "\n" +
                                     (absolute / "update-desktop-database").string() + "\n");
}

// The cache tools are started as every program is, judged first with the loader's variables this
// process has: a library LD_PRELOAD names in a folder every user may add to (sticky, as /tmp is) or in
// another user's folder never runs in them, registering or unregistering, and standard error says why
// each tool was not started; a library of this user's own runs in them, as the tools do.
TEST_F(RegistrationFolder, ACacheToolRunsOnlyALibraryLdPreloadNamesWhereNoOtherUserCouldChangeIt) {
  // Where the library stands, and why it is not used (empty: it is used).
  const ForeignFolderKind cases[] = {
      {"a folder every user may add to", 01777, false, "is writable by every user"},
      {"another user's folder", 0755, true, "belongs to another user"},
      {"a folder of this user's own", 0755, false, ""},
  };
  const fs::path tools = data_ / "tools", ran = data_ / "ran.txt";
  for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
    WriteWholeFile(tools / tool, "#!/bin/sh\necho \"$0\" >> '" + ran.string() + "'\n");
    fs::permissions(tools / tool, fs::perms::owner_all);
  }
  const std::string toolsRan = (tools / "update-mime-database").string() + "\n" +
                               (tools / "update-desktop-database").string() + "\n";
  const ScopedEnvironment path("PATH", tools.string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = data_ / ("libraries-" + std::to_string(&c - cases)), library = folder / "libmark.so";
    if (!MakeForeignFolder(c, folder, PLAIN_MARK_LIBRARY, library.filename())) continue;
    fs::remove(ran);
    const LoadMark mark("preloaded-library-ran");
    const fs::path data = data_ / ("data-" + std::to_string(&c - cases));
    std::string said, why;
    {
      const ScopedEnvironment preload("LD_PRELOAD", library.string());
      const StandardErrorCapture capture((mark.Folder() / "stderr").string());
      EXPECT_TRUE(RegisterServer(data, "/opt/velmora/velmora", CacheRefresh::wait, why)) << why;
      EXPECT_TRUE(UnregisterServer(data, why)) << why;
      said = capture.Text();
    }
    if (*c.because == '\0') {
      EXPECT_EQ(ReadWholeFile(ran), toolsRan + toolsRan) << said;
      EXPECT_TRUE(mark.Made()) << "this user's own library did not run in the cache tools: " << said;
      continue;
    }
    EXPECT_FALSE(mark.Made()) << "the library LD_PRELOAD names ran in a cache tool";
    EXPECT_EQ(ReadWholeFile(ran), "") << "a cache tool ran with that library named";
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
      EXPECT_NE(said.find((tools / tool).string() + " is not started: LD_PRELOAD names " + library.string() +
                          ", which is not used: "),
                std::string::npos)
          << said;
    }
    EXPECT_NE(said.find(c.because), std::string::npos) << said;
  }
}

// The desktop's own MIME tool, where it is installed, refreshes the cache of the registered type.
TEST_F(RegistrationFolder, TheDesktopsMimeToolRefreshesTheCache) {
  if (::system("command -v update-mime-database >/dev/null 2>&1") != 0) GTEST_SKIP() << "no update-mime-database";
  std::string why;
  ASSERT_TRUE(RegisterServer(data_, "/opt/velmora/velmora", CacheRefresh::wait, why)) << why;
  EXPECT_TRUE(fs::exists(data_ / "mime" / "mime.cache"));
  EXPECT_NE(ReadWholeFile(data_ / "mime" / "application" / "x-velmora.xml").find("Velmora.Document"), std::string::npos);
}

// The desktop reads the entry's quoting itself: GLib's launcher (gio) starts a program in a folder
// with an awkward name, with the file as its one argument.
TEST_F(RegistrationFolder, TheDesktopStartsTheProgramOfTheEntryWithTheFile) {
  if (::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gio";
  // No '%': the entry doubles it as the format says, but GLib looks the program up before undoing that.
  const fs::path folder = data_ / "my 'odd' $HOME \"dir\" back\\slash";
  fs::create_directories(folder);
  const fs::path program = folder / "velmora";
  const fs::path record = data_ / "arguments.txt";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  std::vector<RegistrationFile> files;
  std::string why;
  ASSERT_TRUE(MakeRegistrationFiles(program, files, why)) << why;
  const auto desktop = std::find_if(files.begin(), files.end(),
                                    [](const RegistrationFile& file) { return file.relativePath.extension() == ".desktop"; });
  ASSERT_NE(desktop, files.end());
  const fs::path entry = data_ / "velmora.desktop";
  std::ofstream(entry) << desktop->content;

  const fs::path document = data_ / "IBM 2024.vm";
  const std::string command = "gio launch '" + entry.string() + "' '" + document.string() + "' 2>&1";
  ASSERT_EQ(::system(command.c_str()), 0) << command;
  // The launched program writes its record when the machine gets to it: up to half a minute.
  for (int i = 0; i < 600 && ReadWholeFile(record).empty(); ++i) ::usleep(50000);
  EXPECT_EQ(ReadWholeFile(record), program.string() + "\n" + document.string() + "\n");
}

// What stands in the data folder under the name of a file that starts the program may be anything:
// a pipe nobody writes (a start that opened it blocking would wait for good), a link to a device
// without end, a sparse file of 4 GiB. Registering neither waits for it nor reads it whole: for a
// program another user could take later (whose files that start it are not written, and removed only
// when they are ours) each is left as it stands and the refusal says why; for a lasting program the
// file is replaced by the right file, and the pipe, which is no file, is left as it stands with the
// refusal saying so. (The link is not registered over here: a write follows this user's own link to
// what it names, the device itself; the atomic write's own tests show that it is never replaced.)
TEST_F(RegistrationFolder, WhatStandsUnderTheNameOfAFileOfOursIsNeitherWaitedForNorReadWhole) {
  enum class Lasting { notTried, refused, replaced };  // registering a lasting program over it
  const struct {
    const char* what;
    void (*make)(const fs::path& file);
    fs::file_type type;
    Lasting lasting;
  } cases[] = {
      {"a pipe nobody writes", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       fs::file_type::fifo, Lasting::refused},
      {"a link to a device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       fs::file_type::symlink, Lasting::notTried},
      {"a sparse file of 4 GiB",
       [](const fs::path& file) {
         std::ofstream(file).flush();
         fs::resize_file(file, std::uintmax_t{4} << 30);
       },
       fs::file_type::regular, Lasting::replaced},
  };
  const fs::path takeable = data_ / "bin" / "velmora";  // below the sticky temporary folder
  const fs::path lasting = "/opt/velmora/velmora";
  std::vector<RegistrationFile> right;
  std::string why;
  ASSERT_TRUE(MakeRegistrationFiles(lasting, right, why)) << why;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder data;
    const fs::path service = data.Path() / "dbus-1/services/com.korvane.Velmora.service";
    const fs::path desktop = data.Path() / "applications/velmora.desktop";
    for (const fs::path& file : {service, desktop}) {
      fs::create_directories(file.parent_path());
      c.make(file);
    }
    {
      const HangGuard guard(std::chrono::seconds(30), std::string("registering over ") + c.what);
      EXPECT_FALSE(RegisterServer(data.Path(), takeable, CacheRefresh::wait, why));
    }
    EXPECT_NE(why.find("is not registered for later starts"), std::string::npos) << why;
    for (const fs::path& file : {service, desktop}) EXPECT_EQ(fs::symlink_status(file).type(), c.type) << file;
    if (c.lasting == Lasting::notTried) continue;

    bool registered = false;
    {
      const HangGuard guard(std::chrono::seconds(30), std::string("registering over ") + c.what);
      registered = RegisterServer(data.Path(), lasting, CacheRefresh::wait, why);
    }
    if (c.lasting == Lasting::refused) {
      EXPECT_FALSE(registered);
      EXPECT_NE(why.find("will not replace"), std::string::npos) << why;
      EXPECT_EQ(fs::symlink_status(service).type(), c.type);
      continue;
    }
    EXPECT_TRUE(registered) << why;
    for (const RegistrationFile& file : right) EXPECT_EQ(ReadWholeFile(data.Path() / file.relativePath), file.content);
  }
}

TEST(RegistrationFolderChoice, TheDataFolderIsXdgDataHomeWhenAbsoluteElseBelowHome) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const std::string saved = savedData != nullptr ? savedData : "";
  const char* savedHome = std::getenv("HOME");
  const std::string savedHomeValue = savedHome != nullptr ? savedHome : "";
  ::setenv("HOME", "/home/trader", 1);
  ::setenv("XDG_DATA_HOME", "/data/trader", 1);
  EXPECT_EQ(UserDataFolder(), fs::path("/data/trader"));
  ::setenv("XDG_DATA_HOME", "relative/folder", 1);
  EXPECT_EQ(UserDataFolder(), fs::path("/home/trader/.local/share"));
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(UserDataFolder(), fs::path("/home/trader/.local/share"));
  // Without a usable HOME the folder is below the home of the user's password entry, never below
  // the folder the program was started from.
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const fs::path entryData = fs::path(user->pw_dir) / ".local" / "share";
  ::unsetenv("HOME");
  EXPECT_EQ(UserDataFolder(), entryData);
  for (const char* home : {"", ".", "relative/home"}) {
    ::setenv("HOME", home, 1);
    EXPECT_EQ(UserDataFolder(), entryData) << "HOME=" << home;
  }
  if (savedHome != nullptr) ::setenv("HOME", savedHomeValue.c_str(), 1);
  else ::unsetenv("HOME");
  if (savedData != nullptr) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
