#include "platform/system/FileTrust.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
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

#include "platform/system/AtomicFile.h"
#include "platform/system/TrustedSearch.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/ScopedEnvironment.h"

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

// An access list in the layout the system keeps it in its extended attribute: a version word, then
// per entry its kind, its permission bits and the user or group it names.
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};
constexpr std::uint16_t kOwner = 0x01, kNamedUser = 0x02, kOwningGroup = 0x04, kNamedGroup = 0x08, kMask = 0x10,
                        kOthers = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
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
  // The system takes only lists in the order of the entries' kinds.
  std::stable_sort(entries.begin(), entries.end(), [](const AclEntry& a, const AclEntry& b) { return a.tag < b.tag; });
  std::string bytes;
  const auto put = [&bytes](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(std::uint32_t{2});
  for (const AclEntry& entry : entries) {
    put(entry.tag);
    put(entry.permissions);
    put(entry.id);
  }
  ASSERT_EQ(::setxattr(path.c_str(), attribute, bytes.data(), bytes.size(), 0), 0)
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

// What a refusal says: the reason, then the advice given with it ("" when none).
struct Said {
  std::string refusal;
  std::string advice;
};

// How a settings file is judged: opened, then judged by what was opened.
Said SettingsFileJudged(const fs::path& file) {
  const plat::TrustedFile opened = plat::OpenIfNoOtherUserCouldChange(file);
  if (opened.fd >= 0) ::close(opened.fd);
  return {opened.refusal, plat::MendWords(opened)};
}

// How the desktop's opener is looked for: by its bare name in PATH, here only the folder it stands in.
Said OpenerFound(const fs::path& opener) {
  const ScopedEnvironment path("PATH", opener.parent_path().string());
  std::string why;
  const fs::path found = plat::FindInSearchPath(opener.filename().string(), plat::CodeKind::program, why);
  return {found.empty() ? why : "found " + found.string(), ""};
}

struct RefusalCase {
  const char* what;
  bool needsRoot;
  Said (*judge)(const fs::path& file);
  // Lays out the case below root; answers the file to judge and what must be said of it.
  std::function<std::pair<fs::path, Said>(const fs::path& root)> layOut;
};

// A folder of nobody's directly in a sticky folder every user may write (as /tmp is).
fs::path TheirFolderInASticky(const fs::path& root) {
  const fs::path theirs = MakeFolder(MakeFolder(root / "open", 01777) / "theirs", 0755);
  ::chown(theirs.c_str(), foreignuser::kNobody, kNogroup);
  return theirs;
}

// Each refusal names the folder or file that fails, with its own reason, and advises only what mends
// that reason: the mode or access list of a folder or file of the user's own.
TEST(FileTrust, ARefusalNamesWhatFailsAndAdvisesOnlyWhatMendsIt) {
  const std::string belongsToNobody = " belongs to another user (uid " + std::to_string(foreignuser::kNobody) + ")";
  const std::vector<RefusalCase> cases = {
      // The sticky folder is allowed on the way; what fails is the other user's folder in it.
      {"settings below another user's folder directly in a sticky folder", true, SettingsFileJudged,
       [&](const fs::path& root) {
         const fs::path theirs = TheirFolderInASticky(root);
         const fs::path file = MakeFile(theirs / "Korvane" / "dalmux.ini");
         return std::pair{file, Said{"the folder " + theirs.string() + belongsToNobody, ""}};
       }},
      {"another user's opener in their folder directly in a sticky folder", true, OpenerFound,
       [&](const fs::path& root) {
         const fs::path theirs = TheirFolderInASticky(root);
         const fs::path opener = MakeFile(theirs / "xdg-open");
         ::chmod(opener.c_str(), 0755);
         ::chown(opener.c_str(), foreignuser::kNobody, kNogroup);
         return std::pair{opener, Said{opener.string() + " is not used: the folder " + theirs.string() + belongsToNobody,
                                       ""}};
       }},
      {"another user's link directly in a sticky folder, on the way to the settings", true, SettingsFileJudged,
       [&](const fs::path& root) {
         const fs::path mine = MakeFolder(root / "mine", 0700);
         MakeFile(mine / "Korvane" / "dalmux.ini");
         const fs::path link = MakeFolder(root / "open", 01777) / "link";
         fs::create_symlink(mine, link);
         ::lchown(link.c_str(), foreignuser::kNobody, kNogroup);
         return std::pair{link / "Korvane" / "dalmux.ini",
                          Said{"the link " + link.string() + belongsToNobody, ""}};
       }},
      // A folder of the user's own that every user may write: chmod go-w closes it.
      {"settings in this user's folder that every user may write", false, SettingsFileJudged,
       [](const fs::path& root) {
         const fs::path folder = MakeFolder(root / "Korvane", 0777);
         return std::pair{MakeFile(folder / "dalmux.ini"),
                          Said{"the folder " + folder.string() + " is writable by every user",
                               "close it with chmod go-w " + folder.string()}};
       }},
      // A sticky folder of the user's own is meant to stay open to all: nothing to advise.
      {"settings directly in a sticky folder", false, SettingsFileJudged,
       [](const fs::path& root) {
         const fs::path folder = MakeFolder(root / "open", 01777);
         return std::pair{MakeFile(folder / "dalmux.ini"),
                          Said{"the folder " + folder.string() + " is writable by every user", ""}};
       }},
  };
  for (const RefusalCase& refusalCase : cases) {
    SCOPED_TRACE(refusalCase.what);
    if (refusalCase.needsRoot && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << refusalCase.what << ": only root can give a folder to another user\n";
      continue;
    }
    TempFolder folder;
    const auto [file, expected] = refusalCase.layOut(folder.Path());
    const Said said = refusalCase.judge(file);
    EXPECT_EQ(said.refusal, expected.refusal);
    EXPECT_EQ(said.advice, expected.advice);
  }
}

// A folder this user may pass through but not read (mode 0311): its access list is still read, and
// nothing is refused for it.
std::string JudgedThroughAnUnreadableFolder(const fs::path& mine) {
  const fs::path file = MakeFile(mine / "locked" / "dalmux.ini");
  ::chmod(file.c_str(), 0644);
  ::chmod((mine / "locked").c_str(), 0311);
  const Said said = SettingsFileJudged(file);
  const std::string byPath = WhyAnotherUserCouldChange(file);
  ::chmod((mine / "locked").c_str(), 0755);
  std::string failures;
  if (!said.refusal.empty() || !said.advice.empty()) failures += "opened: " + said.refusal + "; " + said.advice + "\n";
  if (!byPath.empty()) failures += "by its path: " + byPath + "\n";
  return failures;
}

// A folder of the user's own, for the user the judging runs as: nobody's under root (root may read
// every folder), else the test's own.
fs::path FolderOfTheJudgingUser(const fs::path& root) {
  ::chmod(root.c_str(), 0755);
  const fs::path mine = MakeFolder(root / "mine", 0755);
  if (::geteuid() == 0) ::chown(mine.c_str(), foreignuser::kNobody, kNogroup);
  return mine;
}

TEST(FileTrust, AFolderThatMayNotBeReadIsJudgedAsAnyOther) {
  TempFolder folder;
  const fs::path mine = FolderOfTheJudgingUser(folder.Path());
  std::string failures;
  if (::geteuid() != 0) failures = JudgedThroughAnUnreadableFolder(mine);
  else if (!foreignuser::AnswerAsNobody([&] { return JudgedThroughAnUnreadableFolder(mine); }, failures))
    failures = "as nobody: " + failures;
  EXPECT_EQ(failures, "");
}

// Without /proc (a chroot, some sandboxes) nothing is refused for a wrong reason: a good file is
// accepted, a new file gets the mode the umask gives, and what cannot be judged without /proc says so.
std::string JudgedWithoutProc(const fs::path& mine) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::umount2("/proc", MNT_DETACH) != 0)
    return std::string("cannot take /proc away: ") + std::strerror(errno);
  if (fs::exists("/proc/self")) return "/proc is still there";
  std::string failures;
  const fs::path good = MakeFile(mine.parent_path() / "Korvane" / "dalmux.ini");
  if (const Said said = SettingsFileJudged(good); !said.refusal.empty())
    failures += "as root, a good file: " + said.refusal + "; " + said.advice + "\n";
  if (const std::string why = WhyAnotherUserCouldChange(good); !why.empty())
    failures += "as root, a good file by its path: " + why + "\n";
  if (!foreignuser::BecomeNobody()) return failures + "cannot become nobody\n";
  ::umask(077);
  const fs::path saved = mine / "new.vm";
  if (const auto result = plat::WriteFileAtomically(saved, "document"); !result.Succeeded())
    failures += "a new file: " + result.failure + "\n";
  struct stat info {};
  if (::stat(saved.c_str(), &info) != 0 || (info.st_mode & 07777) != 0600)
    failures += "a new file under umask 077 is not 0600\n";
  if (const Said said = SettingsFileJudged(saved); !said.refusal.empty())
    failures += "as nobody, a good file: " + said.refusal + "; " + said.advice + "\n";
  // A folder nobody may not read, whose access list could be read only through /proc.
  const fs::path locked = MakeFile(mine / "locked" / "dalmux.ini");
  ::chmod((mine / "locked").c_str(), 0311);
  const std::string expected =
      "the folder " + (mine / "locked").string() +
      " has an access list that cannot be read: the folder may not be read, and /proc, through which it is read "
      "otherwise, is not mounted";
  if (const Said said = SettingsFileJudged(locked); said.refusal != expected || !said.advice.empty())
    failures += "as nobody, through a folder it may not read: " + said.refusal + "; " + said.advice + "\n";
  return failures;
}

TEST(FileTrust, WithoutProcNothingIsRefusedForAWrongReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can take /proc away (in a mount namespace of its own)";
  TempFolder folder;
  const fs::path mine = FolderOfTheJudgingUser(folder.Path());
  std::string failures;
  if (!foreignuser::AnswerFromChild([&] { return JudgedWithoutProc(mine); }, failures)) failures = "the child: " + failures;
  EXPECT_EQ(failures, "");
}

}  // namespace
