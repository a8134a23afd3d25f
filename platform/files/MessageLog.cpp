#include "platform/files/MessageLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/files/BoundedRead.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileLock.h"
#include "platform/files/RuntimeFolder.h"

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

// Opens path for this process's writing. Started without standard streams, the file would take one of
// their numbers and get their output, so it gets a higher one.
int OpenAboveStandardStreams(const fs::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// Only a plain file of this user's own with no other name: never another user's file, nor one linked
// in from elsewhere.
bool IsOwnPlainFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1;
}

// Says on standard error, once in this process for each log, that its full file cannot be moved aside.
// Written to the descriptor itself: a program may have made its standard error stream a copy into this
// very log, which is held locked now.
void SayOnceCannotMoveAside(const fs::path& log, const fs::path& older, int errorNumber, std::size_t cap) {
  static std::mutex mutex;
  static std::set<std::string> said;
  {
    const std::lock_guard lock(mutex);
    if (!said.insert(log.string()).second) return;
  }
  [[maybe_unused]] const bool shown = WriteAll(
      STDERR_FILENO, std::string(program_invocation_short_name) + ": the full log " + log.string() +
                         " cannot be moved aside to " + older.string() + ": " + std::strerror(errorNumber) +
                         "; the log keeps its newest messages within " + SizeWords(cap) + " instead\n");
}

// Reads count bytes at offset; false when fewer are there.
bool ReadAt(int fd, off_t offset, std::string& bytes, std::size_t count) {
  bytes.resize(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, bytes.data() + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

MessageLog::MessageLog(fs::path path, std::size_t cap)
    : path_(std::move(path)), lockPath_(PrivateLockFileFor(path_, "log")), cap_(cap) {
  Open();
}

MessageLog::~MessageLog() {
  if (fd_ >= 0) ::close(fd_);
  if (lockFd_ >= 0) {
    // No lock file is left behind in the runtime folder: a writer that ends removes it unless another
    // holds its lock then, and removes it only while holding the lock itself, so that a writer that
    // still has it open takes the lock, finds it gone and opens (or makes) the one at the path.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0 && IsFileAt(lockFd_, lockPath_)) ::unlink(lockPath_.c_str());
    ::close(lockFd_);
  }
}

bool MessageLog::Open() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  // A file opened just as other writers moved it aside twice has no name left: open the new one.
  for (int attempt = 0; attempt < kMaxTurns; ++attempt) {
    const int fd = OpenFileAtPath();
    if (fd == kRemovedMeanwhile) continue;
    if (fd < 0) return false;
    fd_ = fd;
    return true;
  }
  return false;
}

int MessageLog::OpenFileAtPath() const {
  const int fd = OpenAboveStandardStreams(path_, O_WRONLY | O_APPEND | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat status {};
  const bool stated = ::fstat(fd, &status) == 0;
  if (stated && S_ISREG(status.st_mode) && status.st_nlink == 0) {
    ::close(fd);
    return kRemovedMeanwhile;
  }
  if (!stated || !IsOwnPlainFile(status) || ((status.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int MessageLog::OpenLockFile() const {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = OpenAboveStandardStreams(lockPath_, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat status {};
    const bool own = ::fstat(fd, &status) == 0 && IsOwnPlainFile(status);
    if (own && (status.st_mode & 077) == 0) return fd;
    ::close(fd);
    // Another user may have opened a lock file open to others and hold it still: only a new one is
    // safe. It holds nothing, so it is simply made again.
    if (!own || ::unlink(lockPath_.c_str()) != 0) return -1;
  }
  return -1;
}

bool MessageLog::Fits(std::size_t size) const {
  struct stat status {};
  return ::fstat(fd_, &status) == 0 && static_cast<std::size_t>(status.st_size) + size <= cap_;
}

bool MessageLog::LockCurrentFile() {
  // A writer holds the lock only while it writes a message or moves the file aside; a holder stopped
  // meanwhile (a debugger, a stopped job) costs this message, never the caller's progress.
  if (lockPath_.empty()) return (fd_ >= 0 && IsFileAt(fd_, path_)) || Open();
  const auto until = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    if (lockFd_ < 0 && (lockFd_ = OpenLockFile()) < 0) return false;
    if (!LockExclusiveBefore(lockFd_, until)) return false;
    // A lock file made anew meanwhile is the one every other writer takes now.
    if (!IsFileAt(lockFd_, lockPath_)) {
      ::close(std::exchange(lockFd_, -1));
      continue;
    }
    // The file moved aside while this writer waited for the lock: the one now at the path is the log.
    if ((fd_ >= 0 && IsFileAt(fd_, path_)) || Open()) return true;
    ::flock(lockFd_, LOCK_UN);
    return false;
  }
}

void MessageLog::Unlock() const {
  if (lockFd_ >= 0) ::flock(lockFd_, LOCK_UN);
}

bool MessageLog::WriteLocked(const std::string& entry) {
  // Every writer checks the size, moves the file aside and appends only while it holds the log's
  // lock, so a file is moved aside once, when full, and nothing is written to it after.
  for (int turn = 0; turn < kMaxTurns; ++turn) {
    if (!LockCurrentFile()) return false;
    if (Fits(entry.size())) {
      const bool written = WriteAll(fd_, entry);
      Unlock();
      return written;
    }
    const fs::path older = path_.string() + ".1";
    // A file gone from its name meanwhile (moved aside by a writer without the lock) is as good as
    // moved. Otherwise what stands under the older file's name cannot be replaced (a folder, say), or
    // the log's folder may not be written: the log still keeps what its cap allows, its newest messages.
    if (::rename(path_.c_str(), older.c_str()) != 0 && errno != ENOENT) {
      SayOnceCannotMoveAside(path_, older, errno, cap_);
      const bool written = KeepNewest(std::min(cap_ / 2, cap_ - entry.size())) && WriteAll(fd_, entry);
      Unlock();
      return written;
    }
    Unlock();
    // The next turn begins the new file, or writes on in the one another writer has begun meanwhile.
    if (!Open()) return false;
  }
  return false;
}

bool MessageLog::KeepNewest(std::size_t room) {
  const std::string kept = NewestMessages(room);
  return ::ftruncate(fd_, 0) == 0 && WriteAll(fd_, kept);
}

std::string MessageLog::NewestMessages(std::size_t room) const {
  // The log is open for appending only: its messages are read through a descriptor of its own, which
  // must be open on the same file.
  struct stat held {}, opened {};
  const FileDescriptor reader(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (::fstat(fd_, &held) != 0 || reader.Get() < 0 || ::fstat(reader.Get(), &opened) != 0 ||
      held.st_dev != opened.st_dev || held.st_ino != opened.st_ino)
    return {};
  const auto size = static_cast<std::size_t>(held.st_size);
  if (size <= room) {
    std::string all;
    return ReadAt(reader.Get(), 0, all, size) ? all : std::string();
  }
  // One byte more than the room: the newest messages begin after the first line end in it, so none
  // is kept cut.
  std::string tail;
  if (!ReadAt(reader.Get(), static_cast<off_t>(size - room - 1), tail, room + 1)) return {};
  const std::size_t lineEnd = tail.find('\n');
  return lineEnd == std::string::npos ? std::string() : tail.substr(lineEnd + 1);
}

bool MessageLog::Append(std::string_view text) {
  if (fd_ < 0 && !Open()) return false;
  std::string entry = TimeStamp();
  entry += text;
  if (entry.back() != '\n') entry += '\n';
  // A message longer than the whole log keeps its end, where the reason usually is.
  if (entry.size() > cap_) entry.erase(0, entry.size() - cap_);
  return WriteLocked(entry);
}

}  // namespace plat
