// Code is run or loaded only from files no other user can change: each layout of folders and files
// is tried through every way a program or library is found (by its path, by its bare name in PATH),
// and the file's own mark says whether it ran.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/libraries/DynamicLibrary.h"
#include "platform/files/SearchPath.h"
#include "platform/system/ShellExecute.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/StandardErrorCapture.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

constexpr gid_t kNogroup = 65534;  // nobody's group
constexpr char kLibrary[] = "libproxydll.so";
constexpr char kProgram[] = "velmora-trust-probe";

bool AppearsWithin(const fs::path& file, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// A folder holding the marking library and a marking program, made as this user with the umask of
// a shared group (002): the case then changes owners and modes.
void FillFolder(const fs::path& folder, const fs::path& mark) {
  fs::create_directories(folder);
  fs::copy_file(LOAD_MARK_LIBRARY, folder / kLibrary);
  WriteWholeFile(folder / kProgram, "#!/bin/sh\ntouch '" + mark.string() + "'\n");
  ::chmod(folder.c_str(), 0775);
  ::chmod((folder / kLibrary).c_str(), 0775);
  ::chmod((folder / kProgram).c_str(), 0775);
}

void GiveToNobody(const fs::path& path) { ASSERT_EQ(::chown(path.c_str(), foreignuser::kNobody, kNogroup), 0) << path; }

struct LayoutCase {
  const char* what;
  bool needsRoot;
  // Changes the filled folder as the case says.
  std::function<void(const fs::path& folder)> change;
  // A part of the logged reason, or nullptr when the files are used.
  const char* refusedBecause;
};

TEST(TrustedCode, OnlyFilesNoOtherUserCanChangeAreLoadedOrRun) {
  const std::vector<LayoutCase> cases = {
      {"this user's own folder, written with a umask of 002 and the user's own group", false, [](const fs::path&) {},
       nullptr},
      {"a folder every user may write, sticky", false, [](const fs::path& folder) { ::chmod(folder.c_str(), 01777); },
       "is writable by every user"},
      {"a folder of another user", true, [](const fs::path& folder) { GiveToNobody(folder); }, "belongs to another user"},
      {"another user's files in this user's folder", true,
       [](const fs::path& folder) {
         GiveToNobody(folder / kLibrary);
         GiveToNobody(folder / kProgram);
       },
       "belongs to another user"},
      {"files another user's group may write", true,
       [](const fs::path& folder) {
         for (const char* name : {kLibrary, kProgram}) {
           ASSERT_EQ(::chown((folder / name).c_str(), ::geteuid(), kNogroup), 0);
           ::chmod((folder / name).c_str(), 0775);
         }
       },
       "has another member"},
  };
  const auto restorePath = ScopedEnvironment::Keeping({"PATH"});
  for (const LayoutCase& layout : cases) {
    SCOPED_TRACE(layout.what);
    if (layout.needsRoot && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << layout.what << ": only root can give a file to another user\n";
      continue;
    }
    TempFolder temp;
    const fs::path folder = temp.Path() / "code", mark = temp.Path() / "ran";
    FillFolder(folder, mark);
    layout.change(folder);
    ::setenv("VELMORA_LOAD_MARK", mark.c_str(), 1);
    ::setenv("PATH", (folder.string() + ":/usr/bin:/bin").c_str(), 1);
    StandardErrorCapture said((temp.Path() / "stderr").string());

    const std::function<bool()> routes[] = {
        [&] { std::string error; return DynamicLibrary::Load((folder / kLibrary).string(), error) != nullptr; },
        [&] { std::string error; return DynamicLibrary::Load(kLibrary, error) != nullptr; },
        [&] { return StartProgram(folder / kProgram) > 32; },
        [&] { return ShellExecute(nullptr, "open", kProgram, nullptr, nullptr, SW_SHOWNORMAL) > 32; },
    };
    for (std::size_t route = 0; route < std::size(routes); ++route) {
      SCOPED_TRACE("route " + std::to_string(route));
      const bool used = routes[route]();
      EXPECT_EQ(used, layout.refusedBecause == nullptr);
      EXPECT_EQ(AppearsWithin(mark, std::chrono::milliseconds(used ? 20000 : 300)), used);
      fs::remove(mark);
    }
    if (layout.refusedBecause) {
      const std::string text = said.Text();
      EXPECT_NE(text.find(layout.refusedBecause), std::string::npos) << text;
      EXPECT_NE(text.find((folder / kLibrary).string()), std::string::npos) << text;
      EXPECT_NE(text.find((folder / kProgram).string()), std::string::npos) << text;
      // Two routes tried the library, and a caller may try again and again: its refusal is said once.
      const std::string refusal = (folder / kLibrary).string() + " is not run or loaded";
      std::size_t times = 0;
      for (std::size_t at = text.find(refusal); at != std::string::npos; at = text.find(refusal, at + 1)) ++times;
      EXPECT_EQ(times, 1u) << text;
    }
  }
  ::unsetenv("VELMORA_LOAD_MARK");
}

// Whether the system's own code, in root's folders, is still used by its path and its bare name; each
// way that fails is named in failed.
bool SystemCodeServes(std::string& failed) {
  void* libm = ::dlopen("libm.so.6", RTLD_NOW);
  link_map* map = nullptr;
  if (libm == nullptr || ::dlinfo(libm, RTLD_DI_LINKMAP, &map) != 0) {
    failed = "libm.so.6 cannot be found to begin with";
    return false;
  }
  const fs::path systemLibrary = map->l_name;
  std::string error;
  if (!DynamicLibrary::Load(systemLibrary.string(), error)) failed += "the library by its path (" + error + "); ";
  ::dlclose(libm);
  ::setenv("PATH", (systemLibrary.parent_path().string() + ":/usr/bin:/bin").c_str(), 1);
  if (!DynamicLibrary::Load(systemLibrary.filename().string(), error))
    failed += "the library by its bare name (" + error + "); ";
  if (StartProgram("/bin/true") <= 32) failed += "/bin/true by its path; ";
  if (ShellExecute(nullptr, "open", "true", nullptr, nullptr, SW_SHOWNORMAL) <= 32) failed += "true by its bare name; ";
  return failed.empty();
}

// The system's own code, in root's folders, is still used by its path and its bare name. Root would
// judge root's files as its own, so under root the judging is done by a child that has become
// another user, for whom root's files are another user's.
TEST(TrustedCode, RootsSystemFoldersStillServe) {
  const auto restorePath = ScopedEnvironment::Keeping({"PATH"});
  std::string failed;
  if (::geteuid() != 0) {
    EXPECT_TRUE(SystemCodeServes(failed)) << failed;
    return;
  }
  std::string answer;
  const bool answered = foreignuser::AnswerAsNobody(
      [] {
        std::string failedAsNobody;
        SystemCodeServes(failedAsNobody);
        return failedAsNobody;
      },
      answer);
  EXPECT_TRUE(answered && answer.empty()) << "as nobody, not used: " << answer;
}

// A program started gets a PATH of only absolute folders no other user can change: the desktop's
// opener is a script that looks for browsers there.
TEST(TrustedCode, AStartedProgramSeesOnlyTrustedAbsoluteFoldersInItsPath) {
  TempFolder temp;
  const fs::path mine = temp.Path() / "mine", open = temp.Path() / "open", record = temp.Path() / "path.txt";
  fs::create_directories(mine);
  fs::create_directories(open);
  ::chmod(open.c_str(), 01777);
  // Shell built-ins only: the PATH it gets may hold no system folder.
  WriteWholeFile(mine / kProgram, "#!/bin/sh\nprintf '%s\\n' \"$PATH\" > '" + record.string() + "'\n");
  ::chmod((mine / kProgram).c_str(), 0755);
  const auto restorePath = ScopedEnvironment::Keeping({"PATH"});
  // Each PATH, and the one the program is to see: only the absolute folders no other user can change.
  const std::pair<std::string, std::string> shapes[] = {
      {".:bin::" + mine.string() + ":" + open.string() + ":/usr/bin:/bin:", mine.string() + ":/usr/bin:/bin\n"},
      {mine.string() + ":" + open.string(), mine.string() + "\n"},
  };
  for (const auto& [path, expected] : shapes) {
    SCOPED_TRACE(path);
    fs::remove(record);
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_GT(ShellExecute(nullptr, "open", kProgram, nullptr, nullptr, SW_SHOWNORMAL), 32);
    ASSERT_TRUE(AppearsWithin(record, std::chrono::seconds(20)));
    std::string seen;
    for (int wait = 0; wait < 2000 && !seen.ends_with('\n'); ++wait, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
      seen = ReadWholeFile(record);
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace
