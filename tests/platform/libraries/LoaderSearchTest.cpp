// What the system's loader itself would search for and load for a judged library or program: the
// filters it names, a need whose name the loader rewrites, the folders a program's RUNPATH names. Each
// is judged before anything of it runs, in the loader's own order; and what the loader loads for a
// library it loads with the library's scope, as a vendor's libraries expect.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "platform/libraries/DynamicLibrary.h"
#include "platform/libraries/LoaderAudit.h"
#include "tests/platform/libraries/ForeignFolders.h"
#include "tests/platform/libraries/LoadMark.h"
#include "tests/platform/libraries/WatchedStart.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandardErrorCapture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using plat::DynamicLibrary;

// The mark of the libraries the tests load, left in a fresh folder when one runs.
class LoaderRunMark : public LoadMark {
 public:
  LoaderRunMark() : LoadMark("their-library-ran") {}
};

// A copy of file at copy with every "libvelmoradXPLATFORM.so" in it named "libvelmorad$PLATFORM.so",
// the name with the loader's word that the build could not write.
void CopyWithPlatformWord(const fs::path& file, const fs::path& copy) {
  std::string bytes = ReadWholeFile(file);
  const std::string written = "libvelmoradXPLATFORM.so", meant = "libvelmorad$PLATFORM.so";
  for (std::size_t at = bytes.find(written); at != std::string::npos; at = bytes.find(written, at + meant.size()))
    bytes.replace(at, written.size(), meant);
  WriteWholeFile(copy, bytes);
}

// The name the loader makes of "libvelmorad$PLATFORM.so" on this machine.
std::string PlatformExpandedName() {
  const char* platform = reinterpret_cast<const char*>(::getauxval(AT_PLATFORM));
  return std::string("libvelmorad") + (platform ? platform : "") + ".so";
}

// A library of this user's names something the system's loader finds and loads beside it by its own
// search (a filter, a needed name with a word the loader rewrites), and another user's library of
// that name waits in the folder its RUNPATH names. The loader passes that file by, said with the
// reason, and the other user's library never ran; a load that then lacks it fails with that reason
// (an auxiliary library the loader may go without is just left out).
TEST(PlatLoaderSearch, WhatOnlyTheLoaderWouldFindIsJudgedAsItOpensIt) {
  const fs::path foreign = LOADER_FOREIGN_FOLDER;
  const std::string aux = "libvelmoraaux.so";
  const struct {
    const char* what;
    fs::path library;
    std::string theirName;
    bool loads;
  } cases[] = {
      {"an auxiliary library (DT_AUXILIARY)", AUXILIARY_LIBRARY, aux, true},
      {"a filtered library (DT_FILTER)", FILTERING_LIBRARY, aux, false},
      {"an auxiliary library by its full path", AUXILIARY_PATH_LIBRARY, aux, true},
      {"a needed name with a loader word ($PLATFORM)", NEEDING_PLATFORM_LIBRARY, PlatformExpandedName(), false},
  };
  std::string saidSoFar;  // a refusal is said once in a process, and the cases share their files' names
  for (const auto& c : cases) {
    for (const ForeignFolderKind& kind : kForeignFolders) {
      SCOPED_TRACE(std::string(c.what) + " in " + kind.what);
      if (!MakeForeignFolder(kind, foreign, LOAD_MARK_LIBRARY, c.theirName)) continue;
      TempFolder temp;
      const fs::path vendor = temp.Path() / "vendor", library = vendor / c.library.filename();
      fs::create_directories(vendor);
      ASSERT_EQ(::chmod(vendor.c_str(), 0755), 0);
      // The file of the literal name stands beside it, where its RUNPATH ($ORIGIN) names: the loader
      // looks for the name it makes of it instead.
      CopyWithPlatformWord(c.library, library);
      CopyWithPlatformWord(PLATFORM_NAMED_LIBRARY, vendor / "libvelmorad$PLATFORM.so");
      LoaderRunMark mark;
      std::string error;
      bool loaded = false;
      auto failure = DynamicLibrary::Failure::none;
      {
        StandardErrorCapture capture((mark.Folder() / "stderr").string());
        loaded = DynamicLibrary::Load(library.string(), error, failure) != nullptr;
        saidSoFar += capture.Text();
      }
      fs::remove_all(foreign);
      EXPECT_FALSE(mark.Made()) << "the other user's library ran as this user";
      EXPECT_EQ(loaded, c.loads) << error;
      const std::string refusal = (foreign / c.theirName).string() + " is not used: ";
      EXPECT_NE(saidSoFar.find(refusal + "the folder " + foreign.string() + " " + kind.because), std::string::npos)
          << saidSoFar;
      if (c.loads) continue;
      EXPECT_NE(error.find("the library " + library.string() + " is not loaded: " + refusal), std::string::npos) << error;
      // A caller says nothing more of a refusal (the proxy settings library's): it was said already.
      EXPECT_EQ(failure, DynamicLibrary::Failure::refused);
    }
  }
}

// The data manager's program names in its RUNPATH a folder another user could change, which holds a
// library it needs: it starts, and its loader passes that library by, saying which and why, so the
// program's code never runs and neither does the library; from a folder of this user's own it runs
// with the library there.
TEST(PlatLoaderSearch, AProgramWhoseRunpathNamesAFolderAnotherUserCouldChangeNeverRunsItsLibrary) {
  if (!plat::ActiveLoaderAudit())
    GTEST_SKIP() << "no auditing library is active in this test program, so it starts no program";
  const fs::path foreign = LOADER_PROGRAM_FOREIGN_FOLDER;
  const std::string need = fs::path(MARKING_NEED_LIBRARY).filename().string();
  const ForeignFolderKind ownFolder{"this user's own folder", 0755, false, nullptr};
  const ForeignFolderKind kinds[] = {ownFolder, kForeignFolders[0], kForeignFolders[1]};
  for (const ForeignFolderKind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    if (!MakeForeignFolder(kind, foreign, MARKING_NEED_LIBRARY, need)) continue;
    TempFolder temp;
    const fs::path start = temp.Path() / "start", program = start / "dalmux.exe";
    fs::create_directories(start);
    fs::copy_file(NEEDING_PROGRAM, program);
    LoaderRunMark mark;
    const WatchedStart started = StartWatched(program, temp.Path(), start);
    fs::remove_all(foreign);
    ASSERT_EQ(started.answer, plat::SE_STARTED);
    ASSERT_TRUE(started.ended) << "the started program did not end";
    if (!kind.because) {
      EXPECT_EQ(started.code, 0) << started.said;
      EXPECT_TRUE(mark.Made()) << "the program did not run with the library of its RUNPATH";
      continue;
    }
    EXPECT_FALSE(mark.Made()) << "the other user's library ran as this user";
    EXPECT_EQ(started.code, 127) << "the program's code ran without its library: " << started.said;
    EXPECT_NE(started.said.find((foreign / need).string() + " is not used: the folder " + foreign.string() + " " +
                                kind.because),
              std::string::npos)
        << started.said;
  }
}

// A vendor's library keeps two libraries it needs beside it ($ORIGIN), one of which calls the other's
// function without naming it as needed: the loader finds that function in the scope of the library
// that needs both, so it loads and answers.
TEST(PlatLoaderSearch, ALibraryWhoseNeedUsesASiblingsFunctionLoadsAndAnswers) {
  TempFolder temp;
  const fs::path vendor = temp.Path() / "vendor";
  fs::create_directories(vendor);
  ASSERT_EQ(::chmod(vendor.c_str(), 0755), 0);
  for (const fs::path file : {SIBLING_VENDOR_LIBRARY, SIBLING_B_LIBRARY, SIBLING_C_LIBRARY})
    fs::copy_file(file, vendor / file.filename());
  std::string error;
  const auto loaded = DynamicLibrary::Load((vendor / fs::path(SIBLING_VENDOR_LIBRARY).filename()).string(), error);
  ASSERT_NE(loaded, nullptr) << error;
  const auto throughSibling = reinterpret_cast<int (*)()>(loaded->Function(1));
  const auto sibling = reinterpret_cast<int (*)()>(loaded->Function(2));
  ASSERT_NE(throughSibling, nullptr);
  ASSERT_NE(sibling, nullptr);
  EXPECT_EQ(sibling(), 40);
  EXPECT_EQ(throughSibling(), 42) << "40 from the sibling, two more from the library that calls it";
}

// A program runs for weeks and loads a library again and again: every load works, however many came
// before. Most of them while a first load holds the library (the loader then maps nothing, which keeps
// the test quick), the last ones each unloading it again.
TEST(PlatLoaderSearch, TenThousandLoadsInOneProcessAllLoad) {
  constexpr int kLoads = 10000, kUnloadedLoads = 100;
  TempFolder temp;
  const fs::path library = temp.Path() / "libvelmoraagain.so";
  fs::copy_file(LOAD_MARK_LIBRARY, library);
  std::string error;
  auto first = DynamicLibrary::Load(library.string(), error);
  ASSERT_NE(first, nullptr) << error;
  for (int load = 1; load < kLoads; ++load) {
    if (load == kLoads - kUnloadedLoads) first.reset();
    const auto loaded = DynamicLibrary::Load(library.string(), error);
    ASSERT_NE(loaded, nullptr) << "load " << load + 1 << ": " << error;
  }
}

// The exit code of the load probe loading library (and calling its ordinal 1) in a process started
// with the system loader's search path and PATH given.
int ProbeAnswer(const fs::path& library, const std::string& loaderPath, const std::string& searchPath) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view text(*variable);
    if (!text.starts_with("LD_LIBRARY_PATH=") && !text.starts_with("PATH=")) variables.emplace_back(text);
  }
  if (!loaderPath.empty()) variables.push_back("LD_LIBRARY_PATH=" + loaderPath);
  variables.push_back("PATH=" + searchPath);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = LOAD_PROBE, where = "/", name = library.string(), answer = "answer";
  char* argv[] = {program.data(), where.data(), name.data(), answer.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A library needs one of a name that lies in more than one folder: it gets the one the system's
// loader finds first, LD_LIBRARY_PATH before the library's own RUNPATH, and none from a folder of
// PATH, where the loader never looks for a needed library. The probe answers 10 more than the
// library, which answers one more than what it needs (41 or 51); 0 when it did not load.
TEST(PlatLoaderSearch, NeededLibrariesAreFoundInTheLoadersOrder) {
  const fs::path runpath = ORDER_RUNPATH_FOLDER, needed = fs::path(ORDER_A_LIBRARY).filename();
  const struct {
    const char* what;
    bool inRunpath, inLoaderPath, inSearchPath;
    int answer;
  } cases[] = {
      {"in its RUNPATH and in LD_LIBRARY_PATH", true, true, false, 62},
      {"in a folder of PATH alone", false, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path loaderFolder = temp.Path() / "ld", searchFolder = temp.Path() / "bin";
    fs::remove_all(runpath);
    for (const fs::path& folder : {runpath, loaderFolder, searchFolder}) fs::create_directories(folder);
    if (c.inRunpath) fs::copy_file(ORDER_A_LIBRARY, runpath / needed);
    if (c.inLoaderPath) fs::copy_file(ORDER_B_LIBRARY, loaderFolder / needed);
    if (c.inSearchPath) fs::copy_file(ORDER_A_LIBRARY, searchFolder / needed);
    std::string said;
    int answer = -1;
    {
      StandardErrorCapture capture((temp.Path() / "stderr").string());
      answer = ProbeAnswer(NEEDING_ORDER_LIBRARY, c.inLoaderPath ? loaderFolder.string() : "",
                           searchFolder.string() + ":/usr/bin:/bin");
      said = capture.Text();
    }
    fs::remove_all(runpath);
    EXPECT_EQ(answer, c.answer) << said;
  }
}

}  // namespace
