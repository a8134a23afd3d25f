#pragma once
// Where a data manager instance listens. The local data manager connection (type 1) is a Unix socket
// in this user's private runtime folder, named after the instance, so several instances (one per
// test, say) never meet and no other user can listen in its place; the bar service and the lookup
// page are loopback TCP addresses written as "host:port".

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace plat::kvt {

inline constexpr char kDefaultInstance[] = "default";

// 1 to 64 characters of letters, digits, '-', '_' and '.'.
bool IsValidInstanceName(std::string_view name);
// Which data manager the names stand for. A named instance is one per user: both ends name it. The
// default instance is one per settings file, which both ends read, so two settings folders of a user
// get two data managers, each with the login its own file gives.
std::string DataManagerKey(std::string_view instance, const std::filesystem::path& settingsFile);
// The title a data manager of the instance runs under (its presence marker's title).
std::string DataManagerTitle(std::string_view instance);
// The log beside a settings file where the data manager of that file and the data library keep what a
// user should be able to read later: why the data manager did not start, why a login was not sent.
// Empty when another user could change that folder (such a log could be read or stood in for).
std::filesystem::path MessageLogPath(const std::filesystem::path& settingsFile);
// The file name of a data manager's socket in the private runtime folder.
std::string DataManagerSocketFileName(std::string_view key);
// The full socket path: in the private folder where the data manager of the key holds its presence
// marker, wherever it went; else in the private runtime folder, where one started now would go.
// Empty when this user has no private runtime folder.
std::string DataManagerSocketPath(std::string_view key);

struct HostPort {
  std::string host;
  std::uint16_t port = 0;
};
// "host:port", "[v6]:port"; false when the port is missing or not 0 to 65535.
bool ParseHostPort(std::string_view text, HostPort& out);

}  // namespace plat::kvt
