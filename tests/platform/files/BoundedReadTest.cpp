// Reading whole a file a user named: whatever the name stands for (a pipe nobody writes, a socket, a
// device without end, a folder, a file past the bound) is refused at once with words saying which,
// and a regular file within the bound is read byte for byte.

#include "platform/files/BoundedRead.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/FileDescriptor.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/HangGuard.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;

// A file of size bytes that holds no blocks: its size is what is judged.
void MakeSparseFile(const fs::path& file, std::uint64_t size) {
  const plat::FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_GE(fd.Get(), 0) << file;
  ASSERT_EQ(::ftruncate(fd.Get(), static_cast<off_t>(size)), 0) << file;
}

struct RefusedCase {
  const char* what;
  std::function<void(const fs::path& name)> make;
  std::string refusal;
};

TEST(BoundedRead, WhatIsNoRegularFileOrIsPastTheBoundIsRefusedAtOnceAndNothingRead) {
  const RefusedCase cases[] = {
      {"a pipe nobody writes", [](const fs::path& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
       "is not a document: it is a FIFO"},
      // A socket cannot even be opened for reading: it is judged by a name-only descriptor instead.
      {"a socket nobody listens on", [](const fs::path& name) { ASSERT_TRUE(MakeSocketFile(name)); },
       "is not a document: it is a socket"},
      {"a link to a socket", [](const fs::path& name) {
         ASSERT_TRUE(MakeSocketFile(name.parent_path() / "socket"));
         fs::create_symlink("socket", name);
       },
       "is not a document: it is a socket"},
      {"a link to a device without end", [](const fs::path& name) { fs::create_symlink("/dev/zero", name); },
       "is not a document: it is a character device"},
      {"a folder", [](const fs::path& name) { fs::create_directory(name); }, "is not a document: it is a folder"},
      {"one byte past the bound", [](const fs::path& name) { MakeSparseFile(name, kLimit + 1); },
       "is 1.1 MB, more than a document can be (at most 1.0 MB)"},
      {"4 GiB", [](const fs::path& name) { MakeSparseFile(name, std::uint64_t{4} << 30); },
       "is 4.0 GB, more than a document can be (at most 1.0 MB)"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const fs::path name = folder.Path() / "report.vm";
    c.make(name);
    std::string text = "left over";
    // Refused with nothing read, so at once; the guard turns a blocked open into a failure.
    const HangGuard guard(std::chrono::seconds(30), std::string("reading ") + c.what);
    const plat::WholeFileRead read = plat::ReadFileWhole(name, kLimit, "a document", text);
    EXPECT_EQ(read.refusal, c.refusal);
    EXPECT_EQ(read.errorNumber, 0);
    EXPECT_FALSE(read.Succeeded());
    EXPECT_EQ(text, "");
  }
}

TEST(BoundedRead, ARegularFileUpToTheBoundIsReadWholeAndAMissingOneGivesItsError) {
  TempFolder folder;
  std::string bytes(kLimit, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  for (const std::size_t size : {std::size_t{0}, std::size_t{70000}, static_cast<std::size_t>(kLimit)}) {
    SCOPED_TRACE(size);
    const fs::path file = folder.Path() / ("file" + std::to_string(size));
    WriteWholeFile(file, bytes.substr(0, size));
    std::string text;
    const plat::WholeFileRead read = plat::ReadFileWhole(file, kLimit, "a document", text);
    EXPECT_TRUE(read.Succeeded()) << read.refusal << " " << read.errorNumber;
    EXPECT_TRUE(text == bytes.substr(0, size));
  }
  std::string text;
  const plat::WholeFileRead missing = plat::ReadFileWhole(folder.Path() / "missing", kLimit, "a document", text);
  EXPECT_EQ(missing.errorNumber, ENOENT);
  EXPECT_EQ(missing.refusal, "");
}

// A descriptor opened elsewhere (judged for its owner and folders first) is judged the same way.
TEST(BoundedRead, AnOpenDescriptorIsJudgedByWhatItIsOpenOn) {
  TempFolder folder;
  const fs::path big = folder.Path() / "big.txt";
  MakeSparseFile(big, 3 * kLimit);
  const plat::FileDescriptor fd(::open(big.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(fd.Get(), 0);
  std::string text;
  EXPECT_EQ(plat::ReadOpenFileWhole(fd.Get(), kLimit, "a universe file", text).refusal,
            "is 3.0 MB, more than a universe file can be (at most 1.0 MB)");
  EXPECT_EQ(::lseek(fd.Get(), 0, SEEK_CUR), 0) << "not a byte read";
}

TEST(BoundedRead, SizesAreWordedInBinaryUnitsRoundedUp) {
  const struct {
    std::uint64_t bytes;
    const char* words;
  } cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1023 bytes"},
      {1024, "1.0 KB"},
      {1025, "1.1 KB"},
      {22000, "22 KB"},       // 21.48 KB: whole units from ten up, rounded up
      {10 * 1024, "10 KB"},
      {9 * 1024 + 1000, "10.0 KB"},  // 9.98 KB rounded up to the tenth
      {std::uint64_t{64} << 20, "64 MB"},
      {(std::uint64_t{64} << 20) + 1, "65 MB"},
      {(std::uint64_t{3} << 29), "1.5 GB"},
      {std::uint64_t{4} << 30, "4.0 GB"},
      {std::uint64_t{5} << 40, "5.0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::SizeWords(c.bytes), c.words) << c.bytes;
}

TEST(BoundedRead, EachKindOfFileHasItsWords) {
  EXPECT_EQ(plat::FileKindWords(S_IFREG | 0600), "a regular file");
  EXPECT_EQ(plat::FileKindWords(S_IFDIR | 0700), "a folder");
  EXPECT_EQ(plat::FileKindWords(S_IFIFO | 0600), "a FIFO");
  EXPECT_EQ(plat::FileKindWords(S_IFCHR | 0666), "a character device");
  EXPECT_EQ(plat::FileKindWords(S_IFBLK | 0660), "a block device");
  EXPECT_EQ(plat::FileKindWords(S_IFSOCK | 0755), "a socket");
}

}  // namespace
