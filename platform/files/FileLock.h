#pragma once
// Taking a file's lock (flock) within a bound. A writer holds a lock only while it writes, for
// milliseconds; one stopped while holding it (in a debugger, a stopped job, a hung process) must cost
// a waiter the one thing it could not do, never its progress.

#include <chrono>

namespace plat {

// Takes the exclusive lock of the file fd is open on: tried at once, then again after pauses that
// grow to 2 ms, until it is taken or until has passed (it is tried once even then). false with errno
// EWOULDBLOCK when another still holds it, or with the errno of another failure.
bool LockExclusiveBefore(int fd, std::chrono::steady_clock::time_point until);

}  // namespace plat
