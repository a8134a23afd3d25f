#pragma once
// Sockets as the other user's processes make them: addresses from text, and a close with a reset.

#include <sys/socket.h>

#include <string>
#include <vector>

namespace foreignuser::detail {

// "host:port" or "[v6 host]:port", numeric, when tcp; a path or an abstract Unix name otherwise.
// Answers the address's length, 0 when it does not read.
socklen_t AddressOf(const std::string& target, bool tcp, sockaddr_storage& storage);
// A target's address and its length (0 when it does not read).
struct Target {
  sockaddr_storage address;
  socklen_t length;
};
// The addresses of the targets, in order; tcp tells which of them are "host:port".
std::vector<Target> TargetsOf(const std::vector<std::string>& targets, bool (*tcp)(const std::string&));
// Closes with a reset: no connection left waiting out its end on this side.
void Reset(int fd);

}  // namespace foreignuser::detail
