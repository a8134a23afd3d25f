#include "platform/sockets/LoopbackPeerOwner.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/files/FileDescriptor.h"
#include "platform/sockets/LocalAddresses.h"
#include "platform/sockets/ProcNetTable.h"
#include "platform/sockets/SockDiagTable.h"

namespace plat {
namespace {

// Asks the table about a listener of this process's own: once the diagnostics have found a socket,
// their "missing" is final, so that connections another user resets at once cost a quick question
// each from the first on, never a read of every socket of the machine.
void AskAboutOwnListener(const ISocketTable& table) {
  FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_storage address{};
  auto& in = reinterpret_cast<sockaddr_in&>(address);
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof in;
  if (listener.Get() < 0 || ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener.Get(), 1) != 0 || ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  const auto at = TcpEndpoint::From(address);
  if (!at) return;
  TcpEndpoint from = *at;
  from.port = 0;
  SocketEntry entry;
  table.Lookup(*at, from, entry);
}

// The kernel's socket diagnostics, or its socket lists on a kernel without TCP diagnostics; one for
// the process, so that it learns once whether the diagnostics work.
const ISocketTable& SystemSocketTable() {
  static const CSockDiagTable diagnostics;
  static const CProcNetTable lists;
  static const CPreferredSocketTable table(diagnostics, lists);
  static const bool asked = (AskAboutOwnListener(table), true);
  (void)asked;
  return table;
}

std::optional<TcpEndpoint> End(int fd, int (*name)(int, sockaddr*, socklen_t*)) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (name(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
  return TcpEndpoint::From(address);
}

bool IsTcp(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

// The socket that takes what near sends to far: the far end's socket, else the listener on far that
// would take a new connection.
std::optional<SocketEntry> Receiver(const ISocketTable& table, const TcpEndpoint& near, const TcpEndpoint& far) {
  SocketEntry entry;
  if (table.Lookup(far, near, entry) != ISocketTable::Answer::Found) return std::nullopt;
  return entry;
}

// The owner of the listener that would take a new connection from "from" on "at".
std::optional<uid_t> ListenerOwner(const ISocketTable& table, const TcpEndpoint& at, TcpEndpoint from) {
  from.port = 0;
  SocketEntry listener;
  if (table.Lookup(at, from, listener) != ISocketTable::Answer::Found || listener.state != TCP_LISTEN ||
      listener.inode == 0) {
    return std::nullopt;
  }
  return listener.uid;
}

struct Ends {
  TcpEndpoint near, far;
};

std::optional<Ends> LoopbackEnds(int fd) {
  const auto near = End(fd, ::getsockname);
  const auto far = End(fd, ::getpeername);
  if (!near || !far || !IsTcp(fd) || !IsAddressOfThisMachine(*far) || near->family != far->family) return std::nullopt;
  return Ends{*near, *far};
}

}  // namespace

std::optional<uid_t> LoopbackPeerOwner(const TcpEndpoint& near, const TcpEndpoint& far, const ISocketTable& table) {
  if (!IsAddressOfThisMachine(far) || near.family != far.family) return std::nullopt;
  const auto farEnd = Receiver(table, near, far);
  if (!farEnd) return std::nullopt;
  // An open socket holds the far end; or the far end has no socket yet (a handshake the listener has
  // not finished, its queue being full), and what is sent goes to the listener, who takes it.
  if (farEnd->inode != 0) return farEnd->uid;
  // Not accepted yet: it waits for the listener on the far address, whose owner takes it.
  const auto listener = ListenerOwner(table, far, near);
  if (!listener) return std::nullopt;
  // Taken meanwhile (and the listener perhaps closed and replaced): the holder now answers.
  const auto again = Receiver(table, near, far);
  if (!again) return std::nullopt;
  return again->inode != 0 ? again->uid : *listener;
}

std::optional<uid_t> LoopbackPeerOwner(const TcpEndpoint& near, const TcpEndpoint& far) {
  return LoopbackPeerOwner(near, far, SystemSocketTable());
}

std::optional<uid_t> LoopbackPeerOwner(int fd, const ISocketTable& table) {
  const auto ends = LoopbackEnds(fd);
  return ends ? LoopbackPeerOwner(ends->near, ends->far, table) : std::nullopt;
}

std::optional<uid_t> LoopbackPeerOwner(int fd) { return LoopbackPeerOwner(fd, SystemSocketTable()); }

std::optional<uid_t> LoopbackClientOwner(int fd, const ISocketTable& table) {
  const auto ends = LoopbackEnds(fd);
  if (!ends) return std::nullopt;
  // Only the client's own socket, open: never a listener the lookup falls back to, nor an end that
  // no process holds any more.
  const auto client = Receiver(table, ends->near, ends->far);
  if (!client || client->state == TCP_LISTEN || client->inode == 0) return std::nullopt;
  return client->uid;
}

std::optional<uid_t> LoopbackClientOwner(int fd) { return LoopbackClientOwner(fd, SystemSocketTable()); }

std::optional<uid_t> LoopbackListenerOwner(const TcpEndpoint& address, const ISocketTable& table) {
  if (!address.IsLoopback()) return std::nullopt;
  TcpEndpoint from;
  from.family = address.family;
  if (address.family == AF_INET) {
    from.address[0] = 127;
    from.address[3] = 1;
  } else {
    from.address[15] = 1;
  }
  return ListenerOwner(table, address, from);
}

std::optional<uid_t> LoopbackListenerOwner(const TcpEndpoint& address) {
  return LoopbackListenerOwner(address, SystemSocketTable());
}

std::string ForeignListenerText(const std::optional<uid_t>& owner, const std::string& where) {
  if (!owner) return "the owner of the listener on " + where + " cannot be learned";
  return "another user (uid " + std::to_string(*owner) + ") listens on " + where;
}

}  // namespace plat
