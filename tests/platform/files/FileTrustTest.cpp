#include "platform/files/FileTrust.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FileAccess.h"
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

using fileaccess::AclEntry;
using fileaccess::kMask;
using fileaccess::kNamedGroup;
using fileaccess::kNamedUser;
using fileaccess::kNoId;
using fileaccess::kOthers;
using fileaccess::kOwner;
using fileaccess::kOwningGroup;

// A user and a group other than this user's and root's: nobody's, unless the tests run as nobody.
const uid_t kAnotherUser = ::geteuid() == foreignuser::kNobody ? 1 : foreignuser::kNobody;
const gid_t kAnotherGroup = ::getegid() == kNogroup ? 1 : kNogroup;

// Gives path an access list (or, for a folder, the default list its new entries inherit) of the
// owner's, the owning group's and others' bits of a 0755 file plus extra and a mask.
void SetAcl(const fs::path& path, std::vector<AclEntry> extra, std::uint16_t mask,
            const char* attribute = "system.posix_acl_access") {
  std::vector<AclEntry> entries = {{kOwner, 7, kNoId}};
  entries.insert(entries.end(), extra.begin(), extra.end());
  entries.push_back({kOwningGroup, 5, kNoId});
  entries.push_back({kMask, mask, kNoId});
  entries.push_back({kOthers, 5, kNoId});
  ASSERT_EQ(fileaccess::SetAccessList(path, fileaccess::AccessListBytes(entries), attribute), 0)
      << path << ": " << std::strerror(errno);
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

// Access lists name users and groups beside the owner's: an entry that lets another user or a group
// with another member write counts as the mode's bits would, on the file and on every folder on the
// way, unless the list's mask takes the write bit away.
TEST(FileTrust, AccessListEntriesThatLetAnotherUserWriteAreNotTrusted) {
  const std::vector<TrustCase> cases = {
      {"a named user's write entry on the file", false,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "libx.so");
         SetAcl(file, {{kNamedUser, 6, kAnotherUser}}, 7);
         return file;
       },
       "write it through its access list"},
      {"a named user's write entry on a folder of the path", false,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "lib" / "libx.so");
         SetAcl(root / "mine", {{kNamedUser, 7, kAnotherUser}}, 7);
         return file;
       },
       "write it through its access list"},
      {"a named group with another member", false,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "libx.so");
         SetAcl(file, {{kNamedGroup, 6, kAnotherGroup}}, 7);
         return file;
       },
       "which has another member, write it through its access list"},
      {"a write entry the mask cuts off", false,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "libx.so");
         SetAcl(file, {{kNamedUser, 7, kAnotherUser}, {kNamedGroup, 7, kAnotherGroup}}, 5);
         return file;
       },
       nullptr},
      {"a named user's entry that only reads", false,
       [](const fs::path& root) {
         const fs::path file = MakeFile(root / "mine" / "libx.so");
         SetAcl(file, {{kNamedUser, 5, kAnotherUser}}, 7);
         return file;
       },
       nullptr},
      {"a file that inherits its folder's default list", false,
       [](const fs::path& root) {
         const fs::path folder = MakeFolder(root / "shared", 0755);
         SetAcl(folder, {{kNamedUser, 7, kAnotherUser}}, 7, "system.posix_acl_default");
         return MakeFile(folder / "libx.so");
       },
       "write it through its access list"},
  };
  ExpectJudged(cases, WhyAnotherUserCouldChange);
}

// The system takes ".." from where a link led, not from the name before it; the judge walks the
// path the same way, so it judges what would be opened.
TEST(FileTrust, APathIsJudgedWhereTheSystemWouldResolveIt) {
  const std::vector<TrustCase> cases = {
      {"\"..\" after a link into another user's folder", true,
       [](const fs::path& root) {
         MakeFile(root / "mine" / "tool");
         MakeFile(root / "theirs" / "tool");
         fs::create_directories(root / "theirs" / "deep");
         ::chown((root / "theirs").c_str(), foreignuser::kNobody, kNogroup);
         fs::create_symlink(root / "theirs" / "deep", root / "mine" / "link");
         return root / "mine" / "link" / ".." / "tool";
       },
       "belongs to another user"},
      {"\"..\" after this user's link, within this user's folders", false,
       [](const fs::path& root) {
         MakeFile(root / "mine" / "tool");
         fs::create_directories(root / "mine" / "deep" / "er");
         fs::create_symlink(root / "mine" / "deep" / "er", root / "mine" / "link");
         return root / "mine" / "link" / ".." / ".." / "tool";
       },
       nullptr},
      {"a loop of links", false,
       [](const fs::path& root) {
         fs::create_directories(root / "mine");
         fs::create_symlink("b", root / "mine" / "a");
         fs::create_symlink("a", root / "mine" / "b");
         return root / "mine" / "a";
       },
       "Too many levels of symbolic links"},
  };
  ExpectJudged(cases, WhyAnotherUserCouldChange);
}

// What answer judge gives as a user who is not root: as root, root's files are this user's own, so a
// rule that trusted only this user's files would pass them there; a child of the test that has
// become nobody tells them apart.
std::string JudgedAsAnotherUserThanRoot(const fs::path& path) {
  if (::geteuid() != 0) return WhyAnotherUserCouldChange(path);
  std::string why;
  if (!foreignuser::AnswerAsNobody([&] { return WhyAnotherUserCouldChange(path); }, why)) return "as nobody: " + why;
  return why;
}

TEST(FileTrust, RootsSystemFoldersServeEveryUser) {
  for (const char* path : {"/bin/sh", "/usr/bin/env", "/lib/x86_64-linux-gnu/libc.so.6"}) {
    SCOPED_TRACE(path);
    if (!fs::exists(path)) continue;
    EXPECT_EQ(JudgedAsAnotherUserThanRoot(path), "");
  }
  // A judge that really runs as another user than root refuses what only root's rule could pass.
  TempFolder folder;
  if (::geteuid() == 0) {
    const fs::path file = MakeFile(folder.Path() / "libx.so");
    ::chmod(folder.Path().c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    ::chown(file.c_str(), 1, 1);  // daemon: neither root nor nobody
    EXPECT_NE(JudgedAsAnotherUserThanRoot(file).find("belongs to another user (uid 1)"), std::string::npos);
  }
}

}  // namespace
