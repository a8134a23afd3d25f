#include "platform/system/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <sstream>

#include "platform/system/SearchPath.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/StandardErrorCapture.h"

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

// How many lines of text name file.
std::size_t LinesNaming(const std::string& text, const std::filesystem::path& file) {
  std::size_t lines = 0;
  std::istringstream reader(text);
  for (std::string line; std::getline(reader, line);) lines += line.find(file.string()) != std::string::npos;
  return lines;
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

// A bare name the system's loader finds by rules of its own (here the folders the program names in
// itself) is judged by the file the loader opened: one another user could change is let go again,
// and the refusal is said once. (Its constructor has run by then: only the folders named beforehand
// keep a file from being opened at all.)
TEST(PlatDynamicLibrary, AFileTheSystemLoaderFoundIsLetGoWhenAnotherUserCouldChangeIt) {
  MarkingLibraries libraries;
  const std::filesystem::path folder = LOAD_PROBE_RUNPATH_FOLDER, library = folder / MarkingLibraries::kName;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(LOAD_MARK_LIBRARY, library);
  struct Case {
    const char* what;
    mode_t folderMode;
    int loaded;
  } cases[] = {{"a folder of this user's", 0755, 1}, {"a folder every user may write, sticky", 01777, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    int loaded = -1;
    std::string said;
    {
      StandardErrorCapture capture((libraries.Elsewhere() / "stderr").string());
      loaded = ProbeLoad(libraries.Here(), "", LOAD_PROBE_RUNPATH);
      said = capture.Text();
    }
    if (c.loaded && !libraries.Marked()) {
      std::filesystem::remove_all(folder);
      GTEST_SKIP() << "the system's loader does not look in the folders the program names in itself here (a "
                      "sanitizer's runtime calls it in the program's place)";
    }
    EXPECT_EQ(loaded, c.loaded) << said;
    EXPECT_TRUE(libraries.Marked()) << "the system's loader opened it";
    libraries.ClearMark();
    EXPECT_EQ(LinesNaming(said, library), c.loaded ? 0u : 1u) << said;
    if (!c.loaded) {
      EXPECT_NE(said.find("is writable by every user"), std::string::npos) << said;
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
