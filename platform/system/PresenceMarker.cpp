#include "platform/system/PresenceMarker.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text/Strings.h"

namespace plat {
namespace {

constexpr std::string_view kPrefix = "Korvane/window/";

// The socket address for a title: a leading zero byte makes it abstract (no file, gone with its
// owner). A title too long for the address is cut and given a hash of the whole title.
socklen_t AddressFor(std::string_view title, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::string name(kPrefix);
  name += title;
  const std::size_t room = sizeof address.sun_path - 1;
  if (name.size() > room) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : title) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    char suffix[18];
    std::snprintf(suffix, sizeof suffix, "#%016llx", static_cast<unsigned long long>(hash));
    name.resize(room - std::strlen(suffix));
    name += suffix;
  }
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

}  // namespace

PresenceMarker::PresenceMarker(std::string_view title) {
  sockaddr_un address;
  const socklen_t length = AddressFor(title, address);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

PresenceMarker::~PresenceMarker() {
  if (fd_ >= 0) ::close(fd_);
}

bool FindWindow(std::string_view title) {
  sockaddr_un address;
  const socklen_t length = AddressFor(title, address);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool found = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return found;
}

bool FindWindow(std::u16string_view title) { return FindWindow(Utf16ToUtf8(title)); }

}  // namespace plat
