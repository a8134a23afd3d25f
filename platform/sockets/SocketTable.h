#pragma once
// The kernel's table of this machine's TCP sockets, asked by a connection's two addresses: which
// socket holds one end of a connection, or which listener takes new connections on an address, and
// the user who owns it. Two readers stand behind the interface: the kernel's socket diagnostics
// (netlink) and the socket lists /proc/net/tcp and tcp6.

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace plat {

// An IPv4 or IPv6 address with its port. An IPv4 address mapped into IPv6 is kept as IPv4, which is
// how the kernel files such a connection.
struct TcpEndpoint {
  int family = 0;                          // AF_INET or AF_INET6
  std::array<std::uint8_t, 16> address{};  // network order; the first four bytes for IPv4
  std::uint16_t port = 0;                  // host order

  static std::optional<TcpEndpoint> From(const sockaddr_storage& address);
  bool IsLoopback() const;
  // 0.0.0.0 or ::, the address of a listener bound to every address.
  bool IsWildcard() const;
  bool operator==(const TcpEndpoint& other) const = default;
};

struct SocketEntry {
  int state = 0;  // TCP_ESTABLISHED, TCP_LISTEN, ...
  uid_t uid = 0;
  // The socket's inode: 0 while no process holds it (a connection not yet accepted, or one whose
  // process has closed it), when the user named may not be its holder's.
  unsigned long inode = 0;
};

class ISocketTable {
 public:
  enum class Answer { Found, Missing, Unavailable };

  virtual ~ISocketTable() = default;
  // As the kernel delivers what remote sends to local: the connection with these two ends, else the
  // listener that would take a new connection from remote on local (a remote port of 0 asks for the
  // listener alone). Unavailable when this reader cannot tell.
  virtual Answer Lookup(const TcpEndpoint& local, const TcpEndpoint& remote, SocketEntry& entry) const = 0;
};

// Asks the preferred reader, and the other one only while the preferred has never found anything: a
// preferred reader that answered once works on this kernel, so its "missing" is final. Otherwise
// anyone who makes connections the preferred reader misses (connect and reset at once) would make
// every lookup read and parse the other, slow, reader's whole table.
class CPreferredSocketTable final : public ISocketTable {
 public:
  CPreferredSocketTable(const ISocketTable& preferred, const ISocketTable& other)
      : m_preferred(preferred), m_other(other) {}
  Answer Lookup(const TcpEndpoint& local, const TcpEndpoint& remote, SocketEntry& entry) const override;

 private:
  const ISocketTable& m_preferred;
  const ISocketTable& m_other;
  mutable std::atomic<bool> m_bPreferredWorks{false};
};

}  // namespace plat
