// Walking a path as the system resolves it: links followed from where they stand, ".." from where the
// walk stands, loops stopped; and the judge of links that a save uses.

#include "platform/files/PathWalk.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/files/FileTrust.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"

namespace {

namespace fs = std::filesystem;

constexpr gid_t kNobodysGroup = 65534;  // nobody's own group

// Makes the folder and its parents, then sets the owner and mode explicitly, so the umask in force
// does not decide the mode. Giving it to another owner needs root, which is why cases passing
// foreignuser::kNobody set needsRoot. Returns the path so that calls can nest.
fs::path Folder(const fs::path& folder, mode_t mode = 0755, uid_t owner = ::geteuid(), gid_t group = ::getegid()) {
  fs::create_directories(folder);
  EXPECT_EQ(::chown(folder.c_str(), owner, group), 0);
  EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
  return folder;
}

// lchown changes the link itself, not its target. A link of the effective user keeps the effective
// group; any other owner gets kNobodysGroup. Returns the link so a case can walk it directly.
fs::path Link(const fs::path& to, const fs::path& link, uid_t owner = ::geteuid()) {
  fs::create_symlink(to, link);
  EXPECT_EQ(::lchown(link.c_str(), owner, owner == ::geteuid() ? ::getegid() : kNobodysGroup), 0);
  return link;
}

// Each case lays out a tree in a fresh temporary folder and walks one path, judging links as a
// save does or not at all. It then checks the error number, the refusal text and, when one is
// given, where the walk arrived.
TEST(PathWalk, APathLeadsWhereTheSystemOpensIt) {
  struct Case {
    const char* what;
    bool needsRoot;
    bool judgedAsForASave;  // links judged by plat::WhyLinkIsNotFollowed, else not judged
    // Lays out the case below root; answers the path walked and where it must lead ("" when not).
    std::function<std::pair<fs::path, fs::path>(const fs::path& root)> layOut;
    // errno the walk must report; 0 both for arriving and for a refusal.
    int errorNumber;
    // A fragment the refusal must contain; null means the walk must not refuse.
    const char* refusedBecause;
  };
  const Case cases[] = {
      {"\"..\" after a link into another user's folder", true, false,
       [](const fs::path& root) {
         // Both "theirs" and "theirs/deep" belong to nobody, while the link put in "mine" is this
         // user's.
         Folder(Folder(root / "theirs", 0755, foreignuser::kNobody, kNobodysGroup) / "deep", 0755, foreignuser::kNobody,
                kNobodysGroup);
         Link(root / "theirs" / "deep", Folder(root / "mine") / "link");
         // The ".." is taken from where the link led (theirs/deep), so the walk reaches
         // theirs/tool, not mine/tool as cleaning up the text of the path would give.
         return std::pair{root / "mine" / "link" / ".." / "tool", root / "theirs" / "tool"};
       },
       0, nullptr},
      {"this user's own links, relative and absolute, one to the next", false, true,
       [](const fs::path& root) {
         std::ofstream(Folder(root / "store") / "real.vm") << "x";
         // A relative target resolves from the link's own folder: mine/../store/real.vm is
         // store/real.vm.
         Link("../store/real.vm", Folder(root / "mine") / "inner.vm");
         // The absolute link leads to the relative one, giving a chain of two links, both this
         // user's, which the judge lets through.
         Link(root / "mine" / "inner.vm", root / "outer.vm");
         return std::pair{root / "outer.vm", root / "store" / "real.vm"};
       },
       0, nullptr},
      {"\".\", \"..\" and doubled separators", false, false,
       [](const fs::path& root) {
         Folder(root / "a" / "b");
         // Built as a string so the doubled separator stays literal. Trace: a//./b is a/b, then
         // ../b is a/b again, then ./x.vm is a/b/x.vm. x.vm need not exist to be reached.
         return std::pair{fs::path(root.string() + "/a//./b/../b/./x.vm"), root / "a" / "b" / "x.vm"};
       },
       0, nullptr},
      {"a loop of links", false, false,
       [](const fs::path& root) {
         // a.vm leads to b.vm and back to a.vm, so the walk must stop with ELOOP instead of going
         // round forever.
         Link("b.vm", Folder(root / "mine") / "a.vm");
         Link("a.vm", root / "mine" / "b.vm");
         return std::pair{root / "mine" / "a.vm", fs::path()};
       },
       ELOOP, nullptr},
      {"a missing folder on the way", false, false,
       [](const fs::path& root) { return std::pair{root / "absent" / "x.vm", fs::path()}; }, ENOENT, nullptr},
      {"another user's link in a folder every user may write, not sticky", true, true,
       [](const fs::path& root) {
         // In a 0777 folder without the sticky bit, a link of nobody's is refused; the walked path
         // is the link itself.
         return std::pair{Link(root / "secret.vm", Folder(root / "team", 0777) / "doc.vm", foreignuser::kNobody),
                          fs::path()};
       },
       0, "belongs to another user (uid 65534)"},
      {"another user's link in a folder a group with another member may write", true, true,
       [](const fs::path& root) {
         // Owned by this user but writable by kNobodysGroup.
         const fs::path team = Folder(root / "team", 0775, ::geteuid(), kNobodysGroup);
         return std::pair{Link(root / "secret.vm", team / "doc.vm", foreignuser::kNobody), fs::path()};
       },
       0, "belongs to another user (uid 65534)"},
      {"this user's link in a folder a group with another member may write", true, true,
       [](const fs::path& root) {
         // The link is this user's, so the refusal must come from the folder's group and not from
         // the link's owner.
         return std::pair{Link(root / "secret.vm", Folder(root / "team", 0775, ::geteuid(), kNobodysGroup) / "doc.vm"),
                          fs::path()};
       },
       0, "which has another member"},
      {"this user's link in a sticky folder every user may write", false, true,
       [](const fs::path& root) {
         // With the sticky bit, this user's link is followed and leads to secret.vm, even though
         // nothing is there.
         return std::pair{Link(root / "secret.vm", Folder(root / "tmp", 01777) / "doc.vm"), root / "secret.vm"};
       },
       0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Skipped with a printed note, not failed, when the effective user is not root.
    if (c.needsRoot && ::geteuid() != 0) {
      std::printf("skipped \"%s\": only root can give a file to another user\n", c.what);
      continue;
    }
    // A fresh folder per case, since cases reuse names such as "mine" and "team".
    TempFolder folder;
    const auto [walked, expected] = c.layOut(folder.Path());
    const plat::PathWalkResult walk =
        plat::WalkPath(walked, c.judgedAsForASave ? plat::PathStepJudge(plat::WhyLinkIsNotFollowed) : nullptr);
    EXPECT_EQ(walk.errorNumber, c.errorNumber);
    if (c.refusedBecause) {
      EXPECT_NE(walk.refusal.find(c.refusedBecause), std::string::npos) << walk.refusal;
      // In every refusing case the refused link is the last name of the walked path, so the walk
      // stops at the whole path.
      EXPECT_EQ(walk.stoppedAt, walked);
    } else {
      EXPECT_EQ(walk.refusal, "");
    }
    // Cases ending in an error or a refusal give no destination, so arrival is not checked for
    // them.
    if (!expected.empty()) {
      EXPECT_TRUE(walk.Arrived());
      EXPECT_EQ(walk.reached, expected);
    }
  }
}

// The walk hands back the folder that holds what it reached, as it opened it, and the name there: a
// caller goes on from them even after the folder was moved away and another put under its name.
TEST(PathWalk, TheFolderHandedBackIsTheOneWalkedWhateverItsNameLeadsToLater) {
  struct Case {
    const char* what;
    const char* walked;  // below the test folder
    const char* folder;  // the folder handed back, below the test folder ("" for the test folder)
    // The name of what was reached, within the folder handed back.
    const char* name;
    bool exists;
  };
  const Case cases[] = {
      {"a file", "docs/IBM.vm", "docs", "IBM.vm", true},
      {"a name not there yet", "docs/new.vm", "docs", "new.vm", false},
      {"a folder", "docs/inner", "docs", "inner", true},
      {"a folder reached by \"..\"", "docs/inner/..", "", "docs", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    Folder(root.Path() / "docs" / "inner");
    std::ofstream(root.Path() / "docs" / "IBM.vm") << "x";
    const fs::path folder = root.Path() / c.folder;
    struct stat before {};
    // The folder's device and inode, recorded before the walk, identify it after it is moved.
    ASSERT_EQ(::stat(folder.c_str(), &before), 0);

    const plat::PathWalkResult walk = plat::WalkPath(root.Path() / c.walked);
    ASSERT_TRUE(walk.Arrived()) << walk.refusal << walk.errorNumber;
    EXPECT_EQ(walk.exists, c.exists);
    EXPECT_EQ(walk.name, c.name);
    // The name "docs" is now taken by a new, empty folder, so a lookup by path would find a
    // different folder.
    fs::rename(root.Path() / "docs", root.Path() / "moved");
    Folder(root.Path() / "docs");
    struct stat handedBack {}, there {};
    ASSERT_EQ(::fstat(walk.folder.Get(), &handedBack), 0);
    // The descriptor still refers to the folder that was walked, now under the name "moved".
    EXPECT_EQ(handedBack.st_ino, before.st_ino);
    EXPECT_EQ(handedBack.st_dev, before.st_dev);
    // The lookup goes through the held descriptor and not the path, so it finds the name only
    // where it existed before the move.
    EXPECT_EQ(::fstatat(walk.folder.Get(), c.name, &there, AT_SYMLINK_NOFOLLOW) == 0, c.exists);
  }
  // The root has no folder holding it, so the walk hands back an empty name but still arrives.
  const plat::PathWalkResult walk = plat::WalkPath("/");
  EXPECT_TRUE(walk.Arrived());
  EXPECT_EQ(walk.name, "") << "the root is held by no folder";
  EXPECT_EQ(walk.reached, "/");
}

}  // namespace
