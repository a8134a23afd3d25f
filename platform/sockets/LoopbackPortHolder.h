#pragma once
// Who holds a loopback TCP port that this process could not take: the owner of the listener there,
// else the owner of a socket bound to the port that does not listen. Any local user may take a free
// loopback port; a program that finds one of its ports taken says whose it is.
//
// Bound sockets that do not listen are listed only by kernels whose socket diagnostics dump them
// (Linux 6.8 and later); elsewhere their holder cannot be learned.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/sockets/SocketTable.h"

namespace plat {

// The owner of whatever holds the loopback address's port; nothing when no holder is found.
std::optional<uid_t> LoopbackPortHolder(const TcpEndpoint& address);
// The owner of a socket bound to the address's port that neither listens nor is connected; nothing
// when none is found or the kernel does not list such sockets.
std::optional<uid_t> BoundSocketOwner(const TcpEndpoint& address);

// "user NAME (uid N)", or "uid N" when the user has no name.
std::string UserText(uid_t uid);

}  // namespace plat
