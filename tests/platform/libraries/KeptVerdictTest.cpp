// The auditing library keeps its verdicts on the paths the loader tries, so that a library loaded
// again and again is judged once; a kept verdict holds only while everything on the way is as it was
// judged (VerdictCache, built here with the sanitizers the auditing library goes without). What the
// loader's own search finds (here a need, through a DT_RUNPATH) is judged by nothing else: loaded
// once, it is refused when it is loaded again after a folder above it was opened to other users, in
// the same process.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/libraries/DynamicLibrary.h"
#include "platform/libraries/audit/VerdictCache.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/AccessListGrant.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LastingFolder.h"

namespace {

namespace fs = std::filesystem;
using plat::VerdictCache;

// A clock long after anything the tests make, so that every verdict may be kept.
struct timespec LongAfter() { return {std::numeric_limits<time_t>::max() / 2, 0}; }

// A fresh folder below the test's own in the build tree (made when the build was configured), whose
// folders nothing else changes while the tests run, so that a verdict kept there holds till the test
// changes something.
fs::path QuietFolder(const LastingFolder& folder) {
  EXPECT_EQ(folder.WhyNot(), "");
  return folder.Path();
}

// Whether any folder above a path, up to the root, changed since the watch began: the build tree may
// lie in a folder that other programs keep changing (a clone in /tmp, where tests running beside these
// make their files), and every verdict on a way through it then rightly goes.
class WatchAbove {
 public:
  explicit WatchAbove(const fs::path& path) : path_(path), times_(ChangeTimes(path)) {}
  bool Changed() const {
    const std::vector<struct timespec> now = ChangeTimes(path_);
    return !std::equal(times_.begin(), times_.end(), now.begin(), now.end(), [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    });
  }

 private:
  static std::vector<struct timespec> ChangeTimes(const fs::path& path) {
    std::vector<struct timespec> times;
    for (fs::path folder = path.parent_path();; folder = folder.parent_path()) {
      struct stat info {};
      times.push_back(::lstat(folder.c_str(), &info) == 0 ? info.st_ctim : timespec{-1, 0});
      if (folder == folder.root_path()) return times;
    }
  }
  fs::path path_;
  std::vector<struct timespec> times_;
};

// Runs a case again, on a layout of its own, while a folder above it changed as it asked (Seen's
// aboveChanged), at most a generous number of times; gives what the last run saw.
template <typename Case>
auto UntilNothingAboveChanged(const Case& runCase) {
  constexpr int kRuns = 200;
  auto seen = runCase();
  for (int run = 1; run < kRuns && seen.aboveChanged; ++run) seen = runCase();
  return seen;
}

// Under root: top/mid/libs/libx.so, libs/liblink.so beside it leading to it, and top/mid/linked, a
// link to elsewhere/real, which holds libz.so.
void MakeLayout(const fs::path& root) {
  fs::create_directories(root / "top" / "mid" / "libs");
  fs::create_directories(root / "elsewhere" / "real");
  WriteWholeFile(root / "top" / "mid" / "libs" / "libx.so", "x");
  WriteWholeFile(root / "elsewhere" / "real" / "libz.so", "z");
  fs::create_symlink("libx.so", root / "top" / "mid" / "libs" / "liblink.so");
  fs::create_symlink("../../elsewhere/real", root / "top" / "mid" / "linked");
}

void Chmod(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

// A path judged, judged again unchanged (the kept verdict serves), then judged once more after a
// change on its way (a new verdict); each, for a path asked alone and for one whose folder was asked
// first, as the auditing library asks, whose kept way the path's verdict then builds on.
TEST(PlatVerdictCache, AVerdictServesUntilAnythingOnItsWayChanges) {
  const struct {
    const char* what;
    const char* path;
    std::function<void(const fs::path& root)> change;
  } cases[] = {
      {"a folder two levels up made writable by every user", "top/mid/libs/libx.so",
       [](const fs::path& root) { Chmod(root / "top", 0777); }},
      {"an entry made in the file's own folder", "top/mid/libs/libx.so",
       [](const fs::path& root) { WriteWholeFile(root / "top" / "mid" / "libs" / "new", ""); }},
      {"the file made writable by every user", "top/mid/libs/libx.so",
       [](const fs::path& root) { Chmod(root / "top" / "mid" / "libs" / "libx.so", 0666); }},
      {"the file replaced by another", "top/mid/libs/libx.so",
       [](const fs::path& root) {
         WriteWholeFile(root / "other", "y");
         fs::rename(root / "other", root / "top" / "mid" / "libs" / "libx.so");
       }},
      {"a folder on the way swapped for a copy", "top/mid/libs/libx.so",
       [](const fs::path& root) {
         fs::copy(root / "top", root / "copy", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
         fs::rename(root / "top", root / "old");
         fs::rename(root / "copy", root / "top");
       }},
      {"above where a link on the way leads, a folder made writable by every user", "top/mid/linked/libz.so",
       [](const fs::path& root) { Chmod(root / "elsewhere", 0777); }},
      {"a link on the way led elsewhere", "top/mid/linked/libz.so",
       [](const fs::path& root) {
         fs::create_directories(root / "second");
         WriteWholeFile(root / "second" / "libz.so", "z");
         fs::remove(root / "top" / "mid" / "linked");
         fs::create_symlink("../../second", root / "top" / "mid" / "linked");
       }},
      {"the file that a link beside it leads to, made writable by every user", "top/mid/libs/liblink.so",
       [](const fs::path& root) { Chmod(root / "top" / "mid" / "libs" / "libx.so", 0666); }},
      {"a folder two levels up letting another user write through its access list", "top/mid/libs/libx.so",
       [](const fs::path& root) {
         const std::string why = GrantWriteThroughAccessList(root / "top", AnotherUserThanThis());
         if (!why.empty()) GTEST_SKIP() << why;
       }},
  };
  // What a case saw: the verdicts of two asks before the change and two after, and the judge's calls
  // after each pair.
  struct Seen {
    std::string before[2], after[2];
    int callsBefore = 0, callsAfter = 0;
    bool aboveChanged = false;
  };
  for (const auto& c : cases) {
    for (const bool folderFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (folderFirst ? ", its folder asked first" : ", asked alone"));
      const Seen seen = UntilNothingAboveChanged([&] {
        const LastingFolder temp(KEPT_VERDICT_PARENT "/serves");
        const fs::path root = QuietFolder(temp);
        MakeLayout(root);
        const fs::path path = root / c.path;
        VerdictCache cache(1024, &LongAfter);
        int calls = 0, folderCalls = 0;
        const auto judge = [&calls] { return "verdict " + std::to_string(++calls); };
        const auto judgeFolder = [&folderCalls] { return "folder verdict " + std::to_string(++folderCalls); };
        const auto ask = [&] {
          if (folderFirst) cache.Why(path.parent_path().string(), judgeFolder);
          return cache.Why(path.string(), judge);
        };
        Seen seen;
        const WatchAbove watch(root);
        for (std::string& verdict : seen.before) verdict = ask();
        seen.callsBefore = calls;
        c.change(root);
        for (std::string& verdict : seen.after) verdict = ask();
        seen.callsAfter = calls;
        seen.aboveChanged = watch.Changed();
        return seen;
      });
      if (::testing::Test::IsSkipped()) return;
      EXPECT_EQ(seen.before[0], "verdict 1");
      EXPECT_EQ(seen.before[1], "verdict 1");
      EXPECT_EQ(seen.callsBefore, 1) << "judged again, unchanged";
      EXPECT_EQ(seen.after[0], "verdict 2");
      EXPECT_EQ(seen.after[1], "verdict 2");
      EXPECT_EQ(seen.callsAfter, 2);
    }
  }
}

// A path that is not there, and one whose way changed too lately to tell a later change by its change
// time (here the clock stands a second after the last change of the folder far up), are judged at
// every look.
TEST(PlatVerdictCache, NothingIsKeptOfAMissingPathOrAWayJustChanged) {
  const LastingFolder temp(KEPT_VERDICT_PARENT "/unkept");
  const fs::path root = QuietFolder(temp);
  MakeLayout(root);
  struct stat top {};
  ASSERT_EQ(::stat((root / "top").c_str(), &top), 0);
  static struct timespec now;
  now = {top.st_ctim.tv_sec + 1, top.st_ctim.tv_nsec};
  const struct {
    const char* what;
    VerdictCache::Clock clock;
    const char* path;
  } cases[] = {
      {"a missing path", &LongAfter, "top/mid/libs/libnone.so"},
      {"a way just changed", [] { return now; }, "top/mid/libs/libx.so"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VerdictCache cache(1024, c.clock);
    int calls = 0;
    const auto judge = [&calls] { return std::to_string(++calls); };
    const std::string path = (root / c.path).string();
    EXPECT_EQ(cache.Why(path, judge), "1");
    EXPECT_EQ(cache.Why(path, judge), "2");
    EXPECT_EQ(cache.Size(), 0u);
  }
}

// Past its bound the cache starts afresh, and stays right: many paths in one folder, whose kept way the
// first of them build on, then a change to that folder, seen by a path kept after the folder's own
// verdict was dropped.
TEST(PlatVerdictCache, PastItsBoundItStartsAfreshAndStaysRight) {
  constexpr std::size_t kBound = 8;
  struct Seen {
    std::size_t largest = 0;
    int calls = 0;
    std::string lastKept, lastAfterChange;
    bool aboveChanged = false;
  };
  const Seen seen = UntilNothingAboveChanged([&] {
    const LastingFolder temp(KEPT_VERDICT_PARENT "/bound");
    const fs::path folder = QuietFolder(temp) / "many";
    fs::create_directories(folder);
    for (int file = 0; file < 100; ++file) WriteWholeFile(folder / ("lib" + std::to_string(file) + ".so"), "");
    VerdictCache cache(kBound, &LongAfter);
    int calls = 0;
    const auto judge = [&calls] { return std::to_string(++calls); };
    Seen seen;
    const WatchAbove watch(folder);
    cache.Why(folder.string(), judge);
    for (int round = 0; round < 2; ++round) {
      for (int file = 0; file < 100; ++file) {
        cache.Why((folder / ("lib" + std::to_string(file) + ".so")).string(), judge);
        seen.largest = std::max(seen.largest, cache.Size());
      }
    }
    seen.calls = calls;
    const std::string last = (folder / "lib99.so").string();
    seen.lastKept = cache.Why(last, judge);
    Chmod(folder, 0777);
    seen.lastAfterChange = cache.Why(last, judge);
    seen.aboveChanged = watch.Changed();
    return seen;
  });
  EXPECT_LE(seen.largest, kBound);
  EXPECT_EQ(seen.calls, 201) << "each judged at every round: no bound of 8 holds 100 paths";
  EXPECT_EQ(seen.lastKept, "201") << "the last kept";
  EXPECT_EQ(seen.lastAfterChange, "202");
}

// Waits till everything below root, and every folder from it up to the root, changed long enough ago
// for a verdict on a path there to be kept. A folder on the way that something else keeps changing may
// never settle: after a generous while the case goes on, and holds all the same, with no kept verdict
// to outlive.
void WaitTillSettled(const fs::path& root) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    time_t latest = 0;
    const auto see = [&latest](const fs::path& path) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) == 0) latest = std::max(latest, info.st_ctim.tv_sec);
    };
    for (const auto& entry : fs::recursive_directory_iterator(root)) see(entry.path());
    for (fs::path folder = root; see(folder), folder != folder.root_path();) folder = folder.parent_path();
    if (VerdictCache::SystemTime().tv_sec > latest + VerdictCache::kSettledSeconds ||
        std::chrono::steady_clock::now() > giveUp)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

TEST(PlatLoaderAuditVerdicts, ANeedLoadedAgainAfterAFolderAboveWasOpenedIsJudgedAgain) {
  const struct {
    const char* what;
    bool asRoot;
    void (*open)(const fs::path& folder);
    const char* because;
  } cases[] = {
      {"made writable by every user", false, [](const fs::path& folder) { Chmod(folder, 0777); },
       "is writable by every user"},
      {"given to another user", true,
       [](const fs::path& folder) {
         ASSERT_EQ(::chown(folder.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
       },
       "belongs to another user"},
  };
  // Each case in a folder of its own, where the needing library names $ORIGIN/../top/mid/libs in its
  // DT_RUNPATH; made first and left to settle, so that verdicts on them are kept.
  const LastingFolder temp(KEPT_VERDICT_PARENT "/loads");
  ASSERT_EQ(temp.WhyNot(), "");
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const fs::path root = temp.Path() / std::to_string(index);
    fs::create_directories(root / "own");
    fs::create_directories(root / "top" / "mid" / "libs");
    fs::copy_file(NEEDING_BELOW_LIBRARY, root / "own" / fs::path(NEEDING_BELOW_LIBRARY).filename());
    fs::copy_file(NEEDED_BELOW_LIBRARY, root / "top" / "mid" / "libs" / fs::path(NEEDED_BELOW_LIBRARY).filename());
  }
  WaitTillSettled(temp.Path());
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const auto& c = cases[index];
    SCOPED_TRACE(c.what);
    if (c.asRoot && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << c.what << ": only root can give a folder to another user\n";
      continue;
    }
    const fs::path root = temp.Path() / std::to_string(index), top = root / "top",
                   needing = root / "own" / fs::path(NEEDING_BELOW_LIBRARY).filename();
    std::string error;
    ASSERT_NE(plat::DynamicLibrary::Load(needing.string(), error), nullptr) << error;  // loaded and unloaded
    c.open(top);
    EXPECT_FALSE(plat::DynamicLibrary::Load(needing.string(), error)) << "loaded again";
    EXPECT_NE(error.find(fs::path(NEEDED_BELOW_LIBRARY).filename().string() + " is not used: the folder " +
                         top.string() + " " + c.because),
              std::string::npos)
        << error;
  }
}

}  // namespace
