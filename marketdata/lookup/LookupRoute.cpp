/*
 * Helps route a lookup request. It reads proxy settings from the environment, formats socket
 * addresses as text, and builds libcurl resolve entries that pin a host to addresses already
 * found. It also connects a socket without blocking to a listener on this machine, then compares
 * the listener's owner with the effective uid. ConnectToOwnListener uses AddressText for its
 * messages and WaitConnected to finish the connect; nothing keeps state between calls.
 */
#include "marketdata/lookup/LookupRoute.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sockets/LocalAddresses.h"
#include "platform/sockets/LoopbackPeerOwner.h"

namespace lookuproute {
namespace {

std::string FirstVariable(std::initializer_list<const char*> names) {
  for (const char* szName : names) {
    const char* szValue = std::getenv(szName);
    // A variable that is set but empty is skipped, so "http_proxy=" falls through to all_proxy.
    if (szValue != nullptr && *szValue != '\0') return szValue;
  }
  return {};
}

std::string IpText(int nFamily, const void* pAddress) {
  char szText[INET6_ADDRSTRLEN] = {};
  // "?" stands in when inet_ntop cannot format the address.
  if (::inet_ntop(nFamily, pAddress, szText, sizeof szText) == nullptr) return "?";
  // Brackets keep an IPv6 address apart from a port appended after it: "[::1]" then ":80".
  return nFamily == AF_INET6 ? "[" + std::string(szText) + "]" : std::string(szText);
}

bool WaitConnected(int fd, std::chrono::milliseconds limit, std::string& strFailure) {
  pollfd wait{fd, POLLOUT, 0};
  int nReady = 0;
  do {
    nReady = ::poll(&wait, 1, static_cast<int>(limit.count()));
  } while (nReady < 0 && errno == EINTR);
  // 0 means the limit passed with the socket not yet writable; a negative value is a poll error.
  if (nReady <= 0) {
    strFailure = nReady == 0 ? "timed out" : std::strerror(errno);
    return false;
  }
  int nError = 0;
  socklen_t nSize = sizeof nError;
  // Once writable, SO_ERROR holds the connect's outcome; if getsockopt itself fails, its errno
  // counts as the failure.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nSize) != 0) nError = errno;
  if (nError != 0) strFailure = std::strerror(nError);
  return nError == 0;
}

}  // namespace

bool IsLocalAddress(const plat::TcpEndpoint& address) { return plat::IsAddressOfThisMachine(address); }

std::string EnvironmentProxy() { return FirstVariable({"http_proxy", "all_proxy", "ALL_PROXY"}); }

std::string EnvironmentProxyBypass() { return FirstVariable({"no_proxy", "NO_PROXY"}); }

std::vector<std::string> PinnedAddresses(const std::string& strHost, long nPort,
                                         const std::vector<plat::TcpEndpoint>& addresses) {
  std::string strList;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) strList += ",";
    strList += IpText(addresses[i].family, addresses[i].address.data());
  }
  const std::string strTail = ":" + std::to_string(nPort) + ":" + strList;
  std::vector<std::string> entries = {strHost + strTail};
  // "h." also yields an entry for "h"; a bare "." is left alone, so no entry gets an empty host.
  if (strHost.size() > 1 && strHost.back() == '.') entries.push_back(strHost.substr(0, strHost.size() - 1) + strTail);
  return entries;
}

std::string AddressText(const sockaddr* pAddress, socklen_t nLength) {
  // The length is checked before the cast so a shorter buffer is never read as a full sockaddr_in.
  if (pAddress->sa_family == AF_INET && nLength >= sizeof(sockaddr_in)) {
    const auto* pIn = reinterpret_cast<const sockaddr_in*>(pAddress);
    return IpText(AF_INET, &pIn->sin_addr) + ":" + std::to_string(ntohs(pIn->sin_port));
  }
  if (pAddress->sa_family == AF_INET6 && nLength >= sizeof(sockaddr_in6)) {
    const auto* pIn6 = reinterpret_cast<const sockaddr_in6*>(pAddress);
    return IpText(AF_INET6, &pIn6->sin6_addr) + ":" + std::to_string(ntohs(pIn6->sin6_port));
  }
  return "?";
}

enumOwnConnection ConnectToOwnListener(int fd, const sockaddr* pAddress, socklen_t nLength,
                                       std::chrono::milliseconds limit, std::string& strFailure) {
  const std::string strWhere = AddressText(pAddress, nLength);
  const int nFlags = ::fcntl(fd, F_GETFL);
  std::string strError;
  // Non-blocking makes connect return EINPROGRESS at once, so the wait is bounded by limit; the
  // flag stays set when this returns.
  if (nFlags < 0 || ::fcntl(fd, F_SETFL, nFlags | O_NONBLOCK) != 0) {
    strError = std::strerror(errno);
  } else if (::connect(fd, pAddress, nLength) != 0 && errno != EINPROGRESS) {
    strError = std::strerror(errno);
  } else {
    // WaitConnected writes the reason into strError only when it fails.
    WaitConnected(fd, limit, strError);
  }
  if (!strError.empty()) {
    strFailure = "could not connect to " + strWhere + ": " + strError;
    return enumOwnConnection::Failed;
  }
  const auto owner = plat::LoopbackPeerOwner(fd);
  // An owner that cannot be learned, or one different from the effective uid, makes the connection
  // Foreign.
  if (owner && *owner == ::geteuid()) return enumOwnConnection::Connected;
  strFailure = plat::ForeignListenerText(owner, strWhere);
  return enumOwnConnection::Foreign;
}

}  // namespace lookuproute
