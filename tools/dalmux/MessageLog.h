#pragma once
// The data manager's messages, kept for its user. A data manager started by the program has nowhere
// to show them, so each one also goes to dalmux.log beside its settings file: a file of this user,
// mode 0600, opened without following a symbolic link and refused unless this user owns it. The file
// never grows past its cap: one that would is moved to dalmux.log.1 (replacing the one before), and a
// new one is begun.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dalmux {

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

 private:
  bool Open();
  bool MakeRoomFor(std::size_t size);

  std::filesystem::path path_;
  std::size_t cap_;
  int fd_ = -1;
};

// The log of the settings file the command line names (dalmux.ini in the settings folder unless
// --config names another), made with that folder when the folder is missing.
std::filesystem::path MessageLogPath(const std::vector<std::string>& arguments);

// While it lives, whatever the program writes to standard error also goes to the log.
class StandardErrorCopy {
 public:
  explicit StandardErrorCopy(MessageLog& log);
  ~StandardErrorCopy();
  StandardErrorCopy(const StandardErrorCopy&) = delete;
  StandardErrorCopy& operator=(const StandardErrorCopy&) = delete;

 private:
  std::FILE* original_;
  std::FILE* copy_ = nullptr;
};

}  // namespace dalmux
