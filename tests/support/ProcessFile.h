#pragma once
// Reading a file of /proc about another process, which may end at any moment: once it is gone, a
// file opened while it ran fails its next read (ESRCH), which the C++ streams' buffer iterators turn
// into an exception. Read here with the system's calls, such a file is simply empty.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

// The whole text of file (say /proc/<pid>/stat); empty when it cannot be opened or read to its end,
// as when the process has ended meanwhile (a part read before that is no answer either).
inline std::string ProcessFileText(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (got > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    else if (errno != EINTR)
      break;
  }
  ::close(fd);
  return got == 0 ? text : std::string();
}
