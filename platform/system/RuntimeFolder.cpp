/*
 * Finds a folder only this user can use, for files of this run: first "velmora" under
 * XDG_RUNTIME_DIR, then "velmora-<uid>" under TMPDIR or /tmp, then "run" under the config folder,
 * making it mode 0700 when missing. Each candidate must leave room for a socket name in it.
 * NameDigest turns any text into a fixed-length name for a file there.
 */
#include "platform/system/RuntimeFolder.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/system/ConfigFolder.h"

namespace plat {
namespace {

// Room left in a socket address for a file name in the folder.
constexpr std::size_t kSocketNameRoom = 32;

bool FitsSocketAddress(const std::filesystem::path& folder) {
  // A folder whose path plus 32 bytes reaches the size of sun_path is refused, so any name up to
  // that room still fits with its ending null.
  return folder.native().size() + kSocketNameRoom < sizeof(sockaddr_un::sun_path);
}

// Makes the folder when it is missing (closed to others from the start); answers whether it is
// private now.
bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (!FitsSocketAddress(folder)) return false;
  // An existing path is accepted here and then judged, so one owned by another user, open to
  // others or a link is refused.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateFolder(folder);
}

std::optional<std::filesystem::path> FromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  // A value not from the root is taken as unset.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

bool IsPrivateFolder(const std::filesystem::path& path) {
  struct stat status {};
  // lstat does not follow a link, so a link is never taken for the folder; any group or other
  // permission bit refuses it.
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> PrivateRuntimeFolder() {
  if (const auto runtime = FromEnvironment("XDG_RUNTIME_DIR"); runtime && IsPrivateFolder(*runtime)) {
    if (const auto folder = *runtime / "velmora"; MakePrivateFolder(folder)) return folder;
  }
  const auto temporary = FromEnvironment("TMPDIR").value_or("/tmp");
  // The uid in the name keeps users who share one temporary folder apart.
  if (const auto folder = temporary / ("velmora-" + std::to_string(::geteuid())); MakePrivateFolder(folder)) {
    return folder;
  }
  std::error_code ignored;
  std::filesystem::create_directories(ConfigFolder(), ignored);
  if (const auto folder = ConfigFolder() / "run"; MakePrivateFolder(folder)) return folder;
  return std::nullopt;
}

std::string NameDigest(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  char digits[17];
  // Always 16 lowercase hex digits, zero-padded.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

}  // namespace plat
