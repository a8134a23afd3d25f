// The container against an outside reader and writer of compound files, the gsf tool: what we write
// it lists and extracts byte for byte, what it makes we read; and the files that are refused.

#include "app/vmfile/CompoundFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/registry/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The standard output of a shell command (its arguments are our own temporary paths, quoted).
std::string RunCommand(const std::string& command) {
  std::string output;
  // popen runs the command through the shell and returns the read end of its standard output; if
  // it cannot start, the empty output is returned at once.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  // pclose waits for the command and gives its exit status; a nonzero status fails the test, but
  // the output read so far is still returned.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

// Single quotes make the shell take the whole temporary path as one word, even if it holds spaces.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Bytes of every value, long enough to leave the small-stream area of the container.
std::string SampleContents(std::size_t size) {
  std::string contents(size, '\0');
  // Byte i is (7i + 3) mod 256, so bytes 0, 1 and 37 are 3, 10 and 6; since 7 is odd, each run of
  // 256 bytes holds every value once.
  for (std::size_t i = 0; i < size; ++i) contents[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return contents;
}

docfile::ContentsRead ReadFile(const fs::path& file, Bytes& contents) {
  std::string error;
  const docfile::ContentsRead result = docfile::ReadContentsFile(file, contents, error);
  // Any refusal must come with a message in error; the result is still returned so the caller can
  // compare the exact kind of refusal.
  if (result != docfile::ContentsRead::ok) {
    EXPECT_FALSE(error.empty());
  }
  return result;
}

TEST(CompoundFile, TheGsfToolListsOurContentsStreamWithItsSizeAndGivesItsBytes) {
  // 37 bytes is below the compound-file format's 4096-byte cutoff for small streams and 5000 is
  // above it, so both ways of storing the stream are checked.
  for (const std::size_t size : {std::size_t{37}, std::size_t{5000}}) {
    SCOPED_TRACE(size);
    TempFolder folder;
    const std::string contents = SampleContents(size);
    std::string file, error;
    ASSERT_TRUE(docfile::MakeCompoundFile(contents, file, error)) << error;
    const fs::path path = folder.Path() / "doc.vm";
    WriteWholeFile(path, file);

    const std::string listing = RunCommand("gsf list " + Quoted(path));
    // The listing must show the stream's size just before its name, for example " 5000 Contents"
    // ending its line.
    EXPECT_NE(listing.find(" " + std::to_string(size) + " Contents\n"), std::string::npos) << listing;
    EXPECT_EQ(RunCommand("gsf cat " + Quoted(path) + " Contents"), contents);
  }
}

TEST(CompoundFile, AFileTheGsfToolMadeIsReadAndItsOtherStreamsIgnored) {
  TempFolder folder;
  const std::string contents = SampleContents(3000);
  WriteWholeFile(folder.Path() / "Other", "something else");
  WriteWholeFile(folder.Path() / "Contents", contents);
  const fs::path path = folder.Path() / "made.vm";
  // The tool takes its input files from the current folder, so the command first changes into it;
  // Other comes before Contents, so the reader must pick Contents out by name.
  RunCommand("cd " + Quoted(folder.Path()) + " && gsf createole made.vm Other Contents");
  Bytes read;
  ASSERT_EQ(ReadFile(path, read), docfile::ContentsRead::ok);
  EXPECT_EQ(std::string(read.begin(), read.end()), contents);
}

TEST(CompoundFile, FilesWithoutAReadableContentsStreamAreRefused) {
  TempFolder folder;
  WriteWholeFile(folder.Path() / "Other", "no contents here");
  RunCommand("cd " + Quoted(folder.Path()) + " && gsf createole other.vm Other");
  WriteWholeFile(folder.Path() / "text.vm", "[dalmux]\nStartPath=/opt\n");
  WriteWholeFile(folder.Path() / "empty.vm", "");
  // A named pipe and a folder carry a document's name but are not regular files; both must come
  // back as notADocument.
  ASSERT_EQ(::mkfifo((folder.Path() / "fifo.vm").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.Path() / "folder.vm");

  const struct {
    const char* name;
    docfile::ContentsRead expected;
  } cases[] = {
      {"other.vm", docfile::ContentsRead::noContents},
      {"text.vm", docfile::ContentsRead::notCompound},
      {"empty.vm", docfile::ContentsRead::notCompound},
      {"missing.vm", docfile::ContentsRead::unreadable},
      {"fifo.vm", docfile::ContentsRead::notADocument},
      {"folder.vm", docfile::ContentsRead::notADocument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each read starts from {9} so that every refusal can be checked to leave the caller's bytes
    // unchanged.
    Bytes read = {9};
    EXPECT_EQ(ReadFile(folder.Path() / c.name, read), c.expected);
    EXPECT_EQ(read, Bytes{9});
  }
}

TEST(CompoundFile, ACutFileNeverGivesOtherBytesThanWereWritten) {
  const std::string contents = SampleContents(5000);
  std::string file, error;
  ASSERT_TRUE(docfile::MakeCompoundFile(contents, file, error)) << error;
  // The file is cut every 61 bytes from 0 upward; a cut copy may be refused, but one that reads ok
  // must give exactly the written contents.
  for (std::size_t length = 0; length < file.size(); length += 61) {
    SCOPED_TRACE(length);
    Bytes read;
    std::string why;
    if (docfile::ReadContentsStream(std::string_view(file).substr(0, length), read, why) == docfile::ContentsRead::ok) {
      EXPECT_EQ(std::string(read.begin(), read.end()), contents);
    }
  }
}

// What the process writes to its standard error while body runs.
std::string StandardErrorOf(const std::function<void()>& body) {
  TempFolder folder;
  const fs::path captured = folder.Path() / "stderr";
  std::fflush(stderr);
  // The original standard error is duplicated first so it can be put back afterwards; the flushes
  // keep buffered output on the right side of the switch.
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  // The body runs with descriptor 2 pointing at the file, so the capture also catches writes that
  // bypass the C++ streams.
  body();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return ReadWholeFile(captured);
}

TEST(CompoundFile, ADamagedFileIsRefusedWithoutTheContainerLibraryWritingToStandardError) {
  std::string file, error;
  ASSERT_TRUE(docfile::MakeCompoundFile(SampleContents(20000), file, error)) << error;
  // The directory entry of "Contents" (its name in UTF-16) and its stream size 128 - 8 bytes into it.
  const std::string name("C\0o\0n\0t\0e\0n\0t\0s\0", 16);
  // The UTF-16 name starts the directory entry; 0x78 bytes on lies the stream size as 32 bits,
  // least significant byte first.
  const std::size_t entry = file.find(name);
  ASSERT_NE(entry, std::string::npos);
  // 4000 and 100 are both under the 4096-byte small-stream cutoff, though the 20000 bytes sit in
  // regular sectors; 21000 is more than was written.
  for (const std::uint32_t claimed : {4000u, 100u, 21000u}) {
    SCOPED_TRACE(claimed);
    std::string damaged = file;
    // For example, 4000 is 0x00000FA0 and is stored as A0 0F 00 00.
    for (int i = 0; i < 4; ++i) damaged[entry + 0x78 + i] = static_cast<char>(claimed >> (8 * i));
    Bytes read = {9};
    std::string why;
    docfile::ContentsRead result = docfile::ContentsRead::ok;
    // The result is set inside the lambda so it can be checked after standard error is restored.
    EXPECT_EQ(StandardErrorOf([&] { result = docfile::ReadContentsStream(damaged, read, why); }), "");
    EXPECT_NE(result, docfile::ContentsRead::ok);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(read, Bytes{9});
  }
}

}  // namespace
