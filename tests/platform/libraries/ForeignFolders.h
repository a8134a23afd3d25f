#pragma once
// Folders another user could change, as the library tests make them, each holding one library (or
// program) of theirs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/ForeignUser.h"

// The kinds of folder another user could change, as the tests make them: one every user may write,
// and, under root, one of another user's own.
struct ForeignFolderKind {
  const char* what;
  mode_t mode;
  bool nobodys;
  const char* because;
};
inline constexpr ForeignFolderKind kForeignFolders[] = {
    {"a folder every user may write", 0777, false, "is writable by every user"},
    {"another user's folder", 0755, true, "belongs to another user"},
};

// Makes folder afresh as the kind says, holding their library under name; false (with why said)
// when the kind needs another user and this is not root.
inline bool MakeForeignFolder(const ForeignFolderKind& kind, const std::filesystem::path& folder,
                              const std::filesystem::path& theirs, const std::string& name) {
  if (kind.nobodys && ::geteuid() != 0) {
    std::cout << "[ skipped  ] " << kind.what << ": only root can give a folder to another user\n";
    return false;
  }
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(theirs, folder / name);
  if (kind.nobodys) {
    EXPECT_EQ(::chown((folder / name).c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
    EXPECT_EQ(::chown(folder.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
  }
  EXPECT_EQ(::chmod(folder.c_str(), kind.mode), 0);
  return true;
}

