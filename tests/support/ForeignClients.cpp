// The other user's clients that connect from beside a listener, and its floods.

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "tests/support/ForeignSockets.h"
#include "tests/support/ForeignUser.h"

namespace foreignuser {
namespace {

using detail::AddressOf;
using detail::Reset;
using detail::Target;
using detail::TargetsOf;

// The connections a flood holds unread at most; the oldest is reset to make room for the next.
constexpr std::size_t kFloodHeld = 256;
// The connections a flood has under way at once, their handshakes not yet finished.
constexpr std::size_t kFloodUnderWay = 16;
// How long a bound client tries to connect while the same connection of the one before still ends.
constexpr int kConnectRetryMs = 3000;

}  // namespace

ForeignBoundClients::ForeignBoundClients(const std::string& boundTo, int count, const std::string& target,
                                         std::string bytes) {
  const Setup setup{&boundTo, count, &target, &bytes};
  Start(&ForeignBoundClients::Send, &setup);
}

void ForeignBoundClients::Send(Channel& channel, const void* data) {
  const auto& setup = *static_cast<const Setup*>(data);
  sockaddr_storage bound, target;
  const socklen_t boundLength = AddressOf(*setup.boundTo, true, bound);
  const socklen_t targetLength = AddressOf(*setup.target, true, target);
  std::vector<int> sockets;
  bool ready = boundLength != 0 && targetLength != 0;
  for (int i = 0; ready && i < setup.count; ++i) {
    const int fd = ::socket(bound.ss_family, SOCK_STREAM, 0);
    const int one = 1;
    ready = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
            ::bind(fd, reinterpret_cast<const sockaddr*>(&bound), boundLength) == 0;
    sockets.push_back(fd);
  }
  channel.Ready(ready);
  if (!channel.Asked()) return;
  long made = 0, sent = 0;
  for (const int fd : sockets) {
    // Every socket makes the same connection: the one before must have ended first.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectRetryMs);
    int connected = -1;
    while ((connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), targetLength)) != 0 &&
           errno == EADDRNOTAVAIL && std::chrono::steady_clock::now() < until) {
      ::usleep(2000);
    }
    if (connected == 0) {
      ++made;
      const ssize_t n = ::send(fd, setup.bytes->data(), setup.bytes->size(), MSG_NOSIGNAL);
      sent += n > 0 ? n : 0;
    }
    ::close(fd);
  }
  do {
    channel.Answer(made, sent);
  } while (channel.Asked());
}

ForeignFlood::ForeignFlood(const std::vector<std::string>& targets, Way way) {
  const Setup setup{&targets, way};
  Start(&ForeignFlood::Flood, &setup);
}

void ForeignFlood::Flood(Channel& channel, const void* data) {
  const auto& setup = *static_cast<const Setup*>(data);
  const std::vector<Target> targets = TargetsOf(*setup.targets, [](const std::string&) { return true; });
  const bool ready = !targets.empty() &&
                     std::all_of(targets.begin(), targets.end(), [](const Target& target) { return target.length != 0; });
  channel.Ready(ready);
  using Clock = std::chrono::steady_clock;
  // Slot 0 is the test's question; then the connections whose handshake is under way.
  std::vector<pollfd> slots{{channel.AskFd(), POLLIN, 0}};
  std::vector<Clock::time_point> begun{Clock::time_point{}};
  std::vector<int> held;  // a ring of the connections held unread
  std::size_t oldest = 0, turn = 0;
  long made = 0, failed = 0;
  const auto done = [&](int fd) {
    ++made;
    if (setup.way == kConnectAndReset) {
      Reset(fd);
    } else if (held.size() < kFloodHeld) {
      held.push_back(fd);
    } else {
      Reset(held[oldest]);
      held[oldest] = fd;
      oldest = (oldest + 1) % kFloodHeld;
    }
  };
  for (;;) {
    for (std::size_t begunNow = 0; slots.size() <= kFloodUnderWay && begunNow < kFloodUnderWay; ++begunNow) {
      const Target& target = targets[turn++ % targets.size()];
      const int fd = ::socket(target.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK, 0);
      const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&target.address), target.length);
      if (result == 0 || (setup.way == kHandshakesOnly && errno == EINPROGRESS)) {
        done(fd);
      } else if (errno == EINPROGRESS) {
        slots.push_back({fd, POLLOUT, 0});
        begun.push_back(Clock::now());
      } else {
        ++failed;
        ::close(fd);
      }
    }
    ::poll(slots.data(), slots.size(), setup.way == kHandshakesOnly ? 0 : 10);
    if (slots[0].revents & (POLLIN | POLLHUP)) {
      if (!channel.Asked()) return;
      channel.Answer(made, failed);
    }
    // A handshake a full queue dropped is given up on soon, as a client in a hurry would.
    const auto givenUp = Clock::now() - std::chrono::milliseconds(200);
    for (std::size_t i = slots.size() - 1; i >= 1; --i) {
      const bool finished = slots[i].revents & (POLLOUT | POLLERR | POLLHUP);
      if (!finished && begun[i] > givenUp) continue;
      int error = 0;
      socklen_t length = sizeof error;
      const bool connected =
          finished && ::getsockopt(slots[i].fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
      if (connected) {
        done(slots[i].fd);
      } else {
        ++failed;
        Reset(slots[i].fd);
      }
      slots[i] = slots.back();
      begun[i] = begun.back();
      slots.pop_back();
      begun.pop_back();
    }
  }
}

}  // namespace foreignuser
