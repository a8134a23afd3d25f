#pragma once
// Making the byte stream of a connection: the data manager's local socket, or a loopback TCP address,
// directly or through a SOCKS 5 proxy. Every step waits at most until a deadline and can be cut short
// through a wake descriptor, so closing a connection never waits for the network.

#include <chrono>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace plat::kvt {

using Clock = std::chrono::steady_clock;

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

// A resolved TCP address that is known to be loopback.
struct TcpTarget {
  sockaddr_storage address{};
  socklen_t length = 0;
  std::string host;  // as given, for a proxy's connect request
  unsigned short port = 0;
};

// Resolves "host:port" to a loopback address; false with a reason when it is malformed, does not resolve
// or is not loopback.
bool ResolveLoopback(const std::string& hostPort, TcpTarget& target, std::string& error);

struct ProxySettings {
  TcpTarget proxy;
  std::string user;
  std::string password;
};

// Why a connection was not made: the reason, and whether it was refused because the listener is not
// this user's (or its owner cannot be learned), which the caller tells its user.
// The reason given when a connection was not accepted before its deadline.
inline constexpr char kConnectTimedOut[] = "connect: timed out";

struct ConnectError {
  std::string text;
  bool foreignListener = false;
};

// Connected non-blocking sockets; an invalid descriptor with a reason on failure or when wakeFd became
// readable (the caller then stops). The login that follows carries the password, so a connection is
// refused, closed before anything is sent, when the listener at the other end is another user's: the
// data manager's socket, a loopback TCP address, a loopback proxy and the listener behind it alike.
FileDescriptor ConnectLocal(const std::string& socketPath, int wakeFd, Clock::time_point deadline,
                            ConnectError& error);
FileDescriptor ConnectTcp(const TcpTarget& target, const std::optional<ProxySettings>& proxy, int wakeFd,
                          Clock::time_point deadline, ConnectError& error);

// Whether the client of a connection a listener of this process accepted, on a Unix socket or from a
// loopback TCP address, runs as this user: its end must be an open socket of this user. False when
// that cannot be learned.
bool ClientIsSameUser(int fd);

// Waits for fd to become readable (or writable) or wakeFd readable: 1 ready, 0 deadline, -1 woken or error.
int WaitReady(int fd, bool forWrite, int wakeFd, Clock::time_point deadline);
// Whole transfers with the same waiting rules; false on failure, wake or deadline.
bool SendAll(int fd, const void* data, std::size_t size, int wakeFd, Clock::time_point deadline);
bool ReceiveAll(int fd, void* data, std::size_t size, int wakeFd, Clock::time_point deadline);

}  // namespace plat::kvt
