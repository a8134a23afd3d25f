#pragma once
// The socket table as the kernel's socket diagnostics tell it: one NETLINK_SOCK_DIAG request (inet_diag)
// for the exact pair of addresses, answered from the kernel's own lookup, so the socket found is the
// one the kernel delivers to.

#include "platform/sockets/SocketTable.h"

namespace plat {

class CSockDiagTable final : public ISocketTable {
 public:
  Answer Lookup(const TcpEndpoint& local, const TcpEndpoint& remote, SocketEntry& entry) const override;
};

}  // namespace plat
