#pragma once
// Whether an address is this machine's own. A connection to any of them stays on this machine, where
// any local user may listen on a free port: loopback is one such address, the wildcard address
// another (the kernel takes it for this machine when connecting), and every address of the machine's
// network interfaces as well, which its listeners take as they take loopback.

#include "platform/sockets/SocketTable.h"

namespace plat {

// Loopback, the wildcard address, or an address of one of this machine's network interfaces now.
bool IsAddressOfThisMachine(const TcpEndpoint& address);

}  // namespace plat
