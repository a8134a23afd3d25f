#pragma once
// Where a data manager instance listens. The local data manager connection (type 1) is an abstract
// Unix socket named after the instance, so several instances (one per test, say) never meet; the
// bar service and the lookup page are loopback TCP addresses written as "host:port".

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::kvt {

inline constexpr char kDefaultInstance[] = "default";

// 1 to 64 characters of letters, digits, '-', '_' and '.'.
bool IsValidInstanceName(std::string_view name);
// The abstract socket name (without its leading zero byte) of an instance.
std::string DataManagerSocketName(std::string_view instance);

struct HostPort {
  std::string host;
  std::uint16_t port = 0;
};
// "host:port", "[v6]:port"; false when the port is missing or not 0 to 65535.
bool ParseHostPort(std::string_view text, HostPort& out);

}  // namespace plat::kvt
