/*
 * Looks up one TCP connection in the kernel's socket diagnostics over a netlink socket and reports
 * its state, owner uid and inode. ExactRequest builds a single non-dump request naming both
 * endpoints; Lookup sends it, reads one answer datagram and walks its messages. Found fills entry;
 * Missing means the families differ or the kernel answered with an error or end-of-dump;
 * Unavailable means the socket, the send or the receive failed, or no usable message came back.
 */
#include "platform/system/SockDiagTable.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/system/FileDescriptor.h"

namespace plat {
namespace {

// The kernel answers while the request is being sent; the wait only guards against a kernel that
// does not answer at all.
constexpr int kAnswerWaitMs = 1000;

struct Request {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

// Without NLM_F_DUMP the kernel looks up only the socket matching this exact id. idiag_states of
// all ones accepts a socket in any TCP state. Ports go in network byte order. Only 4 address bytes
// are copied for AF_INET and 16 for the other family. Both cookies are INET_DIAG_NOCOOKIE, so the
// match is made by addresses and ports alone.
Request ExactRequest(const TcpEndpoint& local, const TcpEndpoint& remote) {
  Request request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = 1;
  request.body.sdiag_family = static_cast<std::uint8_t>(local.family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  request.body.id.idiag_sport = htons(local.port);
  request.body.id.idiag_dport = htons(remote.port);
  const std::size_t bytes = local.family == AF_INET ? 4 : 16;
  std::memcpy(request.body.id.idiag_src, local.address.data(), bytes);
  std::memcpy(request.body.id.idiag_dst, remote.address.data(), bytes);
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

}  // namespace

ISocketTable::Answer CSockDiagTable::Lookup(const TcpEndpoint& local, const TcpEndpoint& remote,
                                            SocketEntry& entry) const {
  // One connection cannot join two address families, so the kernel is not asked at all.
  if (local.family != remote.family) return Answer::Missing;
  FileDescriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG));
  if (fd.Get() < 0) return Answer::Unavailable;
  Request request = ExactRequest(local, remote);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.Get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof request)) {
    return Answer::Unavailable;
  }
  // A single receive is enough, since an exact question is answered in one datagram.
  alignas(nlmsghdr) char buffer[8192];
  pollfd wait{fd.Get(), POLLIN, 0};
  ssize_t size = -1;
  // Retries after EINTR. After EAGAIN it waits up to kAnswerWaitMs and retries only if poll
  // reports the socket readable; a timeout or poll error leaves size below zero.
  do {
    size = ::recv(fd.Get(), buffer, sizeof buffer, 0);
  } while ((size < 0 && errno == EINTR) ||
           (size < 0 && errno == EAGAIN && ::poll(&wait, 1, kAnswerWaitMs) == 1));
  if (size < 0) return Answer::Unavailable;
  int remaining = static_cast<int>(size);
  for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, remaining);
       header = NLMSG_NEXT(header, remaining)) {
    // Skips messages that do not answer this request's sequence number 1.
    if (header->nlmsg_seq != request.header.nlmsg_seq) continue;
    // Not found, and also what a kernel without TCP diagnostics answers: the caller may ask elsewhere.
    if (header->nlmsg_type == NLMSG_ERROR || header->nlmsg_type == NLMSG_DONE) return Answer::Missing;
    // Skips other message types and messages too short to hold an inet_diag_msg.
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      continue;
    }
    const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    entry.state = message->idiag_state;
    entry.uid = message->idiag_uid;
    entry.inode = message->idiag_inode;
    return Answer::Found;
  }
  // Reached when the datagram held no message this code can use.
  return Answer::Unavailable;
}

}  // namespace plat
