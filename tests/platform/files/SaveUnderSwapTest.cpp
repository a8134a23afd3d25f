// A save into a folder that stands in a folder another user may rename in: the other user swaps the
// save's folder with a link of theirs while this user saves again and again. Each save lands in the
// folder its walk judged or nowhere: never in the folder the link leads to, and no temporary file is
// left anywhere.

#include <fcntl.h>
#include <stdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaves = 300;
constexpr auto kHangGuard = std::chrono::seconds(30);

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// What the file name holds in the folder open as folderFd, whatever name that folder has by now.
std::string ReadIn(int folderFd, const char* name) {
  const plat::FileDescriptor file(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::string text;
  if (file.Get() < 0 || !plat::ReadAll(file.Get(), text)) return "(cannot be read)";
  return text;
}

fs::path MadeFolder(const fs::path& folder, mode_t mode) {
  fs::create_directory(folder);
  EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
  return folder;
}

// The same swap at a known moment, between the written temporary file and the rename, by this user
// (who may do it in a folder of their own): the rename, or the removal after a failure, still acts in
// the folder the walk judged.
TEST(SaveUnderSwap, AFolderSwappedBeforeTheRenameChangesNothing) {
  struct Case {
    const char* name;
    int failureAfterTheSwap;  // the hook's answer
  };
  const Case cases[] = {{"the save goes on", 0}, {"the save fails there", EIO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    const fs::path elsewhere = MadeFolder(root.Path() / "elsewhere", 0700);
    WriteWholeFile(elsewhere / "IBM.vm", "elsewhere's own");
    const fs::path shared = MadeFolder(root.Path() / "shared", 0700);
    const fs::path docs = MadeFolder(shared / "docs", 0700), saved = docs / "IBM.vm";
    WriteWholeFile(saved, "this user's last save");
    fs::create_symlink(elsewhere, shared / "lnk");
    const plat::FileDescriptor docsFolder(::open(docs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(docsFolder.Get(), 0);

    const auto swapThenAnswer = [&](const fs::path&) {
      EXPECT_EQ(::renameat2(AT_FDCWD, docs.c_str(), AT_FDCWD, (shared / "lnk").c_str(), RENAME_EXCHANGE), 0);
      return c.failureAfterTheSwap;
    };
    const plat::AtomicWriteResult result =
        plat::WriteFileAtomically(saved, "this year's document", {.beforeReplace = swapThenAnswer});
    EXPECT_EQ(result.errorNumber, c.failureAfterTheSwap) << result.failure;
    EXPECT_TRUE(fs::is_symlink(shared / "docs")) << "the swap happened";
    EXPECT_EQ(ReadIn(docsFolder.Get(), "IBM.vm"), c.failureAfterTheSwap ? "this user's last save" : "this year's document");
    EXPECT_EQ(Listing("/proc/self/fd/" + std::to_string(docsFolder.Get())), std::set<std::string>{"IBM.vm"});
    EXPECT_EQ(ReadWholeFile(elsewhere / "IBM.vm"), "elsewhere's own");
    EXPECT_EQ(Listing(elsewhere), std::set<std::string>{"IBM.vm"});
  }
}

TEST(SaveUnderSwap, ASaveLandsInTheFolderItsWalkJudgedOrNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "the other user's side runs as nobody, which only root can become";
  struct Case {
    const char* name;
    bool linkToTheirOwnFolder;  // else to this user's private folder
  };
  const Case cases[] = {
      {"the other user's link to this user's private folder", false},
      {"the other user's link to their own folder", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);  // the other user may reach the shared folder
    const std::string lastYear = "the only copy of last year";
    const fs::path important = MadeFolder(root.Path() / "important", 0700);
    WriteWholeFile(important / "IBM.vm", lastYear);
    // A team folder every user may write, without the sticky bit, so any member may rename in it.
    const fs::path shared = MadeFolder(root.Path() / "shared", 0777);
    const fs::path docs = MadeFolder(shared / "docs", 0700), saved = docs / "IBM.vm";
    WriteWholeFile(saved, "this user's last save");
    const plat::FileDescriptor docsFolder(::open(docs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(docsFolder.Get(), 0);
    const fs::path theirs = shared / "theirs";

    int saves = 0, landed = 0, misplaced = 0, unexplained = 0;
    {
      const foreignuser::ForeignSwapper swapper(shared, "docs", "lnk",
                                                c.linkToTheirOwnFolder ? theirs.string() : important.string(),
                                                c.linkToTheirOwnFolder ? theirs.string() : std::string());
      ASSERT_TRUE(swapper.Ready()) << "nobody could not make the link or the folder in " << shared;
      const auto end = std::chrono::steady_clock::now() + kHangGuard;
      for (; saves < kSaves && std::chrono::steady_clock::now() < end; ++saves) {
        const std::string document = "this year's document, save " + std::to_string(saves);
        const plat::AtomicWriteResult result = plat::WriteFileAtomically(saved, document);
        if (!result.Succeeded()) {
          if (result.failure.find(saved.string()) == std::string::npos) ++unexplained;
          continue;
        }
        ++landed;
        if (ReadIn(docsFolder.Get(), "IBM.vm") != document) ++misplaced;
      }
      const long swaps = swapper.Counts().first;
      EXPECT_GT(swaps, 0) << "the other user never swapped the folders";
      std::printf("%s: %d saves landed, %d refused, under %ld swaps\n", c.name, landed, saves - landed, swaps);
    }
    EXPECT_EQ(misplaced, 0) << "saves that said they succeeded but did not land in " << docs << " (of " << landed << ")";
    EXPECT_EQ(unexplained, 0) << "refusals that do not name the file saved";
    EXPECT_EQ(ReadWholeFile(important / "IBM.vm"), lastYear);
    EXPECT_EQ(Listing(important), std::set<std::string>{"IBM.vm"});
    EXPECT_EQ(Listing("/proc/self/fd/" + std::to_string(docsFolder.Get())), std::set<std::string>{"IBM.vm"});
    if (c.linkToTheirOwnFolder) {
      EXPECT_EQ(Listing(theirs), std::set<std::string>{}) << "nothing of this user's lands in the other's folder";
    }
    const std::set<std::string> sharedNames = c.linkToTheirOwnFolder ? std::set<std::string>{"docs", "lnk", "theirs"}
                                                                     : std::set<std::string>{"docs", "lnk"};
    EXPECT_EQ(Listing(shared), sharedNames);
  }
}

}  // namespace
