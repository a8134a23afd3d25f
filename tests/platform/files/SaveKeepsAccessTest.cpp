// A save is never more open, to anyone, than the file it replaces. A file of the saver's own keeps
// its bits, group and access list; what cannot be kept (a group the saver is not in) leaves it less
// open, also to that group's members, who now count as everyone else; a file with a second name,
// which another user may have made, and another user's file get what a new file would, cut to what
// the old file allowed; a new file gets what the system gives any file made in its folder. Who may read the
// saved file is asked of the system: readers of their own users and groups read it after the save.
//
// The saver is a user of the test's own, whose primary group is its own and who is also in one more
// group; the readers are nobody, another member of the saver's primary group, a member of that other
// group, and a member of a group the saver is not in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FileAccess.h"

namespace save_keeps_access {

namespace fs = std::filesystem;
using namespace fileaccess;

constexpr uid_t kNobody = foreignuser::kNobody;
const std::string kOld = "the document as it was", kNew = "the document as it is saved";

// The ids of the test's own users and groups.
struct Ids {
  unsigned saver = UnknownId(0);       // also the saver's primary group
  unsigned otherGroup = UnknownId(1);  // a group the saver is also in
  unsigned foreignGroup = UnknownId(2);  // a group the saver is not in
  unsigned readers[3] = {UnknownId(3), UnknownId(4), UnknownId(5)};
};

enum class Group { savers, other, foreign };

struct Case {
  const char* what;
  mode_t mode;
  Group group;
  std::vector<AclEntry> list;         // none when empty
  bool secondName = false;            // the file has another name, in a folder beside
  std::vector<AclEntry> folderInherits;  // the folder's default list, none when empty
  // After the save.
  mode_t endsWithMode;
  Group endsInGroup;
  std::vector<AclEntry> endsWithList;
  bool nobodyReads, saversGroupReads, otherGroupReads, foreignGroupReads;
  mode_t umask = 077;  // the saver's
  // The folder is the other group's and gives new files that group (the set-group-id bit), as a team
  // folder does.
  bool teamFolder = false;
  bool noFileYet = false;  // the save makes a new file (mode and group then say nothing)
  bool nobodysFile = false;  // the file the save replaces is nobody's, not the saver's
};

struct Look {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::string list;
};

Look LookOf(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return {static_cast<uid_t>(-1), 0, 0, {}};
  return {info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777), AccessListOf(file)};
}

TEST(SaveKeepsAccess, ASaveIsNeverMoreOpenToAnyoneThanTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "the saver and the readers are users of their own, which only root can become";
  const Ids ids;
  ASSERT_NE(ids.readers[2], 0u) << "no unknown user and group ids";
  const auto gidOf = [&](Group group) {
    return group == Group::savers ? ids.saver : group == Group::other ? ids.otherGroup : ids.foreignGroup;
  };
  const std::vector<AclEntry> readOnlyForNobody = {
      {kOwner, 6}, {kNamedUser, 4, kNobody}, {kOwningGroup, 0}, {kMask, 4}, {kOthers, 0}};
  // A folder's default list: what files made in it get (under the mode they are made with).
  const std::vector<AclEntry> inheritsReadForNobody = {
      {kOwner, 7}, {kNamedUser, 4, kNobody}, {kOwningGroup, 5}, {kMask, 5}, {kOthers, 0}};
  const Case cases[] = {
      // -rw-r-----+ with group::--- : only nobody reads besides the saver.
      {"0600 with a read-only entry for nobody", 0640, Group::savers, readOnlyForNobody, false, {},
       0640, Group::savers, readOnlyForNobody, true, false, false, false},
      {"0600 with a read-write entry for nobody", 0660, Group::savers,
       {{kOwner, 6}, {kNamedUser, 6, kNobody}, {kOwningGroup, 0}, {kMask, 6}, {kOthers, 0}}, false, {},
       0660, Group::savers, {{kOwner, 6}, {kNamedUser, 6, kNobody}, {kOwningGroup, 0}, {kMask, 6}, {kOthers, 0}},
       true, false, false, false},
      {"0640 in the other group of the saver's", 0640, Group::other, {}, false, {},
       0640, Group::other, {}, false, false, true, false},
      // The saver may not give the file that group: the group's share goes with it.
      {"0640 in a group the saver is not in", 0640, Group::foreign, {}, false, {},
       0600, Group::savers, {}, false, false, false, false},
      {"0640 in a group the saver is not in, with a read-only entry for nobody", 0640, Group::foreign,
       {{kOwner, 6}, {kNamedUser, 4, kNobody}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 0}}, false, {},
       0640, Group::savers, readOnlyForNobody, true, false, false, false},
      // Its other name may be nobody's link to a file they may write: the file gets a new file's bits
      // (under the saver's umask of 077).
      {"0666 with a second name", 0666, Group::savers, {}, true, {},
       0600, Group::savers, {}, false, false, false, false},
      // A file without a list stays without one, whatever new files in its folder inherit.
      {"0640 without a list, in a folder whose new files inherit a read entry for nobody", 0640, Group::savers, {},
       false, inheritsReadForNobody, 0640, Group::savers, {}, false, true, false, false},
      // Others count the members of the group the file can no longer have: they get no more than it had.
      {"0604 in a group the saver is not in", 0604, Group::foreign, {}, false, {},
       0600, Group::savers, {}, false, false, false, false},
      // A file with a second name gets no more than a new file would, nor than it had.
      {"0600 with a second name, under a umask of 022", 0600, Group::savers, {}, true, {},
       0600, Group::savers, {}, false, false, false, false, 022},
      {"0660 whose list lets nobody read and write, with a second name, under a umask of 022", 0660, Group::savers,
       {{kOwner, 6}, {kNamedUser, 6, kNobody}, {kOwningGroup, 0}, {kMask, 6}, {kOthers, 0}}, true, {},
       0600, Group::savers, {}, false, false, false, false, 022},
      {"0600 with a second name in a team folder, under a umask of 002", 0600, Group::other, {}, true, {},
       0600, Group::other, {}, false, false, false, false, 002, true},
      // The folder's list gives nobody a read entry, the file's bits gave nobody nothing.
      {"0640 with a second name, in a folder whose new files inherit a read entry for nobody", 0640, Group::savers,
       {}, true, inheritsReadForNobody, 0640, Group::savers,
       {{kOwner, 6}, {kNamedUser, 0, kNobody}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 0}}, false, true, false, false,
       022},
      // A new file gets what the system gives any file made there: the folder's list, not the umask.
      {"a new file in a folder whose new files inherit a read entry for nobody and nothing for others", 0,
       Group::savers, {}, false, inheritsReadForNobody, 0640, Group::savers,
       {{kOwner, 6}, {kNamedUser, 4, kNobody}, {kOwningGroup, 5}, {kMask, 4}, {kOthers, 0}}, true, true, false, false,
       022, false, true},
      // Another user's file becomes the saver's, cut to both what it allowed and what a new file gets:
      // the team read nobody's 0640 and still reads it; everyone else did not and does not.
      {"nobody's 0640 in a team folder, under a umask of 022", 0640, Group::other, {}, false, {},
       0640, Group::other, {}, false, false, true, false, 022, true, false, true},
      {"nobody's 0666 in a team folder, under a umask of 022", 0666, Group::other, {}, false, {},
       0644, Group::other, {}, true, true, true, true, 022, true, false, true},
      {"nobody's 0640 with a second name in a team folder, under a umask of 022", 0640, Group::other, {}, true, {},
       0640, Group::other, {}, false, false, true, false, 022, true, false, true},
      // The new file is the saver's group's, whose members now count as everyone else of the old file.
      {"nobody's 0640 in a group the saver is not in, under a umask of 022", 0640, Group::foreign, {}, false, {},
       0600, Group::savers, {}, false, false, false, false, 022, false, false, true},
      // nobody, no longer the owner, keeps the read entry a new file gives them, which their own file
      // let them have; the saver's group, shut out of nobody's file, stays shut out.
      {"nobody's 0600 in a folder whose new files inherit a read entry for nobody, under a umask of 022", 0600,
       Group::savers, {}, false, inheritsReadForNobody, 0640, Group::savers,
       {{kOwner, 6}, {kNamedUser, 4, kNobody}, {kOwningGroup, 0}, {kMask, 4}, {kOthers, 0}}, true, false, false, false,
       022, false, false, true},
  };
  const Credentials saver{ids.saver, ids.saver, {ids.otherGroup}};
  const Credentials nobody{kNobody, kNobody, {}};
  const Credentials inSaversGroup{ids.readers[0], ids.readers[0], {ids.saver}};
  const Credentials inOtherGroup{ids.readers[1], ids.readers[1], {ids.otherGroup}};
  const Credentials inForeignGroup{ids.readers[2], ids.readers[2], {ids.foreignGroup}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string failure;
    TempFolder root;
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    const fs::path folder = MakeFolder(root.Path() / "docs", 0755), file = folder / "IBM.vm";
    ASSERT_EQ(::chown(folder.c_str(), ids.saver, gidOf(c.teamFolder ? Group::other : Group::savers)), 0);
    if (c.teamFolder) {
      ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    }
    const fs::path made = c.secondName ? MakeFolder(root.Path() / "mine", 0755) / "IBM.vm" : file;
    if (!c.noFileYet) {
      WriteWholeFile(made, kOld);
      ASSERT_EQ(::chown(made.c_str(), c.nobodysFile ? kNobody : ids.saver, gidOf(c.group)), 0);
      ASSERT_EQ(::chmod(made.c_str(), c.mode), 0);
    }
    if (!c.list.empty()) {
      if (const int error = SetAccessList(made, AccessListBytes(c.list)))
        GTEST_SKIP() << made << " takes no access list: " << std::strerror(error);
    }
    if (c.secondName) {
      ASSERT_EQ(::link(made.c_str(), file.c_str()), 0);
    }
    if (!c.folderInherits.empty()) {
      if (const int error = SetAccessList(folder, AccessListBytes(c.folderInherits), kDefaultAttribute))
        GTEST_SKIP() << folder << " takes no access list: " << std::strerror(error);
    }
    const Look before = LookOf(file);
    if (!c.noFileYet) {
      ASSERT_EQ(before.mode, c.mode) << std::oct << before.mode;
      ASSERT_EQ(before.list, c.list.empty() ? "" : AccessListBytes(c.list));
    }
    // What the system gives a file the saver makes there with the mode a save asks for.
    const fs::path touched = folder / "touched";
    ASSERT_TRUE(foreignuser::AnswerFromChild(
        [&]() -> std::string {
          if (!Become(saver)) return "could not become the saver";
          ::umask(c.umask);
          return ::close(::open(touched.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666)) == 0 ? "" : "no file made";
        },
        failure))
        << failure;
    const Look madeByTheSystem = LookOf(touched);

    ASSERT_TRUE(foreignuser::AnswerFromChild(
        [&]() -> std::string {
          if (!Become(saver)) return "could not become the saver";
          ::umask(c.umask);
          return plat::WriteFileAtomically(file, kNew).failure;
        },
        failure))
        << failure;
    ASSERT_EQ(failure, "");

    const Look after = LookOf(file);
    EXPECT_EQ(ReadWholeFile(file), kNew);
    EXPECT_EQ(after.owner, ids.saver);
    EXPECT_EQ(after.group, gidOf(c.endsInGroup));
    EXPECT_EQ(after.mode, c.endsWithMode) << std::oct << after.mode;
    EXPECT_EQ(after.list, c.endsWithList.empty() ? "" : AccessListBytes(c.endsWithList)) << "the access list";
    if (c.noFileYet) {
      EXPECT_EQ(after.mode, madeByTheSystem.mode) << "as the system makes a file: " << std::oct << after.mode;
      EXPECT_EQ(after.group, madeByTheSystem.group);
      EXPECT_EQ(after.list, madeByTheSystem.list) << "the access list the system gives a file made there";
    }
    const auto reads = [&](const Credentials& who) {
      const std::string read = ReadAs(who, file);
      EXPECT_TRUE(read == kNew || read == "(may not read)") << read;
      return read == kNew;
    };
    EXPECT_EQ(reads(nobody), c.nobodyReads) << "nobody";
    EXPECT_EQ(reads(inSaversGroup), c.saversGroupReads) << "a member of the saver's primary group";
    EXPECT_EQ(reads(inOtherGroup), c.otherGroupReads) << "a member of the saver's other group";
    EXPECT_EQ(reads(inForeignGroup), c.foreignGroupReads) << "a member of a group the saver is not in";
    if (c.secondName) {
      EXPECT_EQ(ReadWholeFile(made), kOld) << "the other name keeps the old file";
      EXPECT_EQ(LookOf(made).mode, c.mode);
    }
  }
}

}  // namespace save_keeps_access

namespace save_keeps_access {

// A document's own file is the file it was opened from or last saved to. In a team folder (the team's
// group, no sticky bit) another member moves another document of the saver's, open to the team, over
// the name, or removes the name; the save takes nothing from what stands there, and leaves the
// document no more open than its own file was. The saver reads the written file's identity back from
// the save, and the file under the name must be that file.
TEST(SaveKeepsAccess, OnlyTheDocumentsOwnFileGivesTheSaveItsLook) {
  if (::geteuid() != 0) GTEST_SKIP() << "the saver and the readers are users of their own, which only root can become";
  const Ids ids;
  ASSERT_NE(ids.readers[2], 0u) << "no unknown user and group ids";
  enum class Meanwhile { nothing, anotherDocumentMovedOver, nameRemoved };
  const struct {
    const char* what;
    Meanwhile meanwhile;
    mode_t endsWithMode;
    unsigned endsInGroup;
    bool teamReads;
  } cases[] = {
      {"the document's own 0640 file is still there", Meanwhile::nothing, 0640, ids.otherGroup, true},
      // A new file of the saver's would be 0664 under the umask of 002: the team would read it.
      {"another 0640 document of the saver's was moved over it", Meanwhile::anotherDocumentMovedOver, 0600, ids.saver,
       false},
      {"its name was removed", Meanwhile::nameRemoved, 0600, ids.saver, false},
  };
  const Credentials saver{ids.saver, ids.saver, {ids.otherGroup}};
  const Credentials teamMember{ids.readers[1], ids.readers[1], {ids.otherGroup}};
  const Credentials nobody{kNobody, kNobody, {}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    const fs::path team = MakeFolder(root.Path() / "team", 0770), ibm = team / "IBM.vm", msft = team / "MSFT.vm";
    ASSERT_EQ(::chown(team.c_str(), 0, ids.otherGroup), 0);
    for (const auto& [file, mode] : {std::pair{ibm, c.meanwhile == Meanwhile::nothing ? 0640 : 0600}, {msft, 0640}}) {
      WriteWholeFile(file, kOld);
      ASSERT_EQ(::chown(file.c_str(), ids.saver, ids.otherGroup), 0);
      ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(mode)), 0);
    }
    plat::FileIdentity opened;
    {
      const plat::FileDescriptor fd(::open(ibm.c_str(), O_RDONLY | O_CLOEXEC));
      opened = plat::IdentityOfOpenFile(fd.Get());
    }
    ASSERT_TRUE(opened.known);
    if (c.meanwhile == Meanwhile::anotherDocumentMovedOver) {
      ASSERT_EQ(::rename(msft.c_str(), ibm.c_str()), 0);
    }
    if (c.meanwhile == Meanwhile::nameRemoved) {
      ASSERT_EQ(::unlink(ibm.c_str()), 0);
    }

    std::string failure;
    ASSERT_TRUE(foreignuser::AnswerFromChild(
        [&]() -> std::string {
          if (!Become(saver)) return "could not become the saver";
          ::umask(002);
          const plat::AtomicWriteResult result = plat::WriteFileAtomically(ibm, kNew, {}, opened);
          struct stat info {};
          if (!result.Succeeded() || ::stat(ibm.c_str(), &info) != 0) return result.failure;
          return result.written.IsTheFile(info.st_dev, info.st_ino) ? "" : "the save named another file as written";
        },
        failure))
        << failure;
    ASSERT_EQ(failure, "");

    const Look after = LookOf(ibm);
    EXPECT_EQ(ReadWholeFile(ibm), kNew);
    EXPECT_EQ(after.mode, c.endsWithMode) << std::oct << after.mode;
    EXPECT_EQ(after.group, c.endsInGroup);
    EXPECT_EQ(after.list, "");
    EXPECT_EQ(ReadAs(teamMember, ibm) == kNew, c.teamReads) << "a member of the team";
    EXPECT_EQ(ReadAs(nobody, ibm), "(may not read)");
  }
}

}  // namespace save_keeps_access
