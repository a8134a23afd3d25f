#pragma once
// Who is at the other end of a TCP connection within this machine: the user owning the socket that
// holds the far end. A loopback port tells nothing about who listens or connects on it, since every
// local user may bind a free one or connect to any; this answers it the way SO_PEERCRED answers it
// for a Unix socket.
//
// The two ends are asked differently. A connecting end may be told the listener's owner while its
// connection has no socket of the far end's process yet (it waits in the listener's queue, or its
// handshake is not finished there): that listener, and only it, is the one to take it. An accepting
// end is told only of a far end that is an open socket: a client's end that no process holds any more
// has been closed by whoever held it, and the address it was bound to says nothing of who that was.
// The kernel's socket diagnostics are asked first, the lists in /proc/net second.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/sockets/SocketTable.h"

namespace plat {

// For the connecting end fd of a TCP connection: the owner of its far end when the far end is on an
// address of this machine (loopback, or one of its network interfaces: LocalAddresses.h); nothing
// when the socket is no TCP connection, its far end is elsewhere, or the owner cannot be learned.
std::optional<uid_t> LoopbackPeerOwner(int fd);
// The same, asking only the table given.
std::optional<uid_t> LoopbackPeerOwner(int fd, const ISocketTable& table);
// The same for the TCP connection between near (this end) and far, as this end's socket names them;
// for a caller that knows a connection's addresses and not its socket.
std::optional<uid_t> LoopbackPeerOwner(const TcpEndpoint& near, const TcpEndpoint& far);
std::optional<uid_t> LoopbackPeerOwner(const TcpEndpoint& near, const TcpEndpoint& far, const ISocketTable& table);

// For a connection fd accepted from a listener: the owner of the client's end when that end is an
// open socket on an address of this machine; nothing otherwise (a client's end already closed included).
std::optional<uid_t> LoopbackClientOwner(int fd);
std::optional<uid_t> LoopbackClientOwner(int fd, const ISocketTable& table);

// The owner of the listener that takes new connections on a loopback address; nothing when none
// listens there or its owner cannot be learned.
std::optional<uid_t> LoopbackListenerOwner(const TcpEndpoint& address);
std::optional<uid_t> LoopbackListenerOwner(const TcpEndpoint& address, const ISocketTable& table);

// What a refusal tells the user of the listener at where ("host:port"): the other user who owns it, or
// that its owner cannot be learned.
std::string ForeignListenerText(const std::optional<uid_t>& owner, const std::string& where);

}  // namespace plat
