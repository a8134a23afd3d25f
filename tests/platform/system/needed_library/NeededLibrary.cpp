// A library that other test libraries need (DT_NEEDED): it leaves a mark when it is loaded, as
// LoadMarkLibrary.cpp does, and answers a number the needing library builds on.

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

extern "C" int VelmoraNeededAnswer() { return 41; }
