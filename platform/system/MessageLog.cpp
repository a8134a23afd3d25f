#include "platform/system/MessageLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <utility>

#include "platform/system/FileDescriptor.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
  return std::string(text, length);
}

}  // namespace

MessageLog::MessageLog(fs::path path, std::size_t cap) : path_(std::move(path)), cap_(cap) { Open(); }

MessageLog::~MessageLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool MessageLog::Open() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  // Started without standard streams, the log would take one of their numbers and get their output.
  if (fd <= STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    if (moved < 0) return false;
    fd = moved;
  }
  // Only a plain file of this user's own with no other name: never another user's file, nor one
  // linked in from elsewhere.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1 ||
      ((status.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool MessageLog::Fits(std::size_t size) const {
  struct stat status {};
  return ::fstat(fd_, &status) == 0 && static_cast<std::size_t>(status.st_size) + size <= cap_;
}

bool MessageLog::MakeRoomFor(std::size_t size) {
  // Another process writing the same log may have moved it aside already: write on in its new file.
  if (!IsFileAt(fd_, path_) && !Open()) return false;
  if (Fits(size)) return true;
  const fs::path older = path_.string() + ".1";
  ::rename(path_.c_str(), older.c_str());
  // Another process may have begun the new file meanwhile; one already too full takes nothing more.
  return Open() && Fits(size);
}

bool MessageLog::Append(std::string_view text) {
  if (fd_ < 0 && !Open()) return false;
  std::string entry = TimeStamp();
  entry += text;
  if (entry.back() != '\n') entry += '\n';
  // A message longer than the whole log keeps its end, where the reason usually is.
  if (entry.size() > cap_) entry.erase(0, entry.size() - cap_);
  return MakeRoomFor(entry.size()) && WriteAll(fd_, entry);
}

}  // namespace plat
