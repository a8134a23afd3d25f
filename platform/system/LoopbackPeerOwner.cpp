#include "platform/system/LoopbackPeerOwner.h"

#include <sys/socket.h>

#include "platform/system/ProcNetTable.h"
#include "platform/system/SockDiagTable.h"

namespace plat {
namespace {

// The kernel's socket diagnostics, or its socket lists on a kernel without TCP diagnostics; one for
// the process, so that it learns once whether the diagnostics work.
const ISocketTable& SystemSocketTable() {
  static const CSockDiagTable diagnostics;
  static const CProcNetTable lists;
  static const CPreferredSocketTable table(diagnostics, lists);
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

// The far end's socket: a connection, never a listener the lookup falls back to.
std::optional<SocketEntry> FarEnd(const ISocketTable& table, const TcpEndpoint& near, const TcpEndpoint& far) {
  SocketEntry entry;
  if (table.Lookup(far, near, entry) != ISocketTable::Answer::Found || entry.state == TCP_LISTEN) return std::nullopt;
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

}  // namespace

std::optional<uid_t> LoopbackPeerOwner(const TcpEndpoint& near, const TcpEndpoint& far, const ISocketTable& table) {
  if (!far.IsLoopback() || near.family != far.family) return std::nullopt;
  const auto farEnd = FarEnd(table, near, far);
  if (!farEnd) return std::nullopt;
  if (farEnd->inode != 0) return farEnd->uid;
  // Not accepted yet: it waits for the listener on the far address, whose owner takes it.
  const auto listener = ListenerOwner(table, far, near);
  if (!listener) return std::nullopt;
  // Taken meanwhile (and the listener perhaps closed and replaced): the holder now answers.
  const auto again = FarEnd(table, near, far);
  if (!again) return std::nullopt;
  return again->inode != 0 ? again->uid : *listener;
}

std::optional<uid_t> LoopbackPeerOwner(const TcpEndpoint& near, const TcpEndpoint& far) {
  return LoopbackPeerOwner(near, far, SystemSocketTable());
}

std::optional<uid_t> LoopbackPeerOwner(int fd, const ISocketTable& table) {
  const auto near = End(fd, ::getsockname);
  const auto far = End(fd, ::getpeername);
  if (!near || !far || !IsTcp(fd)) return std::nullopt;
  return LoopbackPeerOwner(*near, *far, table);
}

std::optional<uid_t> LoopbackPeerOwner(int fd) { return LoopbackPeerOwner(fd, SystemSocketTable()); }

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
