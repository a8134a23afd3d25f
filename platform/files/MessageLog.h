#pragma once
// Messages kept for this user where a program started in the background has nowhere else to show
// them: a file of this user, mode 0600, opened without following a symbolic link and refused unless
// this user owns it. The file never grows past its cap: one that would is moved to <name>.1 (replacing
// the one before), and a new one is begun. Where it cannot be moved there (a folder stands under that
// name, or the log's folder may not be written), standard error says so once in the process and the
// file is cut in place to its newest whole messages, at most half its cap, so logging goes on within
// the cap. Several processes may append to one log: each writes and
// moves the file aside only under the log's lock, so the file kept as <name>.1 is always one that was
// full, and no message is lost but those the cap pushes out.
//
// The lock is taken on a file of the private runtime folder (RuntimeFolder.h) named after the log's
// path, which no other user can ever have opened: a lock can be taken through any descriptor of a
// file, also one another user opened while the file was readable by others and keeps open after it
// was closed to them, and so be held against every message. (The log itself, or a lock file beside
// it, may have been readable once.) A writer that ends removes the lock file unless another holds its
// lock then. Without a private runtime folder the log is written unlocked:
// each message is still appended whole, but two writers may then both move a file aside.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

inline constexpr std::size_t kMessageLogCap = 1u << 20;

class MessageLog {
 public:
  explicit MessageLog(std::filesystem::path path, std::size_t cap = kMessageLogCap);
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // Adds one message with the time in front; false when the log cannot be written.
  bool Append(std::string_view text);
  const std::filesystem::path& Path() const { return path_; }
  // The file whose lock every writer of this log takes; empty when there is none.
  const std::filesystem::path& LockPath() const { return lockPath_; }

 private:
  // How long a message waits for another writer's lock before it is given up.
  static constexpr std::chrono::milliseconds kLockPatience{2000};
  // Files moved aside (or found gone) for one message at most: others may fill each new file first.
  static constexpr int kMaxTurns = 16;

  static constexpr int kRemovedMeanwhile = -2;

  bool Open();
  // The descriptor of the log file now at the path when it is one to write; -1 when it is not, or
  // kRemovedMeanwhile when the file opened has no name any more.
  int OpenFileAtPath() const;
  // The descriptor of the lock file, made when missing, and made anew when it is open to others.
  int OpenLockFile() const;
  bool Fits(std::size_t size) const;
  // Takes the lock and opens the log file now at the path when the one held was moved aside; false
  // when either cannot be opened or another writer keeps the lock past the patience.
  bool LockCurrentFile();
  void Unlock() const;
  bool WriteLocked(const std::string& entry);
  // Cuts the log file to its newest whole messages within room bytes, in place, under the lock: what a
  // log whose full file cannot be moved aside still keeps.
  bool KeepNewest(std::size_t room);
  std::string NewestMessages(std::size_t room) const;

  std::filesystem::path path_;
  std::filesystem::path lockPath_;
  std::size_t cap_;
  int fd_ = -1;
  int lockFd_ = -1;
};

}  // namespace plat
