#pragma once
// How a lookup's request travels: straight to its host, or through the user's proxy. The host's
// addresses are known first; an address on this machine is always reached directly, since a proxy
// would hand it the request (and the proxy its login) without asking whose listener is there. Every
// connection to this machine, to the host or to a proxy, is made here and kept only when the
// listener that took it is this user's: nothing is sent before that is known.

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/sockets/SocketTable.h"

namespace lookuproute {

// Whether a connection to address stays on this machine: a loopback address, the wildcard one (which
// the kernel takes for this machine when connecting), or an address of one of its network interfaces.
bool IsLocalAddress(const plat::TcpEndpoint& address);

// The proxy and the list of hosts reached directly that the environment names for an http URL, read
// as libcurl would read them itself: http_proxy (lower case only), else all_proxy or ALL_PROXY;
// no_proxy or NO_PROXY. Empty when none is named.
std::string EnvironmentProxy();
std::string EnvironmentProxyBypass();

// The CURLOPT_RESOLVE entries that hold a named host to the addresses it was found at:
// "host:port:address,address" (IPv6 addresses in brackets); for a name written with its final dot,
// also one for the name without it, which is how libcurl may look it up.
std::vector<std::string> PinnedAddresses(const std::string& strHost, long nPort,
                                         const std::vector<plat::TcpEndpoint>& addresses);

// "address:port" as a user reads it, IPv6 addresses in brackets.
std::string AddressText(const sockaddr* pAddress, socklen_t nLength);

enum class enumOwnConnection { Connected, Failed, Foreign };

// Connects fd, a new TCP socket, to pAddress on this machine, waiting at most limit, and checks that
// the listener that took the connection is this user's. Failed when no connection was made, Foreign
// when it is another user's or its owner cannot be learned, with the reason in strFailure; nothing
// has been sent either way.
enumOwnConnection ConnectToOwnListener(int fd, const sockaddr* pAddress, socklen_t nLength,
                                       std::chrono::milliseconds limit, std::string& strFailure);

}  // namespace lookuproute
