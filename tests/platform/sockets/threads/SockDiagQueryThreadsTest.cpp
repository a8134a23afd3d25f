// A question to the kernel's socket diagnostics whose kept socket fails is asked again through a new
// one, also while another thread opens a socket of its own at that moment.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "platform/sockets/SockDiagQuery.h"
#include "tests/support/LoopbackPort.h"

namespace {

// A dump of every listener on the machine, its sockets handed to take.
plat::SockDiagEnd DumpListeners(const std::function<bool(const inet_diag_msg&)>& take) {
  inet_diag_req_v2 request{};
  request.sdiag_family = AF_INET;
  request.sdiag_protocol = IPPROTO_TCP;
  request.idiag_states = 1u << TCP_LISTEN;
  return plat::AskSocketDiagnostics(request, true, take);
}

// The socket diagnostics sockets this process has open.
std::vector<int> DiagnosticsSockets() {
  std::vector<int> found;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return found;
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd == own) continue;
    int domain = 0, protocol = 0;
    socklen_t length = sizeof domain;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_NETLINK) continue;
    length = sizeof protocol;
    if (::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 && protocol == NETLINK_SOCK_DIAG) {
      found.push_back(fd);
    }
  }
  ::closedir(folder);
  return found;
}

}  // namespace

TEST(SocketDiagnosticsThreads, AKeptSocketThatFailsWhileAnotherThreadOpensOneIsReplacedAndAskedAgain) {
  // Listeners enough that a dump of them takes several answers of the kernel.
  std::vector<LoopbackListener> listeners(600);
  for (const auto& listener : listeners) ASSERT_TRUE(listener.Listening());
  const auto takeFirst = [](const inet_diag_msg&) { return true; };
  ASSERT_EQ(DumpListeners(takeFirst), plat::SockDiagEnd::Taken);  // this thread's socket is kept from here on
  const std::vector<int> kept = DiagnosticsSockets();
  ASSERT_EQ(kept.size(), 1u);

  // In the middle of the dump, another thread asks through a socket of its own, and this thread's kept
  // socket fails (its descriptor now reads from /dev/null): the rest of the answer never comes. The
  // dump asked again starts with the same first socket.
  int starts = 0;
  std::uint32_t first = 0;
  const auto failMidway = [&](const inet_diag_msg& socket) {
    if (starts > 0) {
      if (socket.idiag_inode != first) return false;  // the rest of the first answer
      ++starts;
      return true;
    }
    ++starts;
    first = socket.idiag_inode;
    plat::SockDiagEnd other = plat::SockDiagEnd::Unavailable;
    std::thread([&] { other = DumpListeners(takeFirst); }).join();
    EXPECT_EQ(other, plat::SockDiagEnd::Taken) << "the other thread's question";
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::dup2(nothing, kept.front()), kept.front());
    ::close(nothing);
    return false;
  };
  const std::size_t opened = plat::SocketDiagnosticsSocketsOpened();
  EXPECT_EQ(DumpListeners(failMidway), plat::SockDiagEnd::Taken);
  EXPECT_EQ(starts, 2) << "dumps begun: the one that failed, and the one asked again";
  EXPECT_EQ(plat::SocketDiagnosticsSocketsOpened(), opened + 2) << "the other thread's socket and this thread's new one";
}
