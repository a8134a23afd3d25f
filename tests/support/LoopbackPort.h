#pragma once
// A port for a test's server on loopback, and a listener of the test's own there.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// A loopback port free at this moment (0 when none could be had).
int FreeLoopbackPort();

// A listener of this process on 127.0.0.1, its port chosen by the kernel, holding the port until it
// lets go. It never accepts: what connects waits in its queue of the length given until the test
// accepts from Fd().
class LoopbackListener {
 public:
  explicit LoopbackListener(int queue = 4);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool Listening() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // 0 when it could not listen.
  std::uint16_t Port() const { return ntohs(address_.sin_port); }
  const sockaddr_in& Address() const { return address_; }
  const sockaddr* SocketAddress() const { return reinterpret_cast<const sockaddr*>(&address_); }
  // Closes the listener; its port stays named by Port() and Address().
  void LetGo();

 private:
  int fd_;
  sockaddr_in address_{};
};
