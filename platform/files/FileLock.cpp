/*
 * Polls a non-blocking flock with pauses that double from 20 µs to a 2 ms cap (20, 40, 80 … 1280,
 * then 2000), so a waiter gives up at the deadline rather than hanging.
 */
#include "platform/files/FileLock.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace plat {

bool LockExclusiveBefore(int fd, std::chrono::steady_clock::time_point until) {
  auto pause = std::chrono::microseconds(20);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

}  // namespace plat
