/*
 * Turns socket addresses into endpoints and classifies them, and lets a preferred table answer
 * lookups, falling back to another table until the preferred has once found something.
 */
#include "platform/sockets/SocketTable.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace plat {

std::optional<TcpEndpoint> TcpEndpoint::From(const sockaddr_storage& address) {
  TcpEndpoint endpoint;
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    endpoint.family = AF_INET;
    std::memcpy(endpoint.address.data(), &in.sin_addr, 4);
    endpoint.port = ntohs(in.sin_port);
    return endpoint;
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    endpoint.port = ntohs(in6.sin6_port);
    if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
      endpoint.family = AF_INET;
      std::memcpy(endpoint.address.data(), in6.sin6_addr.s6_addr + 12, 4);
    } else {
      endpoint.family = AF_INET6;
      std::memcpy(endpoint.address.data(), in6.sin6_addr.s6_addr, 16);
    }
    return endpoint;
  }
  return std::nullopt;
}

bool TcpEndpoint::IsLoopback() const {
  if (family == AF_INET) return address[0] == 127;
  static constexpr std::array<std::uint8_t, 16> kLoopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return family == AF_INET6 && address == kLoopback6;
}

bool TcpEndpoint::IsWildcard() const {
  // Any family but AF_INET checks all 16 bytes, so a default endpoint (family 0, all zero) counts
  // as a wildcard.
  const auto bytes = family == AF_INET ? 4 : 16;
  return std::all_of(address.begin(), address.begin() + bytes, [](std::uint8_t b) { return b == 0; });
}

ISocketTable::Answer CPreferredSocketTable::Lookup(const TcpEndpoint& local, const TcpEndpoint& remote,
                                                  SocketEntry& entry) const {
  const Answer answer = m_preferred.Lookup(local, remote, entry);
  // The flag is never cleared, so later Missing answers are returned as they are, while
  // Unavailable still falls through to the other table.
  if (answer == Answer::Found) m_bPreferredWorks = true;
  if (answer == Answer::Found || (answer == Answer::Missing && m_bPreferredWorks)) return answer;
  return m_other.Lookup(local, remote, entry);
}

}  // namespace plat
