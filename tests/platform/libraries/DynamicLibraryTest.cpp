#include "platform/libraries/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/files/SearchPath.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/AccessListGrant.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/LinesNaming.h"
#include "tests/support/LoaderSubfolders.h"

extern char** environ;

namespace {

using namespace plat;

TEST(PlatDynamicLibrary, FunctionsAreReachedByOrdinal) {
  HMODULE module = LoadLibrary(ORDINAL_TEST_LIBRARY);
  ASSERT_NE(module, nullptr) << DynamicLibraryError();
  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module, 3));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 40), 42);  // the first entry of a repeated ordinal holds
  auto name = reinterpret_cast<const char* (*)()>(GetProcAddress(module, 72));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name(), "ordinal test library");
  auto half = reinterpret_cast<double (*)(double)>(GetProcAddress(module, 65));
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half(5.0), 2.5);
  for (std::uint16_t absent : {0, 1, 4, 71, 73, 65535}) EXPECT_EQ(GetProcAddress(module, absent), nullptr) << absent;
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetProcAddress(nullptr, 3), nullptr);
}

TEST(PlatDynamicLibrary, BareNamesAreFoundInTheSearchPath) {
  const std::filesystem::path library(ORDINAL_TEST_LIBRARY);
  const std::string bareName = library.filename().string();
  EXPECT_EQ(LoadLibrary(bareName.c_str()), nullptr);  // not in any folder the loader knows
  EXPECT_NE(DynamicLibraryError(), "");

  const auto restore = ScopedEnvironment::Keeping({"PATH"});
  ASSERT_TRUE(PrependSearchPath(library.parent_path().string()));
  std::string error;
  auto loaded = DynamicLibrary::Load(bareName, error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(loaded->LoadedFrom(), library.string());
  EXPECT_NE(loaded->Function(3), nullptr);
}

TEST(PlatDynamicLibrary, ALibraryWithoutATableLoadsButOffersNoOrdinals) {
  HMODULE module = LoadLibrary("libm.so.6");
  ASSERT_NE(module, nullptr) << DynamicLibraryError();
  EXPECT_EQ(GetProcAddress(module, 1), nullptr);
  FreeLibrary(module);
  EXPECT_EQ(LoadLibrary("/velmora/no/such/libkvtapi.so"), nullptr);
  EXPECT_NE(DynamicLibraryError().find("libkvtapi.so"), std::string::npos) << DynamicLibraryError();
}

TEST(PlatSearchPath, PrependPutsTheFolderFirstEachTime) {
  const auto restore = ScopedEnvironment::Keeping({"PATH"});
  ::setenv("PATH", "/usr/bin:/bin", 1);
  ASSERT_TRUE(PrependSearchPath("/opt/korvane/"));
  ASSERT_TRUE(PrependSearchPath("/opt/korvane/"));
  EXPECT_EQ(GetSearchPath(), "/opt/korvane/:/opt/korvane/:/usr/bin:/bin");
  EXPECT_FALSE(PrependSearchPath(""));
  EXPECT_FALSE(PrependSearchPath("/opt/a:/tmp/evil"));  // would become two folders
  for (const char* relative : {".", "./", "opt/korvane", "korvane/"}) EXPECT_FALSE(PrependSearchPath(relative)) << relative;
  EXPECT_EQ(GetSearchPath(), "/opt/korvane/:/opt/korvane/:/usr/bin:/bin");
  // Empty entries (the current folder) and relative ones are no folders to look in.
  ::setenv("PATH", ":/a::/b:.:lib:./c:", 1);
  EXPECT_EQ(SearchPathFolders(), (std::vector<std::filesystem::path>{"/a", "/b"}));
  ::unsetenv("PATH");
  EXPECT_TRUE(PrependSearchPath("/opt/korvane"));
  EXPECT_EQ(GetSearchPath(), "/opt/korvane");
}

// A folder to stand in that holds a library under the proxy settings library's name, the same in its
// subfolder "lib" and in a third folder known by its absolute path. The library leaves a mark when
// it is loaded.
class MarkingLibraries {
 public:
  static constexpr const char* kName = "libproxydll.so";

  MarkingLibraries() : savedFolder_(std::filesystem::current_path()) {
    for (const auto& folder : {Here(), Here() / "lib", Elsewhere()}) {
      std::filesystem::create_directories(folder);
      std::filesystem::copy_file(LOAD_MARK_LIBRARY, folder / kName);
    }
    ::setenv("VELMORA_LOAD_MARK", Mark().c_str(), 1);
    std::filesystem::current_path(Here());
  }
  ~MarkingLibraries() {
    std::filesystem::current_path(savedFolder_);
    ::unsetenv("VELMORA_LOAD_MARK");
  }
  MarkingLibraries(const MarkingLibraries&) = delete;
  MarkingLibraries& operator=(const MarkingLibraries&) = delete;

  std::filesystem::path Here() const { return temp_.Path() / "here"; }
  std::filesystem::path Elsewhere() const { return temp_.Path() / "elsewhere"; }
  std::filesystem::path Mark() const { return temp_.Path() / "loaded"; }
  bool Marked() const { return std::filesystem::exists(Mark()); }
  void ClearMark() const { std::filesystem::remove(Mark()); }

 private:
  TempFolder temp_;
  std::filesystem::path savedFolder_;
};

TEST(PlatDynamicLibrary, NoLibraryIsLoadedFromTheCurrentFolderOrARelativeOne) {
  MarkingLibraries libraries;
  const auto restore = ScopedEnvironment::Keeping({"PATH"});
  const char* searchPaths[] = {
      "/usr/bin:/bin:",  // an empty entry at the end is the current folder
      ":/usr/bin",       // at the start
      "/usr/bin::/bin",  // in the middle
      ".",
      "/usr/bin:./:/bin",
      "lib",
      "/usr/bin:lib",
  };
  for (const char* searchPath : searchPaths) {
    ::setenv("PATH", searchPath, 1);
    std::string error;
    const auto loaded = DynamicLibrary::Load(MarkingLibraries::kName, error);
    EXPECT_FALSE(loaded) << "PATH " << searchPath << " loaded " << (loaded ? loaded->LoadedFrom() : "");
    EXPECT_FALSE(libraries.Marked()) << "PATH " << searchPath;
    libraries.ClearMark();
  }
  ::setenv("PATH", "/usr/bin:/bin", 1);
  for (const char* relativeName : {"./libproxydll.so", "lib/libproxydll.so", "../here/libproxydll.so"}) {
    EXPECT_EQ(LoadLibrary(relativeName), nullptr) << relativeName;
    EXPECT_NE(DynamicLibraryError(), "") << relativeName;
    EXPECT_FALSE(libraries.Marked()) << relativeName;
    libraries.ClearMark();
  }
}

TEST(PlatDynamicLibrary, AnAbsoluteFolderOfTheSearchPathStillServesAmongRelativeOnes) {
  MarkingLibraries libraries;
  const auto restore = ScopedEnvironment::Keeping({"PATH"});
  ::setenv("PATH", (".:lib:" + libraries.Elsewhere().string() + ":").c_str(), 1);
  std::string error;
  const auto loaded = DynamicLibrary::Load(MarkingLibraries::kName, error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(loaded->LoadedFrom(), (libraries.Elsewhere() / MarkingLibraries::kName).string());
  EXPECT_TRUE(libraries.Marked());
}

// The exit code of the load probe run in folder with the system loader's search path set to
// loaderPath, and PATH naming no folder that holds the library.
int ProbeLoad(const std::filesystem::path& folder, const std::string& loaderPath, std::string program = LOAD_PROBE) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view text(*variable);
    if (!text.starts_with("LD_LIBRARY_PATH=") && !text.starts_with("PATH=")) variables.emplace_back(text);
  }
  variables.push_back("LD_LIBRARY_PATH=" + loaderPath);
  variables.push_back("PATH=/usr/bin:/bin");
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string where = folder.string(), name = MarkingLibraries::kName;
  char* argv[] = {program.data(), where.data(), name.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlatDynamicLibrary, TheSystemLoaderIsNotAskedWhileItsSearchPathHoldsARelativeFolder) {
  MarkingLibraries libraries;
  for (const char* loaderPath : {":", "/usr/lib:", ".", "lib", "/usr/lib:lib"}) {
    EXPECT_EQ(ProbeLoad(libraries.Here(), loaderPath), 0) << "LD_LIBRARY_PATH " << loaderPath;
    EXPECT_FALSE(libraries.Marked()) << "LD_LIBRARY_PATH " << loaderPath;
    libraries.ClearMark();
  }
  EXPECT_EQ(ProbeLoad(libraries.Here(), libraries.Elsewhere().string()), 1) << "an absolute folder serves";
  EXPECT_TRUE(libraries.Marked());
}

// The folders of the system loader's search path are judged as those of PATH: a library by its bare
// name is never taken from a file another user could change there, and the refusal is said once.
TEST(PlatDynamicLibrary, TheSystemLoadersSearchPathServesOnlyFilesNoOtherUserCanChange) {
  struct Case {
    const char* what;
    bool needsRoot;
    mode_t folderMode;
    bool nobodysFile;
    const char* refusedBecause;
  } cases[] = {
      {"this user's library in a folder every user may write, sticky", false, 01777, false, "is writable by every user"},
      {"another user's library in a folder every user may write, sticky", true, 01777, true, "is writable by every user"},
      {"another user's library in this user's folder", true, 0755, true, "belongs to another user"},
  };
  MarkingLibraries libraries;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << c.what << ": only root can give a file to another user\n";
      continue;
    }
    TempFolder temp;
    const std::filesystem::path folder = temp.Path() / "loader", library = folder / MarkingLibraries::kName;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(LOAD_MARK_LIBRARY, library);
    if (c.nobodysFile) {
      ASSERT_EQ(::chown(library.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    int loaded = -1;
    std::string said;
    {
      StandardErrorCapture capture((temp.Path() / "stderr").string());
      loaded = ProbeLoad(libraries.Here(), folder.string());
      said = capture.Text();
    }
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(libraries.Marked());
    libraries.ClearMark();
    EXPECT_NE(said.find(c.refusedBecause), std::string::npos) << said;
    EXPECT_EQ(LinesNaming(said, library), 1u) << "the refusal is said once: " << said;
  }
}

// A folder the program names in itself for the system's loader (its DT_RUNPATH) is searched by the
// loader, each path judged as it opens it: this user's own folder serves, one every user may write is
// passed by, and its library never runs.
TEST(PlatDynamicLibrary, AFolderTheProgramNamesForTheSystemsLoaderIsJudgedAsTheLoaderSearchesIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer the program's loads reach the loader from the sanitizer's runtime, "
                  "whose RUNPATH (none) the loader searches instead of the program's";
#endif
  const std::filesystem::path folder = LOAD_PROBE_RUNPATH_FOLDER, library = folder / MarkingLibraries::kName;
  for (const mode_t mode : {0755, 0777}) {
    SCOPED_TRACE("the folder's mode " + std::to_string(mode));
    MarkingLibraries libraries;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(LOAD_MARK_LIBRARY, library);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    int loaded = -1;
    std::string said;
    {
      StandardErrorCapture capture((libraries.Elsewhere() / "stderr").string());
      loaded = ProbeLoad(libraries.Here(), "", LOAD_PROBE_RUNPATH);
      said = capture.Text();
    }
    std::filesystem::remove_all(folder);
    const bool serves = mode == 0755;
    EXPECT_EQ(loaded, serves ? 1 : 0) << said;
    EXPECT_EQ(libraries.Marked(), serves) << said;
    EXPECT_EQ(LinesNaming(said, library), serves ? 0u : 1u) << said;
  }
}

// LD_LIBRARY_PATH names this user's own folder, whose subfolder for this processor another user may
// write through its access list. The library there is found as the loader would find it, and refused
// before anything of it ran, said once with the file and the reason; without the grant it loads.
TEST(PlatDynamicLibrary, ALibraryInASubfolderOfTheLoadersSearchPathIsJudgedBeforeItRuns) {
  const std::string subfolder = FirstLoaderSubfolder();
  if (subfolder.empty()) GTEST_SKIP() << "the system's loader tries no subfolder of its search path's folders here";
  MarkingLibraries libraries;
  struct Case {
    const char* what;
    bool grant;
    int loaded;
  } cases[] = {{"a subfolder only this user may write", false, 1},
               {"a subfolder another user may write through its access list", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const std::filesystem::path folder = temp.Path() / "lib", library = folder / subfolder / MarkingLibraries::kName;
    std::filesystem::create_directories(library.parent_path());
    std::filesystem::copy_file(LOAD_MARK_LIBRARY, library);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    if (c.grant) {
      const std::string why = GrantWriteThroughAccessList(library.parent_path(), AnotherUserThanThis());
      if (!why.empty()) GTEST_SKIP() << why;
    }
    int loaded = -1;
    std::string said;
    {
      StandardErrorCapture capture((temp.Path() / "stderr").string());
      loaded = ProbeLoad(libraries.Here(), folder.string());
      said = capture.Text();
    }
    EXPECT_EQ(loaded, c.loaded) << said;
    EXPECT_EQ(libraries.Marked(), c.loaded == 1) << said;
    libraries.ClearMark();
    EXPECT_EQ(LinesNaming(said, library), c.grant ? 1u : 0u) << said;
    if (c.grant) {
      EXPECT_NE(said.find("lets user " + std::to_string(AnotherUserThanThis()) + " write it through its access list"),
                std::string::npos)
          << said;
    }
  }
}

// The system's loader knows a library by the name it was loaded by: each load of another file is of
// that file, and the same file loaded twice is one library, which stays while either load holds it.
TEST(PlatDynamicLibrary, EachLoadIsOfTheFileItJudgedThoughDescriptorNumbersComeAgain) {
  TempFolder temp;
  const std::filesystem::path mark = temp.Path() / "ran";
  ::setenv("VELMORA_LOAD_MARK", mark.c_str(), 1);
  std::string error;
  const auto first = DynamicLibrary::Load(ORDINAL_TEST_LIBRARY, error);
  ASSERT_NE(first, nullptr) << error;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A file of its own each round, so its constructor runs whether or not the last one was unloaded.
    const std::filesystem::path marking = temp.Path() / ("libmarking" + std::to_string(round) + ".so");
    std::filesystem::copy_file(LOAD_MARK_LIBRARY, marking);
    const auto other = DynamicLibrary::Load(marking.string(), error);
    ASSERT_NE(other, nullptr) << error;
    EXPECT_TRUE(std::filesystem::exists(mark)) << "the marking library did not run: another was taken for it";
    EXPECT_EQ(other->Function(3), nullptr) << "the library loaded first was taken for the marking one";
    std::filesystem::remove(mark);
  }
  {
    const auto second = DynamicLibrary::Load(ORDINAL_TEST_LIBRARY, error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(second->Function(3), first->Function(3)) << "the same file loaded twice is one library";
  }
  const auto add = reinterpret_cast<int (*)(int, int)>(first->Function(3));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42) << "the first load still holds the library";
  ::unsetenv("VELMORA_LOAD_MARK");
}

}  // namespace
