// What a refusal to trust a file says: the folder or file that fails with its own reason, and advice
// only where changing the mode or access list of a file or folder of the user's own mends it; also
// where a folder may not be read, and where /proc is not mounted.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "platform/libraries/DynamicLibrary.h"
#include "platform/files/FileTrust.h"
#include "platform/files/TrustedSearch.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FileAccess.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/ScopedEnvironment.h"

namespace trust_refusal {

namespace fs = std::filesystem;
using plat::WhyAnotherUserCouldChange;

constexpr gid_t kNogroup = 65534;  // the primary group of nobody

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

// How a path is judged by its name alone, as a library or a log is.
Said JudgedByPath(const fs::path& file) { return {WhyAnotherUserCouldChange(file), ""}; }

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

// This user's link u/other to nobody's file t/other (in a folder of this user's): answers the link and
// the file.
std::pair<fs::path, fs::path> LinkToTheirFile(const fs::path& root) {
  const fs::path theirs = MakeFile(root / "t" / "other");
  ::chown(theirs.c_str(), foreignuser::kNobody, kNogroup);
  const fs::path link = MakeFolder(root / "u", 0755) / "other";
  fs::create_symlink(theirs, link);
  return {link, theirs};
}

constexpr char kReplaceIt[] =
    "replace it with a file of your own, since whoever could write it may still hold it open: copy it and move "
    "the copy over it, or move it away and make a new one";

// A folder of nobody's directly in a sticky folder every user may write (as /tmp is).
fs::path TheirFolderInASticky(const fs::path& root) {
  const fs::path theirs = MakeFolder(MakeFolder(root / "open", 01777) / "theirs", 0755);
  ::chown(theirs.c_str(), foreignuser::kNobody, kNogroup);
  return theirs;
}

// Each refusal names the folder or file that fails, with its own reason, and advises only what mends
// that reason: the mode or access list of a folder or file of the user's own.
TEST(TrustRefusal, ARefusalNamesWhatFailsAndAdvisesOnlyWhatMendsIt) {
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
      // What the user named and the file that fails are both named.
      {"this user's link to another user's settings file", true, SettingsFileJudged,
       [&](const fs::path& root) {
         const auto [link, theirs] = LinkToTheirFile(root);
         return std::pair{link, Said{"the link " + link.string() + " leads to the file " + theirs.string() +
                                         ", which" + belongsToNobody,
                                     kReplaceIt}};
       }},
      {"this user's link to another user's file, judged by its name", true, JudgedByPath,
       [&](const fs::path& root) {
         const auto [link, theirs] = LinkToTheirFile(root);
         return std::pair{link, Said{"the link " + link.string() + " leads to the file " + theirs.string() +
                                         ", which" + belongsToNobody,
                                     ""}};
       }},
      {"a path through this user's link to a folder, to another user's file", true, SettingsFileJudged,
       [&](const fs::path& root) {
         const fs::path theirs = MakeFile(root / "t" / "other");
         ::chown(theirs.c_str(), foreignuser::kNobody, kNogroup);
         fs::create_symlink(root / "t", root / "u");
         return std::pair{root / "u" / "other",
                          Said{(root / "u" / "other").string() + " leads to the file " + theirs.string() + ", which" +
                                   belongsToNobody,
                               kReplaceIt}};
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
      std::cout << "[ skipped  ] " << refusalCase.what << ": only root can give a file or folder to another user\n";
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

TEST(TrustRefusal, AFolderThatMayNotBeReadIsJudgedAsAnyOther) {
  TempFolder folder;
  const fs::path mine = FolderOfTheJudgingUser(folder.Path());
  std::string failures;
  if (::geteuid() != 0) failures = JudgedThroughAnUnreadableFolder(mine);
  else if (!foreignuser::AnswerAsNobody([&] { return JudgedThroughAnUnreadableFolder(mine); }, failures))
    failures = "as nobody: " + failures;
  EXPECT_EQ(failures, "");
}

// Without /proc (a chroot, some sandboxes) nothing is refused for a wrong reason: a good file is
// accepted, a new file gets the mode the umask gives, a file saved again keeps its access list (read
// then through the file opened for reading), and what cannot be judged without /proc says so.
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
  // A library is loaded by its judged path, each path judged as the loader opens it: no /proc is needed.
  std::string loadError;
  if (!plat::DynamicLibrary::Load(ORDINAL_TEST_LIBRARY, loadError)) failures += "as root, a library: " + loadError + "\n";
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
  // -rw-r-----+ with a read entry for daemon (uid 1) and group::---.
  const std::string list = fileaccess::AccessListBytes({{fileaccess::kOwner, 6},
                                                        {fileaccess::kNamedUser, 4, 1},
                                                        {fileaccess::kOwningGroup, 0},
                                                        {fileaccess::kMask, 4},
                                                        {fileaccess::kOthers, 0}});
  if (fileaccess::SetAccessList(saved, list) == 0) {
    if (const auto result = plat::WriteFileAtomically(saved, "document again"); !result.Succeeded())
      failures += "a file saved again: " + result.failure + "\n";
    if (fileaccess::AccessListOf(saved) != list || ::stat(saved.c_str(), &info) != 0 ||
        (info.st_mode & 07777) != 0640)
      failures += "a file saved again did not keep its access list and its mode 0640\n";
    // Its owner may not read it either: its list cannot be read, and the file is left to its owner alone
    // rather than opened to its group by bits that showed the list's mask.
    std::string unreadable = list;
    unreadable[6] = 2;  // the owner's entry: -w-
    if (fileaccess::SetAccessList(saved, unreadable) == 0) {
      if (const auto result = plat::WriteFileAtomically(saved, "document a third time"); !result.Succeeded())
        failures += "a file its owner may not read, saved again: " + result.failure + "\n";
      if (!fileaccess::AccessListOf(saved).empty() || ::stat(saved.c_str(), &info) != 0 ||
          (info.st_mode & 07777) != 0200)
        failures += "a file whose access list cannot be read is not left 0200 without a list\n";
    }
  }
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

TEST(TrustRefusal, WithoutProcNothingIsRefusedForAWrongReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can take /proc away (in a mount namespace of its own)";
  TempFolder folder;
  const fs::path mine = FolderOfTheJudgingUser(folder.Path());
  std::string failures;
  if (!foreignuser::AnswerFromChild([&] { return JudgedWithoutProc(mine); }, failures)) failures = "the child: " + failures;
  EXPECT_EQ(failures, "");
}

}  // namespace trust_refusal
