#pragma once
// Leaves a mark when the library that includes it is loaded: its constructor creates the file that
// VELMORA_LOAD_MARK names, so a test sees whether the library's code ran at all.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMark() {
  const char* mark = std::getenv("VELMORA_LOAD_MARK");
  if (!mark || !*mark) return;
  const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace
