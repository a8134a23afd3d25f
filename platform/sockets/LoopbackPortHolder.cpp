#include "platform/sockets/LoopbackPortHolder.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

#include "platform/sockets/LoopbackPeerOwner.h"
#include "platform/sockets/SockDiagQuery.h"

namespace plat {
namespace {

// The state to ask the kernel's socket diagnostics for sockets that are bound and neither listen nor
// are connected: Linux 6.8 and later dump them (in state TCP_CLOSE), an older kernel lists nothing.
constexpr int kBoundInactive = 13;

bool IsWildcard(int family, const std::uint8_t* address) {
  const std::size_t bytes = family == AF_INET ? 4 : 16;
  for (std::size_t i = 0; i < bytes; ++i) {
    if (address[i] != 0) return false;
  }
  return true;
}

// Whether a socket of the family bound to bound:port keeps the address from being bound: the same
// address, or a wildcard on either side (an IPv6 wildcard socket may also take IPv4).
bool Blocks(int family, const inet_diag_sockid& id, const TcpEndpoint& address) {
  if (ntohs(id.idiag_sport) != address.port) return false;
  const auto* bound = reinterpret_cast<const std::uint8_t*>(id.idiag_src);
  if (IsWildcard(family, bound)) return family == address.family || family == AF_INET6;
  if (family != address.family) return false;
  return address.IsWildcard() || std::memcmp(bound, address.address.data(), family == AF_INET ? 4 : 16) == 0;
}

// The owner of the first bound-only socket of the family that keeps the address from being bound.
std::optional<uid_t> BoundOnlyOwner(int family, const TcpEndpoint& address) {
  inet_diag_req_v2 request{};
  request.sdiag_family = static_cast<std::uint8_t>(family);
  request.sdiag_protocol = IPPROTO_TCP;
  request.idiag_states = 1u << kBoundInactive;
  std::optional<uid_t> owner;
  AskSocketDiagnostics(request, true, [&](const inet_diag_msg& message) {
    if (message.idiag_state != TCP_CLOSE || !Blocks(family, message.id, address)) return false;
    owner = message.idiag_uid;
    return true;
  });
  return owner;
}

}  // namespace

std::optional<uid_t> BoundSocketOwner(const TcpEndpoint& address) {
  if (const auto owner = BoundOnlyOwner(address.family, address)) return owner;
  return address.family == AF_INET ? BoundOnlyOwner(AF_INET6, address) : std::nullopt;
}

std::optional<uid_t> LoopbackPortHolder(const TcpEndpoint& address) {
  if (!address.IsLoopback()) return std::nullopt;
  if (const auto owner = LoopbackListenerOwner(address)) return owner;
  return BoundSocketOwner(address);
}

std::string UserText(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> strings(4096);
  const std::string number = "uid " + std::to_string(uid);
  if (::getpwuid_r(uid, &entry, strings.data(), strings.size(), &found) != 0 || found == nullptr) return number;
  return "user " + std::string(found->pw_name) + " (" + number + ")";
}

}  // namespace plat
