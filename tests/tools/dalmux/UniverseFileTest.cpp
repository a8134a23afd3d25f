// The universe file the data manager's settings name is read only when no other user could change
// it: otherwise nothing of it is taken, and the refusal names the file, the reason and what mends it.

#include "tools/dalmux/UniverseFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/AccessListGrant.h"
#include "tests/support/ForeignUser.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMarket[] = "underlying OWN equity 100 0.2 Own Holdings Corp\n";
constexpr gid_t kNogroup = 65534;  // nobody's primary group: it has a member other than this user
constexpr char kReplaceIt[] = "replace it with a file of your own";

struct RefusalCase {
  const char* what;
  // Makes the case out of a market file in a folder of this user's own; answers the path whose
  // fault the refusal names.
  std::function<fs::path(const fs::path& file)> layOut;
  std::string why;  // follows the path it names
  const char* mend;  // part of the advice
};

// Lays out each case around a fresh market file and checks that nothing of it is loaded and that
// the refusal says which file, why and what mends it.
void ExpectRefused(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path folder = temp.Path() / "market";
    const fs::path file = folder / "universe.txt";
    WriteWholeFile(file, kMarket);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    const fs::path blamed = c.layOut(file);
    ASSERT_FALSE(blamed.empty()) << "the case could not be laid out";
    std::string error;
    EXPECT_FALSE(dalmux::LoadUniverseFile(file.string(), error)) << "read a file another user could change";
    const std::string refusal = "the universe file " + file.string() + " is not read: ";
    EXPECT_EQ(error.rfind(refusal, 0), 0u) << error;
    const bool isFolder = blamed == folder;
    EXPECT_NE(error.find((isFolder ? "the folder " : "the file ") + blamed.string() + c.why), std::string::npos) << error;
    EXPECT_NE(error.find(c.mend), std::string::npos) << error;
    EXPECT_EQ(error.find(isFolder ? "replace" : "chmod"), std::string::npos) << error;
    ::chmod(folder.c_str(), 0700);
  }
}

}  // namespace

TEST(DalmuxUniverseFile, ThisUsersOwnFileIsReadAndNoneGivesTheDefault) {
  TempFolder temp;
  const fs::path file = temp.Path() / "universe.txt";
  WriteWholeFile(file, kMarket);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  std::string error;
  const auto own = dalmux::LoadUniverseFile(file.string(), error);
  ASSERT_TRUE(own) << error;
  ASSERT_EQ(own->underlyings.size(), 1u);
  EXPECT_EQ(own->underlyings[0].symbol, "OWN");

  const auto fallback = dalmux::LoadUniverseFile("", error);
  ASSERT_TRUE(fallback) << error;
  EXPECT_GT(fallback->underlyings.size(), 1u);

  EXPECT_FALSE(dalmux::LoadUniverseFile((temp.Path() / "missing.txt").string(), error));
  EXPECT_EQ(error.rfind("cannot read universe file " + (temp.Path() / "missing.txt").string(), 0), 0u) << error;
}

// A file others may write can hold anything by the time it is read, and whoever opened it for writing
// keeps that descriptor after a chmod: the file is replaced. A folder others may write is closed.
TEST(DalmuxUniverseFile, AFileAnotherUserCouldChangeIsNotReadAndTheRefusalSaysWhatMendsIt) {
  const uid_t another = AnotherUserThanThis();
  ExpectRefused({
      {"a file every user may write",
       [](const fs::path& file) { return ::chmod(file.c_str(), 0666) == 0 ? file : fs::path(); },
       " is writable by every user", kReplaceIt},
      {"a file another user may write through its access list",
       [another](const fs::path& file) { return GrantWriteThroughAccessList(file, another).empty() ? file : fs::path(); },
       " lets user " + std::to_string(another) + " write it through its access list", kReplaceIt},
      {"a file in a folder every user may write",
       [](const fs::path& file) { return ::chmod(file.parent_path().c_str(), 0777) == 0 ? file.parent_path() : fs::path(); },
       " is writable by every user", "chmod go-w "},
  });
}

TEST(DalmuxUniverseFile, AnotherUsersFileOrOneOfAGroupWithAnotherMemberIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to the user nobody or to nobody's group";
  ExpectRefused({
      {"a file of the user nobody",
       [](const fs::path& file) { return ::chown(file.c_str(), foreignuser::kNobody, kNogroup) == 0 ? file : fs::path(); },
       " belongs to another user (uid 65534)", kReplaceIt},
      {"a file the group of the user nobody may write",
       [](const fs::path& file) {
         return ::chown(file.c_str(), 0, kNogroup) == 0 && ::chmod(file.c_str(), 0660) == 0 ? file : fs::path();
       },
       " is writable by group 65534, which has another member", kReplaceIt},
  });
}

// A universe file of this user's own past the bound is refused unread with its size, a pipe as no
// regular file; one right at the bound is read (and then parsed, here as a blank market).
TEST(DalmuxUniverseFile, AFileThatIsNoRegularOneOrPastTheBoundIsRefusedUnread) {
  TempFolder temp;
  const fs::path past = temp.Path() / "past.txt", fifo = temp.Path() / "fifo.txt", at = temp.Path() / "at.txt";
  WriteWholeFile(past, "");
  fs::resize_file(past, dalmux::kLargestUniverseFile + 1);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteWholeFile(at, std::string(dalmux::kLargestUniverseFile - std::strlen(kMarket), '\n') + kMarket);
  for (const fs::path& file : {past, at}) ASSERT_EQ(::chmod(file.c_str(), 0600), 0);

  std::string error;
  EXPECT_FALSE(dalmux::LoadUniverseFile(past.string(), error));
  EXPECT_EQ(error, "the universe file " + past.string() + " is not read: it is 17 MB, more than a universe file can be "
                   "(at most 16 MB)");
  EXPECT_FALSE(dalmux::LoadUniverseFile(fifo.string(), error));
  EXPECT_EQ(error.rfind("the universe file " + fifo.string() + " is not read: ", 0), 0u) << error;
  const auto whole = dalmux::LoadUniverseFile(at.string(), error);
  ASSERT_TRUE(whole) << error;
  ASSERT_EQ(whole->underlyings.size(), 1u);
  EXPECT_EQ(whole->underlyings[0].symbol, "OWN");
}
