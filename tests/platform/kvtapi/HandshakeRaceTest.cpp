// Connecting to a loopback listener whose queue is full: the kernel drops the opening packet and sends
// it again only after a second; the connection is made within a few tenths of a second of room coming
// free all the same. A refused connection and a closing connection end at once.

#include "platform/kvtapi/wire/HandshakeRace.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/support/LoopbackPort.h"

namespace {

namespace kvt = plat::kvt;
using namespace std::chrono_literals;

double MsSince(kvt::Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(kvt::Clock::now() - start).count();
}

// Connects with a plain non-blocking connect and waits up to ms for it to finish.
kvt::FileDescriptor PlainConnect(const LoopbackListener& listener, int ms) {
  kvt::FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (::connect(fd.Get(), listener.SocketAddress(), sizeof listener.Address()) != 0 && errno != EINPROGRESS) return {};
  if (kvt::WaitReady(fd.Get(), true, -1, kvt::Clock::now() + std::chrono::milliseconds(ms)) != 1) return {};
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length);
  return error == 0 ? std::move(fd) : kvt::FileDescriptor();
}

}  // namespace

TEST(HandshakeRace, ConnectsSoonAfterAFullQueueHasRoomAgain) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    LoopbackListener listener(1);
    ASSERT_TRUE(listener.Listening());
    // Connections until one is not answered: the queue is full and drops new handshakes.
    std::vector<kvt::FileDescriptor> queued;
    for (;;) {
      auto fd = PlainConnect(listener, 100);
      if (!fd.Valid()) break;
      queued.push_back(std::move(fd));
      ASSERT_LT(queued.size(), 16u);
    }
    const auto start = kvt::Clock::now();
    auto connecting = std::async(std::launch::async, [&] {
      std::string error;
      auto fd = kvt::RaceHandshakes(listener.SocketAddress(), sizeof listener.Address(), -1, start + 3s, error);
      return std::make_pair(fd.Valid(), MsSince(start));
    });
    // Room comes free a little later: the first queued connection is taken.
    std::this_thread::sleep_for(150ms);
    kvt::FileDescriptor taken(::accept(listener.Fd(), nullptr, nullptr));
    ASSERT_TRUE(taken.Valid());
    const auto [connected, ms] = connecting.get();
    EXPECT_TRUE(connected);
    // The kernel's own resend would come 1000 ms after the start.
    EXPECT_LT(ms, 700.0) << "connected so long after the start";
  }
}

TEST(HandshakeRace, EndsAtOnceWhenRefusedWokenOrOutOfTime) {
  int port = 0;
  {
    LoopbackListener gone(1);
    ASSERT_TRUE(gone.Listening());
    port = gone.Port();
  }
  sockaddr_in nobody{};
  nobody.sin_family = AF_INET;
  nobody.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  nobody.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string error;
  auto start = kvt::Clock::now();
  EXPECT_FALSE(kvt::RaceHandshakes(reinterpret_cast<sockaddr*>(&nobody), sizeof nobody, -1, start + 3s, error).Valid());
  EXPECT_LT(MsSince(start), 500.0);
  EXPECT_EQ(error, "connect: Connection refused");

  LoopbackListener full(0);
  ASSERT_TRUE(full.Listening());
  std::vector<kvt::FileDescriptor> queued;
  for (auto fd = PlainConnect(full, 100); fd.Valid(); fd = PlainConnect(full, 100)) queued.push_back(std::move(fd));
  const kvt::FileDescriptor wake(::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK));
  start = kvt::Clock::now();
  EXPECT_FALSE(kvt::RaceHandshakes(full.SocketAddress(), sizeof full.Address(), wake.Get(), start + 3s, error).Valid());
  EXPECT_LT(MsSince(start), 500.0);
  EXPECT_EQ(error, "connect: interrupted");

  start = kvt::Clock::now();
  EXPECT_FALSE(kvt::RaceHandshakes(full.SocketAddress(), sizeof full.Address(), -1, start + 400ms, error).Valid());
  EXPECT_GE(MsSince(start), 390.0);
  EXPECT_LT(MsSince(start), 900.0);
  EXPECT_EQ(error, "connect: timed out");
}
