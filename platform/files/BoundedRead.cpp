#include "platform/files/BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "platform/files/FileDescriptor.h"

namespace plat {
namespace {

std::string TooLarge(std::uint64_t size, std::uint64_t limit, std::string_view what) {
  return "is " + SizeWords(size) + ", more than " + std::string(what) + " can be (at most " + SizeWords(limit) + ")";
}

// Reads fd to its end onto text, at most limit + 1 bytes: one byte more than the limit tells that
// the file has grown past it. The errno of a failed read, else 0.
int ReadAtMost(int fd, std::uint64_t limit, std::string& text) {
  char buffer[65536];
  while (text.size() <= limit) {
    const std::uint64_t room = limit + 1 - text.size();
    const ssize_t count = ::read(fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof buffer)));
    if (count == 0) return 0;
    if (count < 0) {
      if (errno == EINTR) continue;
      // A file opened without blocking that has nothing to give yet (a regular file never does
      // this) is as good as unreadable here.
      return errno;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return 0;
}

// The refusal of what is no regular file, in words that follow its name.
std::string NotWhat(std::string_view what, mode_t mode) {
  return "is not " + std::string(what) + ": it is " + FileKindWords(mode);
}

// Why what path names is refused for its kind when it cannot even be opened for reading: a socket
// (and a device without a driver) fails the open with ENXIO before anything can be judged. It is
// judged through a descriptor that only names it (O_PATH), which opens anything and reads nothing.
// Empty when it is a regular file after all, or cannot be looked at either.
std::string WhyUnopenableIsRefused(const std::filesystem::path& path, std::string_view what) {
  const FileDescriptor named(::open(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat info {};
  if (named.Get() < 0 || ::fstat(named.Get(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  return NotWhat(what, info.st_mode);
}

}  // namespace

std::string FileKindWords(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a file of an unknown kind";
}

std::string SizeWords(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  // Tenths of the unit, rounded up; one decimal below ten units, whole units above.
  std::size_t unit = 0;
  std::uint64_t scale = 1024;
  while (unit + 1 < std::size(kUnits) && bytes / scale >= 1024) {
    scale *= 1024;
    ++unit;
  }
  const std::uint64_t whole = bytes / scale, rest = bytes % scale;
  char text[48];
  if (whole < 10) {
    // rest / scale in tenths, rounded up (9.95 KB shows as 10.0 KB).
    const std::uint64_t tenths = whole * 10 + (rest * 10 + scale - 1) / scale;
    std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10), kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(whole + (rest != 0 ? 1 : 0)),
                  kUnits[unit]);
  }
  return text;
}

WholeFileRead ReadOpenFileWhole(int fd, std::uint64_t limit, std::string_view what, std::string& text) {
  WholeFileRead result;
  text.clear();
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    result.errorNumber = errno;
    return result;
  }
  if (!S_ISREG(opened.st_mode)) {
    result.refusal = NotWhat(what, opened.st_mode);
    return result;
  }
  const auto size = static_cast<std::uint64_t>(opened.st_size);
  if (size > limit) {
    result.refusal = TooLarge(size, limit, what);
    return result;
  }
  text.reserve(static_cast<std::size_t>(size));
  if (const int errorNumber = ReadAtMost(fd, limit, text); errorNumber != 0) {
    result.errorNumber = errorNumber;
  } else if (text.size() > limit) {
    struct stat grown {};
    result.refusal = TooLarge(::fstat(fd, &grown) == 0 && static_cast<std::uint64_t>(grown.st_size) > limit
                                  ? static_cast<std::uint64_t>(grown.st_size)
                                  : text.size(),
                              limit, what);
  }
  if (!result.Succeeded()) std::string().swap(text);
  if (result.Succeeded()) result.opened = IdentityOfOpenFile(fd);
  return result;
}

WholeFileRead ReadFileWhole(const std::filesystem::path& path, std::uint64_t limit, std::string_view what,
                            std::string& text) {
  text.clear();
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) {
    const int errorNumber = errno;
    WholeFileRead failed;
    if (errorNumber == ENXIO) failed.refusal = WhyUnopenableIsRefused(path, what);
    if (failed.refusal.empty()) failed.errorNumber = errorNumber;
    return failed;
  }
  return ReadOpenFileWhole(fd.Get(), limit, what, text);
}

}  // namespace plat
