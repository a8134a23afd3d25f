#include "platform/system/FileTrust.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"

namespace {

namespace fs = std::filesystem;
using plat::WhyAnotherUserCouldChange;

constexpr gid_t kNogroup = 65534;  // the primary group of nobody

struct TrustCase {
  const char* what;
  bool needsRoot;
  // Lays out the case below root and answers the path to examine.
  std::function<fs::path(const fs::path& root)> layOut;
  // A part of the reason expected, or nullptr when the path is trusted.
  const char* refusedBecause;
};

fs::path MakeFile(const fs::path& file) {
  WriteWholeFile(file, "content");
  return file;
}

fs::path MakeFolder(const fs::path& folder, mode_t mode) {
  fs::create_directories(folder);
  ::chmod(folder.c_str(), mode);
  return folder;
}

// Lays out each case in a fresh folder and checks what judge says of the path it answers.
void ExpectJudged(const std::vector<TrustCase>& cases, std::string (*judge)(const fs::path&)) {
  for (const TrustCase& trustCase : cases) {
    SCOPED_TRACE(trustCase.what);
    if (trustCase.needsRoot && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << trustCase.what << ": only root can give a file to another user\n";
      continue;
    }
    TempFolder folder;
    const std::string why = judge(trustCase.layOut(folder.Path()));
    if (trustCase.refusedBecause)
      EXPECT_NE(why.find(trustCase.refusedBecause), std::string::npos) << why;
    else
      EXPECT_EQ(why, "");
  }
}

TEST(FileTrust, OnlyFilesNoOtherUserCanChangeAreTrusted) {
  const std::vector<TrustCase> cases = {
      {"this user's file in this user's folder", false,
       [](const fs::path& root) { return MakeFile(root / "mine" / "libx.so"); }, nullptr},
      {"a system program reached through links", false, [](const fs::path&) { return fs::path("/bin/sh"); }, nullptr},
      {"this user's file in a folder every user may write, sticky or not", false,
       [](const fs::path& root) { return MakeFile(MakeFolder(root / "open", 01777) / "libx.so"); },
       "is writable by every user"},
      {"a file every user may write", false,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "libx.so");
         ::chmod(file.c_str(), 0666);
         return file;
       },
       "is writable by every user"},
      {"this user's link to a file in a folder every user may write", false,
       [](const fs::path& root) {
         const fs::path target = MakeFile(MakeFolder(root / "open", 01777) / "libx.so");
         fs::create_directories(root / "mine");
         fs::create_symlink(target, root / "mine" / "libx.so");
         return root / "mine" / "libx.so";
       },
       "is writable by every user"},
      {"a folder below one every user may write, not sticky", false,
       [](const fs::path& root) { return MakeFile(MakeFolder(root / "open", 0777) / "mine" / "libx.so"); },
       "is writable by every user"},
      {"this user's folder inside a sticky folder every user may write", false,
       [](const fs::path& root) { return MakeFile(MakeFolder(root / "open", 01777) / "mine" / "libx.so"); }, nullptr},
      {"a relative name", false, [](const fs::path&) { return fs::path("lib/libx.so"); }, "not named from the root"},
      {"a file that is not there", false, [](const fs::path& root) { return root / "absent.so"; }, "cannot be examined"},
      {"this user's file in a folder of another user", true,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "theirs" / "libx.so");
         ::chown((root / "theirs").c_str(), foreignuser::kNobody, kNogroup);
         return file;
       },
       "belongs to another user"},
      {"another user's file in this user's folder", true,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "libx.so");
         ::chown(file.c_str(), foreignuser::kNobody, kNogroup);
         return file;
       },
       "belongs to another user"},
      {"this user's file that another user's group may write", true,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "libx.so");
         ::chown(file.c_str(), ::geteuid(), kNogroup);
         ::chmod(file.c_str(), 0664);
         return file;
       },
       "has another member"},
      {"another user's link in a sticky folder every user may write, to this user's file", true,
       [](const fs::path& root) {
         const fs::path target = MakeFile(root / "mine" / "libx.so");
         const fs::path link = MakeFolder(root / "open", 01777) / "libx.so";
         fs::create_symlink(target, link);
         ::lchown(link.c_str(), foreignuser::kNobody, kNogroup);
         return link;
       },
       "is writable by every user"},
  };
  ExpectJudged(cases, WhyAnotherUserCouldChange);
}

// A path about to be made (a log, a settings folder) is judged by the nearest folder that is there,
// which must be closed to other users while the folders on the way to it may be sticky.
TEST(FileTrust, APathAboutToBeMadeIsJudgedByTheFolderItGoesIn) {
  const std::vector<TrustCase> cases = {
      {"a new file in this user's folder", false, [](const fs::path& root) { return root / "new.log"; }, nullptr},
      {"new folders below this user's folder inside a sticky folder every user may write", false,
       [](const fs::path& root) {
         return MakeFolder(MakeFolder(root / "open", 01777) / "mine", 0755) / "a" / "b" / "new.log";
       },
       nullptr},
      {"a new file in a sticky folder every user may write", false,
       [](const fs::path& root) { return MakeFolder(root / "open", 01777) / "new.log"; }, "is writable by every user"},
      {"new folders in a folder every user may write", false,
       [](const fs::path& root) { return MakeFolder(root / "open", 0777) / "a" / "new.log"; },
       "is writable by every user"},
      {"a relative name", false, [](const fs::path&) { return fs::path("new.log"); }, "not named from the root"},
      {"a file there already, of another user", true,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "old.log");
         ::chown(file.c_str(), foreignuser::kNobody, kNogroup);
         return file;
       },
       "belongs to another user"},
      {"a new file in a folder of another user", true,
       [](const fs::path& root) {
         ::chown(MakeFolder(root / "theirs", 0755).c_str(), foreignuser::kNobody, kNogroup);
         return root / "theirs" / "new.log";
       },
       "belongs to another user"},
  };
  ExpectJudged(cases, plat::WhyAnotherUserCouldChangeOrMake);
}

}  // namespace
