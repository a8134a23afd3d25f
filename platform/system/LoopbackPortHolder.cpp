#include "platform/system/LoopbackPortHolder.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/system/FileDescriptor.h"
#include "platform/system/LoopbackPeerOwner.h"

namespace plat {
namespace {

// The state to ask the kernel's socket diagnostics for sockets that are bound and neither listen nor
// are connected: Linux 6.8 and later dump them (in state TCP_CLOSE), an older kernel lists nothing.
constexpr int kBoundInactive = 13;
constexpr int kAnswerWaitMs = 1000;

struct DumpRequest {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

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
  FileDescriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG));
  if (fd.Get() < 0) return std::nullopt;
  DumpRequest request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.body.sdiag_family = static_cast<std::uint8_t>(family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = 1u << kBoundInactive;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.Get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof request)) {
    return std::nullopt;
  }
  alignas(nlmsghdr) char buffer[16384];
  pollfd wait{fd.Get(), POLLIN, 0};
  for (;;) {
    const ssize_t size = ::recv(fd.Get(), buffer, sizeof buffer, 0);
    if (size < 0 && errno == EINTR) continue;
    if (size < 0 && errno == EAGAIN && ::poll(&wait, 1, kAnswerWaitMs) == 1) continue;
    if (size <= 0) return std::nullopt;
    int remaining = static_cast<int>(size);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
      if (header->nlmsg_seq != request.header.nlmsg_seq) continue;
      if (header->nlmsg_type == NLMSG_ERROR || header->nlmsg_type == NLMSG_DONE) return std::nullopt;
      if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        continue;
      }
      const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
      if (message->idiag_state == TCP_CLOSE && Blocks(family, message->id, address)) return message->idiag_uid;
    }
  }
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
