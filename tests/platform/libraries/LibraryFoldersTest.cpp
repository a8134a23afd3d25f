// The folders a bare library name is looked for in hold every folder where the system's loader would
// look for it, in the loader's order: the loader says which it tries (LD_DEBUG=libs), and its cache
// tool which libraries its cache names.

#include "platform/libraries/LibraryFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

// The folders the system's loader lists as it searches for a library that is nowhere, by the list's
// kind ("LD_LIBRARY_PATH", "system search path"), each once, in its order; the loader is asked through
// /bin/true with that library to put in first.
std::vector<fs::path> FoldersTheLoaderTries(const std::string& loaderPath, const std::string& kind) {
  TempFolder temp;
  const fs::path said = temp.Path() / "said";
  std::vector<std::string> variables = {"LD_DEBUG=libs", "LD_PRELOAD=libvelmora-nowhere-at-all.so",
                                        "LD_LIBRARY_PATH=" + loaderPath, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = "/bin/true";
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::vector<fs::path> folders;
  std::istringstream lines(ReadWholeFile(said));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find("search path="), end = line.find("\t\t(" + kind + ")");
    if (start == std::string::npos || end == std::string::npos) continue;
    std::istringstream entries(line.substr(start + 12, end - start - 12));
    for (std::string folder; std::getline(entries, folder, ':');)
      if (std::find(folders.begin(), folders.end(), fs::path(folder)) == folders.end()) folders.emplace_back(folder);
    break;
  }
  return folders;
}

// Whether every folder of part stands in whole, in the same order.
bool InOrderWithin(const std::vector<fs::path>& part, const std::vector<fs::path>& whole) {
  auto at = whole.begin();
  for (const fs::path& folder : part) {
    at = std::find(at, whole.end(), folder);
    if (at == whole.end()) return false;
  }
  return true;
}

std::string Listed(const std::vector<fs::path>& folders) {
  std::string text;
  for (const fs::path& folder : folders) text += folder.string() + "\n";
  return text;
}

TEST(PlatLibraryFolders, TheLoadersSearchPathIsSearchedWithTheSubfoldersTheLoaderTries) {
  const std::string loaderPath = "/opt/velmora-a/lib:/opt/velmora-b/lib";
  const std::vector<fs::path> loaderTries = FoldersTheLoaderTries(loaderPath, "LD_LIBRARY_PATH");
  if (loaderTries.empty()) GTEST_SKIP() << "the system's loader does not say which folders it tries";
  const auto restore = ScopedEnvironment::Keeping({"LD_LIBRARY_PATH"});
  ::setenv("LD_LIBRARY_PATH", loaderPath.c_str(), 1);
  const std::vector<fs::path> searched = WithLoaderSubfolders(LoaderSearchPathFolders());
  EXPECT_TRUE(InOrderWithin(loaderTries, searched)) << "the loader tries:\n"
                                                    << Listed(loaderTries) << "searched:\n"
                                                    << Listed(searched);
  EXPECT_EQ(searched.back(), "/opt/velmora-b/lib") << "a folder comes after its subfolders";
}

TEST(PlatLibraryFolders, TheSystemsFoldersAreSearchedWhereTheLoaderLooks) {
  const std::vector<fs::path> searched = WithLoaderSubfolders(SystemLibraryFolders());
  const std::vector<fs::path> loaderTries = FoldersTheLoaderTries("", "system search path");
  if (loaderTries.empty()) GTEST_SKIP() << "the system's loader does not say which folders it tries";
  EXPECT_TRUE(InOrderWithin(loaderTries, searched)) << "the loader tries:\n"
                                                    << Listed(loaderTries) << "searched:\n"
                                                    << Listed(searched);
  // Every folder of a library in the loader's cache, but those of processor levels, which the cache
  // names whether or not this processor has them.
  FILE* cache = ::popen("/sbin/ldconfig -p 2>/dev/null", "r");
  ASSERT_NE(cache, nullptr);
  std::string missing;
  char line[4096];
  while (std::fgets(line, sizeof line, cache)) {
    const std::string text(line);
    const std::size_t arrow = text.find("=> /");
    if (arrow == std::string::npos || text.find("glibc-hwcaps") != std::string::npos) continue;
    const fs::path folder = fs::path(text.substr(arrow + 3, text.find_last_not_of("\n") - arrow - 2)).parent_path();
    if (std::find(searched.begin(), searched.end(), folder) == searched.end()) missing += folder.string() + "\n";
  }
  ::pclose(cache);
  EXPECT_EQ(missing, "") << "folders of the loader's cache not searched";
}

// The configuration's own words: comments, includes relative to the file and by pattern (one that
// includes itself ends), several folders on a line, hardware lines and relative names, which the
// loader's cache tool passes over.
TEST(PlatLibraryFolders, TheLoadersConfigurationIsReadWithItsIncludes) {
  TempFolder temp;
  WriteWholeFile(temp.Path() / "ld.so.conf", "# the system's\n/opt/first\ninclude conf.d/*.conf\n/opt/last # after\n");
  WriteWholeFile(temp.Path() / "conf.d" / "b.conf", "/opt/b1, /opt/b2\n");
  WriteWholeFile(temp.Path() / "conf.d" / "a.conf", "relative/lib\n\n   /opt/a\nhwcap 1 something\ninclude loop.inc\n");
  WriteWholeFile(temp.Path() / "conf.d" / "loop.inc",
                 "/opt/loop\ninclude " + (temp.Path() / "conf.d" / "loop.inc").string() + "\n");
  const std::vector<fs::path> folders = SystemLibraryFolders(temp.Path() / "ld.so.conf");
  ASSERT_GE(folders.size(), 6u);
  EXPECT_EQ(std::vector<fs::path>(folders.begin(), folders.begin() + 6),
            (std::vector<fs::path>{"/opt/first", "/opt/a", "/opt/loop", "/opt/b1", "/opt/b2", "/opt/last"}));
  EXPECT_EQ(folders.back(), "/usr/lib") << "the loader's own folders come last";
}

}  // namespace
