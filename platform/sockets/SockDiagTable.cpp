/*
 * Answers a lookup with one exact inet_diag request built from the two endpoints: a socket in the
 * reply fills the entry, an empty reply means missing, and a failed exchange means unavailable.
 */
#include "platform/sockets/SockDiagTable.h"

#include <netinet/in.h>

#include <cstring>

#include "platform/sockets/SockDiagQuery.h"

namespace plat {
namespace {

inet_diag_req_v2 ExactRequest(const TcpEndpoint& local, const TcpEndpoint& remote) {
  inet_diag_req_v2 request{};
  request.sdiag_family = static_cast<std::uint8_t>(local.family);
  request.sdiag_protocol = IPPROTO_TCP;
  // Every state bit is set, so the exact request matches the socket whatever its state; the ports
  // go in network order.
  request.idiag_states = ~0u;
  request.id.idiag_sport = htons(local.port);
  request.id.idiag_dport = htons(remote.port);
  const std::size_t bytes = local.family == AF_INET ? 4 : 16;
  std::memcpy(request.id.idiag_src, local.address.data(), bytes);
  std::memcpy(request.id.idiag_dst, remote.address.data(), bytes);
  request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

}  // namespace

ISocketTable::Answer CSockDiagTable::Lookup(const TcpEndpoint& local, const TcpEndpoint& remote,
                                            SocketEntry& entry) const {
  // No single request family fits a pair of mixed families, so the pair is reported missing
  // without asking the kernel.
  if (local.family != remote.family) return Answer::Missing;
  const auto end = AskSocketDiagnostics(ExactRequest(local, remote), false, [&entry](const inet_diag_msg& message) {
    entry.state = message.idiag_state;
    entry.uid = message.idiag_uid;
    entry.inode = message.idiag_inode;
    return true;
  });
  switch (end) {
    case SockDiagEnd::Taken:
      return Answer::Found;
    case SockDiagEnd::NoneLeft:
      // Not found, and also what a kernel without TCP diagnostics answers: the caller may ask elsewhere.
      return Answer::Missing;
    case SockDiagEnd::Unavailable:
      break;
  }
  return Answer::Unavailable;
}

}  // namespace plat
