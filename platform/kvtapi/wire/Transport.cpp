#include "platform/kvtapi/wire/Transport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/HandshakeRace.h"
#include "platform/sockets/LoopbackPeerOwner.h"
#include "platform/files/RuntimeFolder.h"

namespace plat::kvt {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void FileDescriptor::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

bool IsLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return false;
}

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

FileDescriptor FinishConnect(FileDescriptor fd, const sockaddr* address, socklen_t length, int wakeFd,
                             Clock::time_point deadline, std::string& error) {
  if (::connect(fd.Get(), address, length) != 0 && errno != EINPROGRESS) {
    error = std::string("connect: ") + std::strerror(errno);
    return {};
  }
  const int ready = WaitReady(fd.Get(), true, wakeFd, deadline);
  if (ready <= 0) {
    error = ready == 0 ? kConnectTimedOut : "connect: interrupted";
    return {};
  }
  int soError = 0;
  socklen_t soLength = sizeof soError;
  ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &soLength);
  if (soError != 0) {
    error = std::string("connect: ") + std::strerror(soError);
    return {};
  }
  return fd;
}

// The address a SOCKS answer names, of address type kind, from its bytes (address, then port in
// network order); nothing for a name.
std::optional<plat::TcpEndpoint> SocksAddress(std::uint8_t kind, const std::vector<std::uint8_t>& bytes) {
  sockaddr_storage address{};
  if (kind == 1 && bytes.size() == 4 + 2) {
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    in->sin_family = AF_INET;
    std::memcpy(&in->sin_addr, bytes.data(), 4);
    std::memcpy(&in->sin_port, bytes.data() + 4, 2);
  } else if (kind == 4 && bytes.size() == 16 + 2) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    in6->sin6_family = AF_INET6;
    std::memcpy(&in6->sin6_addr, bytes.data(), 16);
    std::memcpy(&in6->sin6_port, bytes.data() + 16, 2);
  } else {
    return std::nullopt;
  }
  return plat::TcpEndpoint::From(address);
}

// RFC 1928 (no authentication, or RFC 1929 user name and password) CONNECT to target by address.
// bound is what the proxy's answer names as the address of its own connection to the target.
bool SocksHandshake(int fd, const TcpTarget& target, const ProxySettings& proxy, int wakeFd,
                    Clock::time_point deadline, std::optional<plat::TcpEndpoint>& bound, std::string& error) {
  const bool withLogin = !proxy.user.empty();
  const std::uint8_t greeting[] = {5, 1, static_cast<std::uint8_t>(withLogin ? 2 : 0)};
  std::uint8_t reply[2];
  if (!SendAll(fd, greeting, sizeof greeting, wakeFd, deadline) || !ReceiveAll(fd, reply, 2, wakeFd, deadline) ||
      reply[0] != 5 || reply[1] != greeting[2]) {
    error = "SOCKS proxy refused the greeting";
    return false;
  }
  if (withLogin) {
    if (proxy.user.size() > 255 || proxy.password.size() > 255) {
      error = "SOCKS user name or password too long";
      return false;
    }
    std::vector<std::uint8_t> login{1, static_cast<std::uint8_t>(proxy.user.size())};
    login.insert(login.end(), proxy.user.begin(), proxy.user.end());
    login.push_back(static_cast<std::uint8_t>(proxy.password.size()));
    login.insert(login.end(), proxy.password.begin(), proxy.password.end());
    if (!SendAll(fd, login.data(), login.size(), wakeFd, deadline) || !ReceiveAll(fd, reply, 2, wakeFd, deadline) ||
        reply[1] != 0) {
      error = "SOCKS proxy refused the login";
      return false;
    }
  }
  // The target goes by the address this library resolved and checks, never by name: a proxy that
  // looked the name up itself could reach another address, where another user listens.
  std::vector<std::uint8_t> request{5, 1, 0};
  if (target.address.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&target.address);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&in->sin_addr);
    request.push_back(1);
    request.insert(request.end(), bytes, bytes + 4);
  } else {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&target.address);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&in6->sin6_addr);
    request.push_back(4);
    request.insert(request.end(), bytes, bytes + 16);
  }
  request.push_back(static_cast<std::uint8_t>(target.port >> 8));
  request.push_back(static_cast<std::uint8_t>(target.port));
  std::uint8_t head[4];
  if (!SendAll(fd, request.data(), request.size(), wakeFd, deadline) || !ReceiveAll(fd, head, 4, wakeFd, deadline) ||
      head[0] != 5 || head[1] != 0) {
    error = "SOCKS proxy refused the connection";
    return false;
  }
  std::size_t rest = 0;
  if (head[3] == 1) rest = 4 + 2;
  else if (head[3] == 4) rest = 16 + 2;
  else if (head[3] == 3) {
    std::uint8_t length = 0;
    if (!ReceiveAll(fd, &length, 1, wakeFd, deadline)) return false;
    rest = length + 2u;
  } else {
    error = "SOCKS proxy answered an unknown address type";
    return false;
  }
  std::vector<std::uint8_t> boundBytes(rest);
  if (!ReceiveAll(fd, boundBytes.data(), rest, wakeFd, deadline)) {
    error = "SOCKS proxy closed during the answer";
    return false;
  }
  bound = SocksAddress(head[3], boundBytes);
  return true;
}

// Who gets what is sent through the proxy. When the proxy names the loopback address its connection
// to the target starts from, the owner of that very connection: who listens on the target now may
// not be who took the connection (a listener closed and replaced meanwhile). A proxy that names no
// such address (0.0.0.0, port 0) leaves only who listens on the target to ask.
std::optional<uid_t> OwnerBehindProxy(const std::optional<plat::TcpEndpoint>& bound, const TcpTarget& target) {
  const auto far = plat::TcpEndpoint::From(target.address);
  if (!far) return std::nullopt;
  if (bound && bound->IsLoopback() && bound->port != 0) return plat::LoopbackPeerOwner(*bound, *far);
  return plat::LoopbackListenerOwner(*far);
}

// True, with the refusal in error, unless this user is the owner.
bool Foreign(const std::optional<uid_t>& owner, const TcpTarget& target, ConnectError& error) {
  if (owner && *owner == ::geteuid()) return false;
  const bool v6 = target.host.find(':') != std::string::npos;
  const std::string where = (v6 ? "[" + target.host + "]" : target.host) + ":" + std::to_string(target.port);
  error = {plat::ForeignListenerText(owner, where), true};
  return true;
}

}  // namespace

bool ResolveLoopback(const std::string& hostPort, TcpTarget& target, std::string& error) {
  HostPort parsed;
  if (!ParseHostPort(hostPort, parsed) || parsed.port == 0) {
    error = "address '" + hostPort + "' is not host:port";
    return false;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(parsed.port);
  if (::getaddrinfo(parsed.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
    error = "host '" + parsed.host + "' does not resolve";
    return false;
  }
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    sockaddr_storage address{};
    std::memcpy(&address, a->ai_addr, a->ai_addrlen);
    if (IsLoopback(address)) {
      target.address = address;
      target.length = a->ai_addrlen;
      ok = true;
    }
  }
  ::freeaddrinfo(found);
  if (!ok) {
    error = "host '" + parsed.host + "' is not a loopback address";
    return false;
  }
  target.host = parsed.host;
  target.port = parsed.port;
  return true;
}

int WaitReady(int fd, bool forWrite, int wakeFd, Clock::time_point deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {wakeFd, POLLIN, 0}};
    const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, RemainingMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (wakeFd >= 0 && (fds[1].revents & POLLIN)) return -1;
    if (n == 0) return 0;
    return 1;
  }
}

bool SendAll(int fd, const void* data, std::size_t size, int wakeFd, Clock::time_point deadline) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (WaitReady(fd, true, wakeFd, deadline) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ReceiveAll(int fd, void* data, std::size_t size, int wakeFd, Clock::time_point deadline) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (WaitReady(fd, false, wakeFd, deadline) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// Whether the Unix socket fd's far end runs as this user; nothing when fd is no Unix socket.
std::optional<bool> UnixPeerIsSameUser(int fd) {
  sockaddr_storage address{};
  socklen_t addressLength = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0) return false;
  if (address.ss_family != AF_UNIX) return std::nullopt;
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
         peer.uid == ::geteuid();
}

}  // namespace

bool ClientIsSameUser(int fd) {
  if (const auto onUnixSocket = UnixPeerIsSameUser(fd)) return *onUnixSocket;
  const auto owner = plat::LoopbackClientOwner(fd);
  return owner && *owner == ::geteuid();
}

FileDescriptor ConnectLocal(const std::string& socketPath, int wakeFd, Clock::time_point deadline,
                            ConnectError& error) {
  FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) {
    error.text = std::string("socket: ") + std::strerror(errno);
    return {};
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() + 1 > sizeof address.sun_path) {
    error.text = socketPath.empty() ? "the data manager's socket has " + plat::WhyNoPrivateRuntimeFolder()
                                    : "socket path too long";
    return {};
  }
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  fd = FinishConnect(std::move(fd), reinterpret_cast<sockaddr*>(&address), sizeof address, wakeFd, deadline,
                     error.text);
  // The login carries the password: it goes only to a data manager of this user.
  if (fd.Valid() && !UnixPeerIsSameUser(fd.Get()).value_or(false)) {
    error = {"another user listens on the data manager's socket " + socketPath, true};
    return {};
  }
  return fd;
}

FileDescriptor ConnectTcp(const TcpTarget& target, const std::optional<ProxySettings>& proxy, int wakeFd,
                          Clock::time_point deadline, ConnectError& error) {
  const TcpTarget& first = proxy ? proxy->proxy : target;
  FileDescriptor fd =
      RaceHandshakes(reinterpret_cast<const sockaddr*>(&first.address), first.length, wakeFd, deadline, error.text);
  if (!fd.Valid()) return {};
  // Any local user may listen on a free loopback port, the data manager's too while it does not run:
  // the login (and, to a proxy, the proxy's own) goes only to a listener of this user. Targets and
  // proxies are loopback addresses only, so an owner that cannot be learned is refused, not skipped.
  if (Foreign(plat::LoopbackPeerOwner(fd.Get()), first, error)) return {};
  if (!proxy) return fd;
  std::optional<plat::TcpEndpoint> bound;
  if (!SocksHandshake(fd.Get(), target, *proxy, wakeFd, deadline, bound, error.text)) return {};
  if (Foreign(OwnerBehindProxy(bound, target), target, error)) return {};
  return fd;
}

}  // namespace plat::kvt
