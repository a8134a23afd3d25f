#include "tests/platform/kvtapi/SocksProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace kvttest {
namespace {

// Loops because recv may return fewer bytes than asked for. Returns false if the peer closes or an
// error occurs before size bytes arrive.
bool ReadAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

SocksProxy::SocksProxy(Answer answer, std::function<void()> beforeAnswer)
    : answer_(answer), beforeAnswer_(std::move(beforeAnswer)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 4);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  // The socket was bound to port 0, so the kernel picked the port, and getsockname reads it back.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

SocksProxy::~SocksProxy() {
  stop_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

std::string SocksProxy::Target() const { return targetKnown_ ? target_ : std::string(); }

void SocksProxy::Serve() {
  const int client = ::accept(listener_, nullptr, nullptr);
  if (client < 0) return;
  unsigned char greeting[3], head[4], ipv4[4];
  // Exactly three bytes are read: version 5, the method count, and the first method, which must be
  // 0 (no authentication).
  if (!ReadAll(client, greeting, 3) || greeting[0] != 5 || greeting[2] != 0) return (void)::close(client);
  ::send(client, "\x05\x00", 2, MSG_NOSIGNAL);
  // The target as an IPv4 address (what the library sends) or a name.
  if (!ReadAll(client, head, 4) || (head[3] != 1 && head[3] != 3)) return (void)::close(client);
  addressType_ = head[3];
  std::string host;
  if (head[3] == 1) {
    char text[INET_ADDRSTRLEN] = {};
    ReadAll(client, ipv4, 4);
    host = ::inet_ntop(AF_INET, ipv4, text, sizeof text);
  } else {
    unsigned char length = 0;
    ReadAll(client, &length, 1);
    host.assign(length, '\0');
    ReadAll(client, host.data(), host.size());
  }
  unsigned char port[2];
  ReadAll(client, port, 2);
  // The port arrives most significant byte first: bytes 0x1F 0x90 give 8080.
  const int portNumber = port[0] << 8 | port[1];
  target_ = host + ":" + std::to_string(portNumber);
  targetKnown_ = true;
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(portNumber));
  // Whatever host was asked for, the upstream connection goes to loopback.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The hook runs after upstream has connected but before the client hears the reply, so a test
  // can change who listens on the port in between.
  if (beforeAnswer_) beforeAnswer_();
  unsigned char reply[10] = {5, 0, 0, 1, 127, 0, 0, 1, 0, 0};
  if (answer_ == Answer::kItsConnection) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(upstream, reinterpret_cast<sockaddr*>(&bound), &length);
    std::memcpy(reply + 4, &bound.sin_addr, 4);
    std::memcpy(reply + 8, &bound.sin_port, 2);
  }
  ::send(client, reply, sizeof reply, MSG_NOSIGNAL);
  Relay(client, upstream);
  ::close(upstream);
  ::close(client);
}

void SocksProxy::Relay(int client, int upstream) {
  char buffer[65536];
  while (!stop_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    if (::poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      // Only bytes from the client toward upstream count toward carried_.
      if (i == 0) carried_ += n;
      ::send(i == 0 ? upstream : client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
    }
  }
}

}  // namespace kvttest
