#pragma once
// Connecting to a loopback TCP listener whose queue another user may keep full. A full queue drops
// the opening packet of a handshake, and the kernel sends it again only after a second, then three:
// a new attempt, on a socket of its own, is begun every kNextAttemptAfter instead, and the first to
// connect is taken.

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/socket.h>

#include "platform/kvtapi/wire/Transport.h"

namespace plat::kvt {

constexpr auto kNextAttemptAfter = std::chrono::milliseconds(100);
// Attempts under way at once at most; the oldest give way to new ones, whose opening packet is sent
// at once.
constexpr std::size_t kAttemptsAtOnce = 8;

// A connected non-blocking socket (TCP_NODELAY set) to address; an invalid descriptor with the reason
// when the listener refuses, the deadline passes, or wakeFd becomes readable.
FileDescriptor RaceHandshakes(const sockaddr* address, socklen_t length, int wakeFd, Clock::time_point deadline,
                              std::string& error);

}  // namespace plat::kvt
