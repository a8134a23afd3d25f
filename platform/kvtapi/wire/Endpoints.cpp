/*
 * Works out how a data manager instance is named and reached: the key that tells instances apart,
 * the title it runs under, the socket path derived from the key, the log beside a settings file,
 * and "host:port" parsing.
 */
#include "platform/kvtapi/wire/Endpoints.h"

#include <cctype>
#include <charconv>

#include "platform/files/FileTrust.h"
#include "platform/files/PresenceMarker.h"
#include "platform/files/RuntimeFolder.h"

namespace plat::kvt {

bool IsValidInstanceName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

std::string DataManagerKey(std::string_view instance, const std::filesystem::path& settingsFile) {
  if (!instance.empty() && instance != kDefaultInstance) return std::string(instance);
  std::error_code ignored;
  // Resolving the settings file to an absolute, canonical path gives both ends one key for one
  // file, such as "default@/cfg/a.ini". Errors are ignored, and the path is then used as given.
  std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(settingsFile, ignored), ignored);
  if (full.empty()) full = settingsFile;
  return std::string(kDefaultInstance) + "@" + full.string();
}

std::filesystem::path MessageLogPath(const std::filesystem::path& settingsFile) {
  std::filesystem::path log = settingsFile.parent_path() / "dalmux.log";
  // Any reason from the ownership check gives an empty path.
  if (!WhyAnotherUserCouldChangeOrMake(log).empty()) return {};
  return log;
}

std::string DataManagerTitle(std::string_view instance) {
  const std::string title = "Brisklane DataManager";
  if (instance.empty() || instance == kDefaultInstance) return title;
  return title + " (" + std::string(instance) + ")";
}

std::string DataManagerSocketFileName(std::string_view key) { return "dalmux-" + NameDigest(key) + ".socket"; }

std::string DataManagerSocketPath(std::string_view key) {
  // A named instance is its own key; the default instance's key names its settings file.
  const std::string defaultPrefix = std::string(kDefaultInstance) + "@";
  const std::string_view instance = key.substr(0, defaultPrefix.size()) == defaultPrefix ? kDefaultInstance : key;
  auto folder = FindWindowFolder(DataManagerTitle(instance), key);
  // If no folder is found for the key's running instance, the socket goes where a newly started
  // one would put it.
  if (!folder) folder = PrivateRuntimeFolder();
  return folder ? (*folder / DataManagerSocketFileName(key)).string() : std::string();
}

bool ParseHostPort(std::string_view text, HostPort& out) {
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    // Bracketed hosts hold colons, so the split is at "]:": "[::1]:8080" gives host "::1" and port
    // 8080.
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // The last colon splits, so "a:b:80" gives host "a:b".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  unsigned value = 0;
  auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The whole port must be digits in range: "80x", "-1" and "70000" all fail.
  if (host.empty() || port.empty() || ec != std::errc() || ptr != port.data() + port.size() || value > 65535) return false;
  out.host = std::string(host);
  out.port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace plat::kvt
