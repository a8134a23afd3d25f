#pragma once
// Messages kept for this user where a program started in the background has nowhere else to show
// them: a file of this user, mode 0600, opened without following a symbolic link and refused unless
// this user owns it. The file never grows past its cap: one that would is moved to <name>.1 (replacing
// the one before), and a new one is begun. Several processes may append to one log.

#include <cstddef>
#include <filesystem>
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

 private:
  bool Open();
  bool Fits(std::size_t size) const;
  bool MakeRoomFor(std::size_t size);

  std::filesystem::path path_;
  std::size_t cap_;
  int fd_ = -1;
};

}  // namespace plat
