#include "platform/sockets/LoopbackPeerOwner.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/FileDescriptor.h"
#include "platform/sockets/ProcNetTable.h"
#include "platform/sockets/SockDiagTable.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"

namespace {

using plat::FileDescriptor;

constexpr int kPortAttempts = 5;

// One way to learn the owner: each table alone, and the two together as the program asks them.
struct Reader {
  const char* name;
  std::function<std::optional<uid_t>(int)> ownerOf;
};

const plat::CSockDiagTable kDiagnostics;
const plat::CProcNetTable kLists;

const Reader kReaders[] = {
    {"kernel socket diagnostics", [](int fd) { return plat::LoopbackPeerOwner(fd, kDiagnostics); }},
    {"/proc/net socket lists", [](int fd) { return plat::LoopbackPeerOwner(fd, kLists); }},
    {"both, as the program asks", [](int fd) { return plat::LoopbackPeerOwner(fd); }},
};

sockaddr_storage AddressOf(const std::string& host, int port, socklen_t& length) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  sockaddr_storage address{};
  length = 0;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    ::freeaddrinfo(found);
  }
  return address;
}

int Listen(const std::string& host, int port) {
  socklen_t length;
  const sockaddr_storage address = AddressOf(host, port, length);
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int no = 0;
  if (address.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int Connect(const std::string& host, int port) {
  socklen_t length;
  const sockaddr_storage address = AddressOf(host, port, length);
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The accepting end's way: only an open socket of the client counts.
const Reader kClientReaders[] = {
    {"kernel socket diagnostics", [](int fd) { return plat::LoopbackClientOwner(fd, kDiagnostics); }},
    {"/proc/net socket lists", [](int fd) { return plat::LoopbackClientOwner(fd, kLists); }},
    {"both, as the program asks", [](int fd) { return plat::LoopbackClientOwner(fd); }},
};

std::string InBrackets(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

// Where a listener listens and where a client connects to reach it.
struct Route {
  const char* name;
  const char* listenOn;
  const char* connectTo;
};

const Route kRoutes[] = {
    {"IPv4 listener", "127.0.0.1", "127.0.0.1"},
    {"IPv6 listener", "::1", "::1"},
    {"IPv6 listener on every address, reached over IPv4", "::", "127.0.0.1"},
    {"IPv4 listener on every address, reached on another loopback address", "0.0.0.0", "127.0.0.2"},
};

TEST(LoopbackPeerOwner, AClientLearnsWhoListensBeforeAndAfterItsConnectionIsAccepted) {
  for (const Route& route : kRoutes) {
    const int port = FreeLoopbackPort();
    FileDescriptor listener(Listen(route.listenOn, port));
    ASSERT_GE(listener.Get(), 0) << route.name;
    FileDescriptor client(Connect(route.connectTo, port));
    ASSERT_GE(client.Get(), 0) << route.name;
    for (const Reader& reader : kReaders) {
      EXPECT_EQ(reader.ownerOf(client.Get()), ::geteuid()) << route.name << ", waiting in the queue, by " << reader.name;
    }
    FileDescriptor accepted(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_GE(accepted.Get(), 0);
    for (const Reader& reader : kReaders) {
      EXPECT_EQ(reader.ownerOf(client.Get()), ::geteuid()) << route.name << ", accepted, by " << reader.name;
      EXPECT_EQ(reader.ownerOf(accepted.Get()), ::geteuid()) << route.name << ", the server's end, by " << reader.name;
    }
    for (const Reader& reader : kClientReaders) {
      EXPECT_EQ(reader.ownerOf(accepted.Get()), ::geteuid()) << route.name << ", its client, by " << reader.name;
    }
  }
}

TEST(LoopbackPeerOwner, AnotherUsersListenerAndAnotherUsersClientAreTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen and connect as the user nobody";
  for (const Route& route : kRoutes) {
    // The port is chosen before nobody binds it; a connection of another test running beside this one
    // may take it meanwhile (on every address, any local port in use stands in the way), so a few are tried.
    int port = 0;
    std::optional<foreignuser::ForeignListener> foreign;
    for (int attempt = 0; attempt < kPortAttempts && !(foreign && foreign->Ready()); ++attempt) {
      foreign.reset();
      port = FreeLoopbackPort();
      foreign.emplace(std::vector<std::string>{},
                      std::vector<foreignuser::ForeignName>{{foreignuser::ForeignName::kTcpListener,
                                                             InBrackets(route.listenOn) + ":" + std::to_string(port)}});
    }
    ASSERT_TRUE(foreign->Ready()) << route.name << ": nobody could listen on any of " << kPortAttempts << " ports";
    FileDescriptor client(Connect(route.connectTo, port));
    ASSERT_GE(client.Get(), 0) << route.name;
    for (const Reader& reader : kReaders) {
      EXPECT_EQ(reader.ownerOf(client.Get()), foreignuser::kNobody) << route.name << ", its listener, by " << reader.name;
    }

    FileDescriptor listener(Listen(route.listenOn, 0));  // the kernel's choice of port
    ASSERT_GE(listener.Get(), 0);
    socklen_t length;
    sockaddr_storage bound{};
    length = sizeof bound;
    ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
    const int ownPort = ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);  // the same place in IPv6
    foreignuser::ForeignConnections visitor({InBrackets(route.connectTo) + ":" + std::to_string(ownPort)}, 1);
    ASSERT_TRUE(visitor.Ready());
    FileDescriptor accepted(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_GE(accepted.Get(), 0);
    for (const Reader& reader : kReaders) {
      EXPECT_EQ(reader.ownerOf(accepted.Get()), foreignuser::kNobody) << route.name << ", its client, by " << reader.name;
    }
    for (const Reader& reader : kClientReaders) {
      EXPECT_EQ(reader.ownerOf(accepted.Get()), foreignuser::kNobody) << route.name << ", its client, by " << reader.name;
    }
  }
}

// Any user may bind a socket beside a listener of this user (both with SO_REUSEADDR, the other one
// not listening), connect from there and close: the client's end left behind is held by no process,
// and the listener on its address tells nothing of who held it.
TEST(LoopbackClientOwner, AClientsEndClosedBesideAListenerOfThisUserIsNoOnes) {
  const int besidePort = FreeLoopbackPort();
  const int port = FreeLoopbackPort();
  socklen_t length;
  const sockaddr_storage beside = AddressOf("127.0.0.1", besidePort, length);
  const int one = 1;
  FileDescriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  for (const int fd : {client.Get(), listener.Get()}) {
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one), 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&beside), length), 0);
  }
  ASSERT_EQ(::listen(listener.Get(), 8), 0);
  FileDescriptor server(Listen("127.0.0.1", port));
  ASSERT_GE(server.Get(), 0);
  const sockaddr_storage target = AddressOf("127.0.0.1", port, length);
  ASSERT_EQ(::connect(client.Get(), reinterpret_cast<const sockaddr*>(&target), length), 0);
  FileDescriptor accepted(::accept4(server.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_GE(accepted.Get(), 0);
  for (const Reader& reader : kClientReaders) {
    EXPECT_EQ(reader.ownerOf(accepted.Get()), ::geteuid()) << "while open, by " << reader.name;
  }
  ::close(client.Release());
  for (const Reader& reader : kClientReaders) {
    EXPECT_EQ(reader.ownerOf(accepted.Get()), std::nullopt) << "closed, by " << reader.name;
  }
}

TEST(LoopbackPeerOwner, NothingIsSaidOfAnythingButATcpConnectionOnLoopback) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  FileDescriptor one(pair[0]), other(pair[1]);
  EXPECT_EQ(plat::LoopbackPeerOwner(one.Get()), std::nullopt);
  FileDescriptor unconnected(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(plat::LoopbackPeerOwner(unconnected.Get()), std::nullopt);
  plat::TcpEndpoint remote;
  remote.family = AF_INET;
  remote.address = {192, 0, 2, 1};
  remote.port = 7000;
  EXPECT_EQ(plat::LoopbackListenerOwner(remote), std::nullopt) << "a listener elsewhere is not asked about";
}

TEST(LoopbackPeerOwner, TheListenerOfAnAddressIsItsOwners) {
  const int port = FreeLoopbackPort();
  FileDescriptor listener(Listen("127.0.0.1", port));
  ASSERT_GE(listener.Get(), 0);
  plat::TcpEndpoint at;
  at.family = AF_INET;
  at.address = {127, 0, 0, 1};
  at.port = static_cast<std::uint16_t>(port);
  EXPECT_EQ(plat::LoopbackListenerOwner(at, kDiagnostics), ::geteuid());
  EXPECT_EQ(plat::LoopbackListenerOwner(at, kLists), ::geteuid());
  ::close(listener.Release());
  EXPECT_EQ(plat::LoopbackListenerOwner(at), std::nullopt) << "no one listens any more";
}

// Lines as the kernel writes them: addresses are its 32-bit words printed in this machine's byte
// order (little-endian here), ports in hexadecimal.
TEST(ProcNetTable, ReadsTheKernelsLines) {
  struct Line {
    const char* text;
    int family;
    std::optional<plat::TcpEndpoint> local;
    int state;
    uid_t uid;
    unsigned long inode;
  };
  const auto v4 = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
    plat::TcpEndpoint endpoint;
    endpoint.family = AF_INET;
    endpoint.address = {a, b, c, d};
    endpoint.port = port;
    return endpoint;
  };
  plat::TcpEndpoint loopback6;
  loopback6.family = AF_INET6;
  loopback6.address[15] = 1;
  loopback6.port = 80;
  const Line lines[] = {
      {"   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 37292 1 "
       "0000000000000000 100 0 0 10 0",
       AF_INET, v4(127, 0, 0, 1, 8080), TCP_LISTEN, 0, 37292},
      {"   3: 0000000000000000FFFF00000100007F:B813 0000000000000000FFFF00000100007F:9C40 01 00000000:00000000 "
       "00:00000000 00000000 65534        0 0 1 0000000000000000 20 4 30 10 -1",
       AF_INET6, v4(127, 0, 0, 1, 47123), TCP_ESTABLISHED, 65534, 0},
      {"   1: 00000000000000000000000001000000:0050 00000000000000000000000000000000:0000 0A 00000000:00000000 "
       "00:00000000 00000000  1000        0 4242 1 0000000000000000 100 0 0 10 0",
       AF_INET6, loopback6, TCP_LISTEN, 1000, 4242},
      {"  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode", AF_INET,
       std::nullopt, 0, 0, 0},
      {"   0: 0100007F:1F90", AF_INET, std::nullopt, 0, 0, 0},
  };
  for (const Line& line : lines) {
    const auto row = plat::CProcNetTable::ParseLine(line.text, line.family);
    ASSERT_EQ(row.has_value(), line.local.has_value()) << line.text;
    if (!row) continue;
    EXPECT_EQ(row->local, *line.local) << line.text;
    EXPECT_EQ(row->entry.state, line.state) << line.text;
    EXPECT_EQ(row->entry.uid, line.uid) << line.text;
    EXPECT_EQ(row->entry.inode, line.inode) << line.text;
  }
}

// Where the lists leave open which of two users' listeners takes a connection, neither is named; a
// listener on the very address goes before one on every address, as in the kernel.
TEST(ProcNetTable, NamesAListenerOnlyWhenTheChoiceIsClear) {
  const std::string v4Any = "   0: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 11 1\n";
  const std::string v4Exact = "   1: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 12 1\n";
  const std::string v6Any =
      "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
      "00:00000000 00000000  2000 0 13 1\n";
  struct Case {
    const char* name;
    std::string tcp, tcp6;
    std::optional<uid_t> owner;
  };
  const Case cases[] = {
      {"one listener on every address", v4Any, "", 1000},
      {"an IPv6 listener on every address", "", v6Any, 2000},
      {"two users on every address, IPv4 and IPv6", v4Any, v6Any, std::nullopt},
      {"the very address before every address", v4Any + v4Exact, v6Any, 1001},
      {"nobody listens", "", "", std::nullopt},
  };
  plat::TcpEndpoint at;
  at.family = AF_INET;
  at.address = {127, 0, 0, 1};
  at.port = 8080;
  for (const Case& c : cases) {
    TempFolder folder;
    std::ofstream(folder.Path() / "tcp") << "  sl  local_address rem_address   st\n" << c.tcp;
    std::ofstream(folder.Path() / "tcp6") << "  sl  local_address rem_address   st\n" << c.tcp6;
    const plat::CProcNetTable table(folder.Path().string());
    EXPECT_EQ(plat::LoopbackListenerOwner(at, table), c.owner) << c.name;
  }
  EXPECT_EQ(plat::LoopbackListenerOwner(at, plat::CProcNetTable("/nonexistent")), std::nullopt) << "no lists";
}

}  // namespace

namespace {

// A reader that answers as it is told and counts how often it was asked.
class ScriptedTable final : public plat::ISocketTable {
 public:
  explicit ScriptedTable(Answer answer) : answer_(answer) {}
  Answer Lookup(const plat::TcpEndpoint&, const plat::TcpEndpoint&, plat::SocketEntry& entry) const override {
    ++asked_;
    if (answer_ == Answer::Found) entry.uid = 4242;
    return answer_;
  }
  Answer answer_;
  mutable int asked_ = 0;
};

}  // namespace

// The slow reader is asked only while the preferred one has never found anything on this kernel (or
// cannot answer at all): once it has, another user's connections that it misses cost one quick
// question each, not a parse of every socket of the machine.
TEST(PreferredSocketTable, AsksTheOtherReaderOnlyUntilThePreferredOneHasFoundASocket) {
  using Answer = plat::ISocketTable::Answer;
  ScriptedTable preferred(Answer::Missing), other(Answer::Found);
  const plat::CPreferredSocketTable table(preferred, other);
  plat::TcpEndpoint local, remote;
  plat::SocketEntry entry;

  EXPECT_EQ(table.Lookup(local, remote, entry), Answer::Found) << "a kernel whose diagnostics never found anything";
  EXPECT_EQ(other.asked_, 1);
  preferred.answer_ = Answer::Found;
  EXPECT_EQ(table.Lookup(local, remote, entry), Answer::Found);
  EXPECT_EQ(other.asked_, 1);
  preferred.answer_ = Answer::Missing;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(table.Lookup(local, remote, entry), Answer::Missing);
  EXPECT_EQ(other.asked_, 1) << "missing is final once the preferred reader has shown that it works";
  preferred.answer_ = Answer::Unavailable;
  EXPECT_EQ(table.Lookup(local, remote, entry), Answer::Found) << "a reader that cannot answer passes the question on";
  EXPECT_EQ(other.asked_, 2);
  EXPECT_EQ(preferred.asked_, 103);
}

namespace {

// A table of one connection's far end and the listener on its address, as the kernel would answer.
class ConnectionTable final : public plat::ISocketTable {
 public:
  ConnectionTable(std::optional<plat::SocketEntry> farEnd, std::optional<plat::SocketEntry> listener)
      : farEnd_(farEnd), listener_(listener) {}
  Answer Lookup(const plat::TcpEndpoint&, const plat::TcpEndpoint& remote, plat::SocketEntry& entry) const override {
    const auto& found = remote.port != 0 && farEnd_ ? farEnd_ : listener_;
    if (!found) return Answer::Missing;
    entry = *found;
    return Answer::Found;
  }

 private:
  std::optional<plat::SocketEntry> farEnd_, listener_;
};

}  // namespace

// The connecting end is told who takes what it sends: the far end's holder, or while the far end is
// held by no process (waiting in the listener's queue, or its handshake not finished there because
// the queue is full), the listener's owner.
TEST(LoopbackPeerOwner, AConnectingEndIsToldWhoTakesItsConnection) {
  const plat::SocketEntry listener{TCP_LISTEN, 1001, 11};
  struct Case {
    const char* name;
    std::optional<plat::SocketEntry> farEnd, listener;
    std::optional<uid_t> owner;
  };
  const Case cases[] = {
      {"accepted by a process", plat::SocketEntry{TCP_ESTABLISHED, 1000, 12}, listener, 1000},
      {"waiting in the listener's queue", plat::SocketEntry{TCP_ESTABLISHED, 0, 0}, listener, 1001},
      {"its handshake not finished by the listener", plat::SocketEntry{TCP_SYN_RECV, 0, 0}, listener, 1001},
      {"no socket of the far end yet", std::nullopt, listener, 1001},
      {"no socket of the far end, no listener", std::nullopt, std::nullopt, std::nullopt},
      {"waiting, its listener gone", plat::SocketEntry{TCP_ESTABLISHED, 0, 0}, std::nullopt, std::nullopt},
  };
  plat::TcpEndpoint near, far;
  near.family = far.family = AF_INET;
  near.address = far.address = {127, 0, 0, 1};
  near.port = 40000;
  far.port = 7000;
  for (const Case& c : cases) {
    const ConnectionTable table(c.farEnd, c.listener);
    EXPECT_EQ(plat::LoopbackPeerOwner(near, far, table), c.owner) << c.name;
  }
}
