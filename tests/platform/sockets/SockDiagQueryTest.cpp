// The kernel's socket diagnostics asked through the socket each thread keeps: every answer is the
// one to its own question, after a dump broken off part way, after thousands of questions, in a
// forked child and in another thread, and the socket is kept (not opened anew for each question).

#include "platform/sockets/SockDiagQuery.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/sockets/SockDiagTable.h"
#include "tests/support/LoopbackPort.h"

namespace {

// The endpoint of a listener of this process.
plat::TcpEndpoint EndpointOf(const LoopbackListener& listener) {
  sockaddr_storage address{};
  std::memcpy(&address, &listener.Address(), sizeof listener.Address());
  return *plat::TcpEndpoint::From(address);
}

// The inode of a listener's socket, as the file system gives it; 0 when it does not listen.
ino_t OwnInode(const LoopbackListener& listener) {
  struct stat status {};
  return listener.Listening() && ::fstat(listener.Fd(), &status) == 0 ? status.st_ino : 0;
}

// The inode the diagnostics give for a listener at the endpoint, asked exactly; 0 when none is found.
ino_t InodeAt(const plat::TcpEndpoint& at) {
  plat::TcpEndpoint from = at;
  from.port = 0;
  plat::SocketEntry entry;
  const plat::CSockDiagTable table;
  if (table.Lookup(at, from, entry) != plat::ISocketTable::Answer::Found) return 0;
  return entry.state == TCP_LISTEN ? entry.inode : 0;
}

ino_t InodeOf(const LoopbackListener& listener) { return InodeAt(EndpointOf(listener)); }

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
  std::vector<LoopbackListener> listeners(600);
  for (const auto& listener : listeners) ASSERT_NE(OwnInode(listener), 0u);

  ASSERT_EQ(InodeOf(listeners[0]), OwnInode(listeners[0]));  // the thread's socket is open from here on
  const std::size_t opened = plat::SocketDiagnosticsSocketsOpened();
  for (int round = 0; round < 2000; ++round) {
    if (round % 50 == 0) {
      ASSERT_EQ(FirstOfADump(), plat::SockDiagEnd::Taken);
    }
    const auto& listener = listeners[static_cast<std::size_t>(round * 7) % listeners.size()];
    ASSERT_EQ(InodeOf(listener), OwnInode(listener)) << "question " << round;
  }
  EXPECT_EQ(plat::SocketDiagnosticsSocketsOpened(), opened) << "sockets opened for 2000 questions and 40 dumps";

  // A forked child asks through a socket of its own; the parent's answers stay its own after it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool right = FirstOfADump() == plat::SockDiagEnd::Taken;
    for (std::size_t i = 0; i < listeners.size(); i += 3) {
      right = right && InodeOf(listeners[i]) == OwnInode(listeners[i]);
    }
    ::_exit(right ? 0 : 1);
  }
  for (std::size_t i = 1; i < listeners.size(); i += 3) ASSERT_EQ(InodeOf(listeners[i]), OwnInode(listeners[i]));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's answers";
  for (std::size_t i = 2; i < listeners.size(); i += 3) ASSERT_EQ(InodeOf(listeners[i]), OwnInode(listeners[i]));

  // Another thread keeps a socket of its own.
  bool threadRight = false;
  std::thread([&] {
    threadRight = FirstOfADump() == plat::SockDiagEnd::Taken && InodeOf(listeners[5]) == OwnInode(listeners[5]);
  }).join();
  EXPECT_TRUE(threadRight);
  EXPECT_EQ(plat::SocketDiagnosticsSocketsOpened(), opened + 1) << "the other thread's socket only";

  // A socket that has closed is no longer found, through the same kept socket.
  const plat::TcpEndpoint gone = EndpointOf(listeners.back());
  listeners.pop_back();
  EXPECT_EQ(InodeAt(gone), 0u);
}
