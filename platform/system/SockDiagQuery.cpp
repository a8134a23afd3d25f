#include "platform/system/SockDiagQuery.h"

#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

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

// The next datagram of the answer; its size, or -1 when none comes.
ssize_t ReceiveAnswer(int fd, char* buffer, std::size_t size) {
  pollfd wait{fd, POLLIN, 0};
  ssize_t received = -1;
  do {
    received = ::recv(fd, buffer, size, 0);
  } while ((received < 0 && errno == EINTR) ||
           (received < 0 && errno == EAGAIN && ::poll(&wait, 1, kAnswerWaitMs) == 1));
  return received;
}

}  // namespace

SockDiagEnd AskSocketDiagnostics(const inet_diag_req_v2& body, bool dump,
                                 const std::function<bool(const inet_diag_msg&)>& take) {
  FileDescriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG));
  if (fd.Get() < 0) return SockDiagEnd::Unavailable;
  Request request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
  request.header.nlmsg_seq = 1;
  request.body = body;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.Get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof request)) {
    return SockDiagEnd::Unavailable;
  }
  alignas(nlmsghdr) char buffer[16384];
  // An exact question is answered in one datagram; a dump in as many as it takes, up to NLMSG_DONE.
  do {
    const ssize_t size = ReceiveAnswer(fd.Get(), buffer, sizeof buffer);
    if (size <= 0) return SockDiagEnd::Unavailable;
    int remaining = static_cast<int>(size);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
      if (header->nlmsg_seq != request.header.nlmsg_seq) continue;
      if (header->nlmsg_type == NLMSG_ERROR || header->nlmsg_type == NLMSG_DONE) return SockDiagEnd::NoneLeft;
      if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        continue;
      }
      if (take(*static_cast<const inet_diag_msg*>(NLMSG_DATA(header)))) return SockDiagEnd::Taken;
    }
  } while (dump);
  return SockDiagEnd::Unavailable;
}

}  // namespace plat
