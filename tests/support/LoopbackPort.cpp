/*
 * Both take a loopback port from the kernel by binding to port 0 and reading the port back with
 * getsockname. FreeLoopbackPort then closes its socket at once, while LoopbackListener keeps its
 * socket listening until LetGo.
 */
#include "tests/support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t nLength = sizeof address;
  int nPort = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0) {
    nPort = ntohs(address.sin_port);
  }
  ::close(fd);
  return nPort;
}

LoopbackListener::LoopbackListener(int queue) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  address_.sin_family = AF_INET;
  address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address_;
  // On any failure the socket is closed and the port is set to 0, so Port() answers 0 and
  // Listening() answers false.
  if (::bind(fd_, SocketAddress(), sizeof address_) != 0 || ::listen(fd_, queue) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &length) != 0) {
    LetGo();
    address_.sin_port = 0;
  }
}

LoopbackListener::~LoopbackListener() { LetGo(); }

// Setting fd_ to -1 means a later call, such as the destructor's after an explicit LetGo, closes
// nothing.
void LoopbackListener::LetGo() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
