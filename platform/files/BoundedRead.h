#pragma once
// Reading whole a file a user named. A name may stand for anything: a pipe nobody writes (opening
// it blocks for good), a device without end (/dev/zero), a file of gigabytes. So the file is opened
// without blocking, judged by what was opened (its kind and its size), and read only when it is a
// regular file within a bound, never past that bound, so a file that grows meanwhile cannot carry
// the read along.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/FileIdentity.h"

namespace plat {

// What a file of that mode is, in words with their article: "a FIFO", "a character device", "a
// folder", "a regular file" ...
std::string FileKindWords(mode_t mode);

// A size in words as a file manager shows it, in binary units and rounded up, so a size past a
// bound never reads as the bound: "1 byte", "800 bytes", "21.5 KB", "4.0 GB", "64 MB".
std::string SizeWords(std::uint64_t bytes);

// How reading a file whole went: read, refused for what it is, or failed.
struct WholeFileRead {
  // Why the file is not read, in words that follow its name ("is not a document: it is a FIFO",
  // "is 4.0 GB, more than a document can be (at most 64 MB)"); empty when it was not refused.
  std::string refusal;
  int errorNumber = 0;  // the open or a read failed with this errno
  FileIdentity opened;  // the file read, once it was read whole
  bool Succeeded() const { return refusal.empty() && errorNumber == 0; }
};

// Reads the file that fd is open on whole onto text, after judging what it is: a regular file of at
// most limit bytes is read, one that grows past the limit while it is read is refused as too large,
// anything else is refused without a byte read. what names what the file should be, with its
// article ("a document"); it words the refusal. On anything but success text is left empty.
WholeFileRead ReadOpenFileWhole(int fd, std::uint64_t limit, std::string_view what, std::string& text);

// The same for a path: opened for reading without blocking and without becoming the process's
// terminal, so a pipe or a terminal named by it holds nothing up before it is refused. A socket, which
// cannot be opened for reading, is refused for what it is all the same ("is not a document: it is a
// socket"), not as a file that cannot be read.
WholeFileRead ReadFileWhole(const std::filesystem::path& path, std::uint64_t limit, std::string_view what,
                            std::string& text);

}  // namespace plat
