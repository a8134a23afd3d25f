#pragma once
// Who is at the other end of a TCP connection within this machine: the user owning the socket that
// holds the far end. A loopback port tells nothing about who listens or connects on it, since every
// local user may bind a free one or connect to any; this answers it the way SO_PEERCRED answers it
// for a Unix socket.
//
// For a connection the far end has not accepted yet (its socket waits in a listener's queue, held by
// no process), the owner is the listener's, who is the one to accept it. The kernel's socket
// diagnostics are asked first, the lists in /proc/net second.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/system/SocketTable.h"

namespace plat {

// The owner of the far end of the connected TCP socket fd when the far end is on a loopback address;
// nothing when the socket is no TCP connection, its far end is elsewhere, or the owner cannot be
// learned.
std::optional<uid_t> LoopbackPeerOwner(int fd);
// The same, asking only the table given.
std::optional<uid_t> LoopbackPeerOwner(int fd, const ISocketTable& table);
// The same for the TCP connection between near (this end) and far, as this end's socket names them;
// for a caller that knows a connection's addresses and not its socket.
std::optional<uid_t> LoopbackPeerOwner(const TcpEndpoint& near, const TcpEndpoint& far);
std::optional<uid_t> LoopbackPeerOwner(const TcpEndpoint& near, const TcpEndpoint& far, const ISocketTable& table);

// The owner of the listener that takes new connections on a loopback address; nothing when none
// listens there or its owner cannot be learned.
std::optional<uid_t> LoopbackListenerOwner(const TcpEndpoint& address);
std::optional<uid_t> LoopbackListenerOwner(const TcpEndpoint& address, const ISocketTable& table);

// What a refusal tells the user of the listener at where ("host:port"): the other user who owns it, or
// that its owner cannot be learned.
std::string ForeignListenerText(const std::optional<uid_t>& owner, const std::string& where);

}  // namespace plat
