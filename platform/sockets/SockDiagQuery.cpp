#include "platform/sockets/SockDiagQuery.h"

#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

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

std::atomic<std::size_t> g_socketsOpened{0};

// The diagnostics socket of the calling thread, kept from one question to the next: a data manager
// asks once for every connection it takes, and another user's flood of connections would otherwise
// make opening and closing these sockets much of the work of turning each away. A forked child gets
// a socket of its own, so that no answer meant for its parent reaches it.
class KeptSocket {
 public:
  KeptSocket(const KeptSocket&) = delete;
  KeptSocket& operator=(const KeptSocket&) = delete;
  ~KeptSocket() { Drop(); }

  static KeptSocket& OfThisThread() {
    thread_local KeptSocket kept;
    return kept;
  }

  // The socket, opened when there is none (or it is the parent's); -1 when none can be had. opened
  // says whether it was opened now, for this thread alone. What is left of an answer the last
  // question did not read to its end is skipped.
  int Get(bool& opened) {
    if (fd_ >= 0 && owner_ != ::getpid()) Drop();
    opened = fd_ < 0;
    if (opened) {
      fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG);
      owner_ = ::getpid();
      if (fd_ >= 0) g_socketsOpened.fetch_add(1, std::memory_order_relaxed);
      return fd_;
    }
    char skipped[64];
    while (::recv(fd_, skipped, sizeof skipped, MSG_DONTWAIT | MSG_TRUNC) >= 0 || errno == EINTR) {
    }
    return fd_;
  }
  // Each question gets a number of its own, so that a late answer to an earlier one is told apart.
  std::uint32_t NextNumber() { return ++number_; }
  // After a failure the socket may hold anything: the next question opens a new one.
  void Drop() {
    if (fd_ >= 0 && owner_ == ::getpid()) ::close(fd_);
    fd_ = -1;
  }

 private:
  KeptSocket() = default;
  int fd_ = -1;
  pid_t owner_ = 0;
  std::uint32_t number_ = 0;
};

SockDiagEnd Ask(int fd, std::uint32_t number, const inet_diag_req_v2& body, bool dump,
                const std::function<bool(const inet_diag_msg&)>& take) {
  Request request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
  request.header.nlmsg_seq = number;
  request.body = body;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof request)) {
    return SockDiagEnd::Unavailable;
  }
  alignas(nlmsghdr) char buffer[16384];
  // An exact question is answered in one datagram; a dump in as many as it takes, up to NLMSG_DONE.
  do {
    const ssize_t size = ReceiveAnswer(fd, buffer, sizeof buffer);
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

}  // namespace

SockDiagEnd AskSocketDiagnostics(const inet_diag_req_v2& body, bool dump,
                                 const std::function<bool(const inet_diag_msg&)>& take) {
  KeptSocket& kept = KeptSocket::OfThisThread();
  // A kept socket that fails is replaced and the question asked once more through the new one. Whether
  // the socket was new is this thread's own to know: other threads open theirs at any moment.
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool opened = false;
    const int fd = kept.Get(opened);
    if (fd < 0) return SockDiagEnd::Unavailable;
    const SockDiagEnd end = Ask(fd, kept.NextNumber(), body, dump, take);
    if (end != SockDiagEnd::Unavailable) return end;
    kept.Drop();
    if (opened) break;  // a new socket failed too
  }
  return SockDiagEnd::Unavailable;
}

std::size_t SocketDiagnosticsSocketsOpened() { return g_socketsOpened.load(std::memory_order_relaxed); }

}  // namespace plat
