// What a save may give a file, worked out from permissions alone (no file, no root): a new file in a
// folder with or without a default access list, and permissions cut to be no more open than a file's.
// The expected lists are worked out by hand from how the system decides access with a list: a user a
// list names gets their entry, a member of the owning or a named group what those entries allow (under
// the mask), anyone else the others' entry.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/AccessNarrowing.h"
#include "tests/support/FileAccess.h"

namespace {

using namespace fileaccess;
constexpr std::uint32_t kAnn = 4001, kTeam = 4002;

plat::AccessListCopy List(const std::vector<AclEntry>& entries) { return {true, AccessListBytes(entries), 0}; }

struct Expected {
  mode_t mode;
  std::vector<AclEntry> list;  // none when empty
};

void ExpectPermissions(const plat::FilePermissions& got, const Expected& expected) {
  EXPECT_EQ(got.mode, expected.mode) << std::oct << got.mode;
  EXPECT_EQ(got.list.present, !expected.list.empty());
  EXPECT_EQ(got.list.bytes, expected.list.empty() ? "" : AccessListBytes(expected.list));
}

TEST(AccessNarrowing, ANewFileGetsTheFoldersDefaultListCutToTheModeAskedForOrTheUmask) {
  const struct {
    const char* what;
    plat::AccessListCopy folderDefault;
    mode_t requested;
    Expected expected;
  } cases[] = {
      {"no default list: the umask", {}, 0666, {0644, {}}},
      {"a private file asked for: the umask", {}, 0600, {0600, {}}},
      // The umask does not apply: ann keeps her read entry, the mask and others are cut to 0666.
      {"a default list naming ann", List({{kOwner, 7}, {kNamedUser, 5, kAnn}, {kOwningGroup, 7}, {kMask, 7}, {kOthers, 5}}),
       0666, {0664, {{kOwner, 6}, {kNamedUser, 5, kAnn}, {kOwningGroup, 7}, {kMask, 6}, {kOthers, 4}}}},
      {"a default list naming ann, a private file asked for",
       List({{kOwner, 7}, {kNamedUser, 5, kAnn}, {kOwningGroup, 7}, {kMask, 7}, {kOthers, 5}}), 0600,
       {0600, {{kOwner, 6}, {kNamedUser, 5, kAnn}, {kOwningGroup, 7}, {kMask, 0}, {kOthers, 0}}}},
      // Three entries are the bits alone: the system keeps no list.
      {"a default list of the bits alone", List({{kOwner, 7}, {kOwningGroup, 5}, {kOthers, 0}}), 0666, {0640, {}}},
      {"a default list that could not be read", {false, {}, EACCES}, 0666, {0600, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPermissions(plat::NewFilePermissions(c.folderDefault, c.requested, 022), c.expected);
  }
}

TEST(AccessNarrowing, CutPermissionsLetNoOneDoMoreThanTheLimitDid) {
  const plat::FilePermissions open0644{0644, {}};
  const struct {
    const char* what;
    plat::FilePermissions wanted, limit;
    bool sameGroup;
    Expected expected;
  } cases[] = {
      {"bits under bits", open0644, {0600, {}}, true, {0600, {}}},
      // The members of the old group count as anyone else in a file of another group.
      {"a group that changes: anyone else gets no more than its members had", open0644, {0604, {}}, false, {0600, {}}},
      // Ann read nothing as a user the list named; in a file without her entry she would read as
      // anyone else, and the team's members as its group, which read nothing either.
      {"a user the limit shut out", open0644,
       {0640, List({{kOwner, 6}, {kNamedUser, 0, kAnn}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 4}})}, true,
       {0600, {}}},
      {"a group the limit shut out", open0644,
       {0644, List({{kOwner, 6}, {kOwningGroup, 4}, {kNamedGroup, 0, kTeam}, {kMask, 4}, {kOthers, 4}})}, true,
       {0640, {}}},
      // Ann's entry stays, cut to what she had (anyone else's, nothing), so that she does not read as
      // a member of the group.
      {"a user the limit does not name",
       {0664, List({{kOwner, 6}, {kNamedUser, 6, kAnn}, {kOwningGroup, 4}, {kMask, 6}, {kOthers, 4}})}, {0640, {}},
       true, {0640, {{kOwner, 6}, {kNamedUser, 0, kAnn}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 0}}}},
      {"a user both name keeps what the limit gave",
       {0664, List({{kOwner, 6}, {kNamedUser, 6, kAnn}, {kOwningGroup, 4}, {kMask, 6}, {kOthers, 4}})},
       {0640, List({{kOwner, 6}, {kNamedUser, 4, kAnn}, {kOwningGroup, 0}, {kMask, 4}, {kOthers, 0}})}, true,
       {0640, {{kOwner, 6}, {kNamedUser, 4, kAnn}, {kOwningGroup, 0}, {kMask, 4}, {kOthers, 0}}}},
      {"a limit not known", open0644, {0644, {false, {}, EACCES}}, true, {0600, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPermissions(plat::NoMoreOpenThan(c.wanted, c.limit, c.sameGroup), c.expected);
  }
}

// Another user's file replaced by one of this user's own: a new file's permissions (0644, or a
// folder's default list) cut to what that file allowed, where its owner, now one user among others,
// lands in the group or among everyone else, or in an entry of their own a new file gives them.
TEST(AccessNarrowing, AnotherUsersFileLimitsWhatItsFormerOwnerAndEveryoneElseGetNotTheNewOwner) {
  constexpr uid_t kFormer = 4003, kSaver = 4004;
  const plat::FilePermissions open0644{0644, {}};
  const struct {
    const char* what;
    plat::FilePermissions wanted, limit;
    Expected expected;
  } cases[] = {
      // The team read it, everyone else did not.
      {"their 0640", open0644, {0640, {}}, {0640, {}}},
      {"their 0666: no more than a new file", open0644, {0666, {}}, {0644, {}}},
      // Their owner's bits say nothing of what the saver may do with a file of the saver's own.
      {"their 0444", open0644, {0444, {}}, {0644, {}}},
      // Their owner read nothing; in the saver's file they may land in the group, which read it.
      {"their 0040", open0644, {0040, {}}, {0600, {}}},
      // The former owner, named by a new file, keeps what their file let them as its owner; its group
      // got nothing and gets nothing.
      {"their 0600, a new file naming them",
       {0640, List({{kOwner, 6}, {kNamedUser, 4, kFormer}, {kOwningGroup, 5}, {kMask, 4}, {kOthers, 0}})},
       {0600, {}}, {0640, {{kOwner, 6}, {kNamedUser, 4, kFormer}, {kOwningGroup, 0}, {kMask, 4}, {kOthers, 0}}}},
      {"their 0000, a new file naming them",
       {0640, List({{kOwner, 6}, {kNamedUser, 4, kFormer}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 0}})},
       {0000, {}}, {0600, {{kOwner, 6}, {kNamedUser, 0, kFormer}, {kOwningGroup, 0}, {kMask, 0}, {kOthers, 0}}}},
      // Shut out of their own file as a user named (ann) or counted among everyone else, one lands as
      // anyone else in the new file.
      {"their 0644 shutting ann out", open0644,
       {0644, List({{kOwner, 6}, {kNamedUser, 0, kAnn}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 4}})}, {0600, {}}},
      // The saver's own entry in their list no longer counts: the saver is the owner now.
      {"their 0640 shutting the saver out", open0644,
       {0640, List({{kOwner, 6}, {kNamedUser, 0, kSaver}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 0}})}, {0640, {}}},
      {"their list not known", open0644, {0640, {false, {}, EACCES}}, {0600, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPermissions(plat::NoMoreOpenThan(c.wanted, plat::AsLimitForNewOwner(c.limit, kFormer, kSaver), true),
                      c.expected);
  }
  // The saver's own file limits as it is.
  const plat::FilePermissions own{0600, {}};
  ExpectPermissions(plat::NoMoreOpenThan(open0644, plat::AsLimitForNewOwner(own, kSaver, kSaver), true), {0600, {}});
}

}  // namespace
