#include "platform/sockets/LocalAddresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace plat {
namespace {

// Whether one of the machine's interfaces holds address. Asked afresh each time: addresses come and
// go with the network. When the interfaces cannot be listed, the address counts as this machine's,
// so that a connection to it is still checked before anything is sent.
bool IsInterfaceAddress(const TcpEndpoint& address) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return true;
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owned(list, ::freeifaddrs);
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    const auto family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, entry->ifa_addr, family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    const auto own = TcpEndpoint::From(storage);
    if (own && own->family == address.family && own->address == address.address) return true;
  }
  return false;
}

}  // namespace

bool IsAddressOfThisMachine(const TcpEndpoint& address) {
  return address.IsLoopback() || address.IsWildcard() || IsInterfaceAddress(address);
}

}  // namespace plat
