// The kernel's socket diagnostics asked through the socket each thread keeps: every answer is the
// one to its own question, after a dump broken off part way, after thousands of questions, in a
// forked child and in another thread, and the socket is kept (not opened anew for each question).

#include "platform/system/SockDiagQuery.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/system/FileDescriptor.h"
#include "platform/system/SockDiagTable.h"

namespace {

using plat::FileDescriptor;

// A listener of this process on 127.0.0.1, its port chosen by the kernel.
struct OwnListener {
  FileDescriptor fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  plat::TcpEndpoint at;
  ino_t inode = 0;

  OwnListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    struct stat status {};
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.Get(), 4) != 0 ||
        ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::fstat(fd.Get(), &status) != 0) {
      return;
    }
    at = *plat::TcpEndpoint::From(reinterpret_cast<const sockaddr_storage&>(address));
    inode = status.st_ino;
  }
};

// The inode the diagnostics give for the listener, asked exactly; 0 when it is not found.
ino_t InodeOf(const OwnListener& listener) {
  plat::TcpEndpoint from = listener.at;
  from.port = 0;
  plat::SocketEntry entry;
  const plat::CSockDiagTable table;
  if (table.Lookup(listener.at, from, entry) != plat::ISocketTable::Answer::Found) return 0;
  return entry.state == TCP_LISTEN ? entry.inode : 0;
}

// A dump of every listener on the machine, read only up to its first socket.
plat::SockDiagEnd FirstOfADump() {
  inet_diag_req_v2 request{};
  request.sdiag_family = AF_INET;
  request.sdiag_protocol = IPPROTO_TCP;
  request.idiag_states = 1u << TCP_LISTEN;
  return plat::AskSocketDiagnostics(request, true, [](const inet_diag_msg&) { return true; });
}

}  // namespace

TEST(SocketDiagnostics, EachAnswerIsToItsOwnQuestionThroughTheOneSocketKept) {
  // Listeners enough that a dump of them takes several answers of the kernel, most of them unread
  // when the dump is broken off after its first socket.
  std::vector<OwnListener> listeners(600);
  for (const auto& listener : listeners) ASSERT_NE(listener.inode, 0u);

  ASSERT_EQ(InodeOf(listeners[0]), listeners[0].inode);  // the thread's socket is open from here on
  const std::size_t opened = plat::SocketDiagnosticsSocketsOpened();
  for (int round = 0; round < 2000; ++round) {
    if (round % 50 == 0) {
      ASSERT_EQ(FirstOfADump(), plat::SockDiagEnd::Taken);
    }
    const auto& listener = listeners[static_cast<std::size_t>(round * 7) % listeners.size()];
    ASSERT_EQ(InodeOf(listener), listener.inode) << "question " << round;
  }
  EXPECT_EQ(plat::SocketDiagnosticsSocketsOpened(), opened) << "sockets opened for 2000 questions and 40 dumps";

  // A forked child asks through a socket of its own; the parent's answers stay its own after it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool right = FirstOfADump() == plat::SockDiagEnd::Taken;
    for (std::size_t i = 0; i < listeners.size(); i += 3) right = right && InodeOf(listeners[i]) == listeners[i].inode;
    ::_exit(right ? 0 : 1);
  }
  for (std::size_t i = 1; i < listeners.size(); i += 3) ASSERT_EQ(InodeOf(listeners[i]), listeners[i].inode);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's answers";
  for (std::size_t i = 2; i < listeners.size(); i += 3) ASSERT_EQ(InodeOf(listeners[i]), listeners[i].inode);

  // Another thread keeps a socket of its own.
  bool threadRight = false;
  std::thread([&] {
    threadRight = FirstOfADump() == plat::SockDiagEnd::Taken && InodeOf(listeners[5]) == listeners[5].inode;
  }).join();
  EXPECT_TRUE(threadRight);
  EXPECT_EQ(plat::SocketDiagnosticsSocketsOpened(), opened + 1) << "the other thread's socket only";

  // A socket that has closed is no longer found, through the same kept socket.
  const plat::TcpEndpoint gone = listeners.back().at;
  listeners.pop_back();
  OwnListener probe;
  probe.at = gone;
  EXPECT_EQ(InodeOf(probe), 0u);
}
