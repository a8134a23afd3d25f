// Who holds a loopback port this process could not take: a listener's owner, or the owner of a
// socket bound there that does not listen, on whichever address of the port it is bound to.

#include "platform/sockets/LoopbackPortHolder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/files/FileDescriptor.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/UnprivilegedScope.h"

namespace {

using plat::FileDescriptor;

// A socket bound to host:port (IPv4), listening when asked; -1 when it cannot be had.
int Bound(const char* host, int port, bool listening) {
  FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, host, &address.sin_addr);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listening && ::listen(fd.Get(), 4) != 0)) {
    return -1;
  }
  return fd.Release();
}

plat::TcpEndpoint Loopback(int port) {
  plat::TcpEndpoint endpoint;
  endpoint.family = AF_INET;
  endpoint.address[0] = 127;
  endpoint.address[3] = 1;
  endpoint.port = static_cast<std::uint16_t>(port);
  return endpoint;
}

// Whether the running kernel's socket diagnostics list bound sockets that neither listen nor are
// connected, which Linux does from 6.8 on: learned from the kernel's release, not from the code under
// test, so that code that stopped finding them cannot skip its own cases.
bool KernelListsBoundSockets() {
  utsname names{};
  int major = 0, minor = 0;
  if (::uname(&names) != 0 || std::sscanf(names.release, "%d.%d", &major, &minor) != 2) return false;
  return major > 6 || (major == 6 && minor >= 8);
}

}  // namespace

TEST(LoopbackPortHolder, NamesTheOtherUserWhoListensOrIsBoundOnThePort) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make sockets of the user nobody";
  const bool listsBoundSockets = KernelListsBoundSockets();

  const struct Case {
    const char* what;
    const char* host;
    bool listening;
  } cases[] = {
      {"listens on 127.0.0.1", "127.0.0.1", true},
      {"listens on every address", "0.0.0.0", true},
      {"bound to 127.0.0.1, not listening", "127.0.0.1", false},
      {"bound to every address, not listening", "0.0.0.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.listening && !listsBoundSockets) continue;  // an older kernel: the holder cannot be learned
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    int fd = -1;
    {
      UnprivilegedScope nobody;
      fd = Bound(c.host, port, c.listening);
    }
    {
      const FileDescriptor theirs(fd);
      ASSERT_GE(theirs.Get(), 0);
      EXPECT_EQ(plat::LoopbackPortHolder(Loopback(port)), std::optional<uid_t>(foreignuser::kNobody));
    }
    EXPECT_EQ(plat::LoopbackPortHolder(Loopback(port)), std::nullopt) << "after the socket closed";
  }
}

TEST(LoopbackPortHolder, SaysTheUserByNameAndNumber) {
  EXPECT_EQ(plat::UserText(0), "user root (uid 0)");
  EXPECT_EQ(plat::UserText(4000123), "uid 4000123");  // no such user
}
