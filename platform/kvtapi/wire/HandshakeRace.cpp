/*
 * Opens non-blocking TCP connections to one address and keeps the first that completes. A new
 * attempt starts every kNextAttemptAfter, and at most kAttemptsAtOnce are kept, the oldest being
 * abandoned. poll waits on all of them and an optional wake descriptor until one connects, the
 * listener refuses, an error occurs, the wake descriptor becomes readable or the deadline passes.
 */
#include "platform/kvtapi/wire/HandshakeRace.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace plat::kvt {
namespace {

// Begins a handshake; an invalid descriptor with the reason when it fails at once.
FileDescriptor Begin(const sockaddr* address, socklen_t length, std::string& error) {
  FileDescriptor fd(::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) {
    error = std::string("socket: ") + std::strerror(errno);
    return {};
  }
  const int one = 1;
  ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // EINPROGRESS is the normal result of a non-blocking connect; the outcome is read later through
  // SO_ERROR.
  if (::connect(fd.Get(), address, length) != 0 && errno != EINPROGRESS) {
    error = std::string("connect: ") + std::strerror(errno);
    return {};
  }
  return fd;
}

// Ends an attempt that lost the race at once, with a reset: nothing of it is left to wind down.
void Abandon(FileDescriptor& fd) {
  // Lingering for zero seconds makes the close send a reset instead of a normal shutdown.
  const linger abort{1, 0};
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  fd.Reset();
}

}  // namespace

FileDescriptor RaceHandshakes(const sockaddr* address, socklen_t length, int wakeFd, Clock::time_point deadline,
                              std::string& error) {
  std::vector<FileDescriptor> attempts;
  auto nextAttempt = Clock::now();
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    if (now >= nextAttempt) {
      if (attempts.size() == kAttemptsAtOnce) {
        Abandon(attempts.front());
        attempts.erase(attempts.begin());
      }
      FileDescriptor fd = Begin(address, length, error);
      // A failure to begin an attempt ends the race with Begin's reason.
      if (!fd.Valid()) break;
      attempts.push_back(std::move(fd));
      nextAttempt = now + kNextAttemptAfter;
    }
    std::vector<pollfd> waits;
    for (const auto& attempt : attempts) waits.push_back({attempt.Get(), POLLOUT, 0});
    // The wake descriptor is always last, so passing one entry fewer to poll leaves it out when it
    // is negative.
    waits.push_back({wakeFd, POLLIN, 0});
    const auto until = std::min(deadline, nextAttempt);
    // One millisecond is added so a wait that rounds down to 0 does not spin: 40.6 ms left waits
    // 41.
    const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    const int ready = ::poll(waits.data(), wakeFd >= 0 ? waits.size() : waits.size() - 1, static_cast<int>(waitMs));
    if (ready < 0 && errno != EINTR) {
      error = std::string("connect: ") + std::strerror(errno);
      break;
    }
    if (wakeFd >= 0 && (waits.back().revents & POLLIN)) {
      error = "connect: interrupted";
      break;
    }
    for (std::size_t i = 0; ready > 0 && i < attempts.size(); ++i) {
      if (waits[i].revents == 0) continue;
      int soError = 0;
      socklen_t soLength = sizeof soError;
      ::getsockopt(attempts[i].Get(), SOL_SOCKET, SO_ERROR, &soError, &soLength);
      // An SO_ERROR of zero on a writable socket means the handshake completed.
      if (soError == 0) {
        FileDescriptor connected = std::move(attempts[i]);
        for (auto& other : attempts) {
          if (other.Valid()) Abandon(other);
        }
        return connected;
      }
      // Refused: nothing listens there; every attempt would meet the same.
      error = std::string("connect: ") + std::strerror(soError);
      if (soError == ECONNREFUSED) return {};
      // Any other error ends only this attempt; the others go on.
      Abandon(attempts[i]);
    }
    attempts.erase(std::remove_if(attempts.begin(), attempts.end(), [](const FileDescriptor& fd) { return !fd.Valid(); }),
                   attempts.end());
  }
  // An exit at the deadline reports a timeout; an earlier exit keeps its own reason if one was
  // set.
  if (error.empty() || Clock::now() >= deadline) error = kConnectTimedOut;
  for (auto& attempt : attempts) Abandon(attempt);
  return {};
}

}  // namespace plat::kvt
