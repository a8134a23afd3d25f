/*
 * Finds this user's home and settings folders, taking an absolute environment value first and the
 * password entry of the effective user otherwise; an empty path means none was found.
 */
#include "platform/system/ConfigFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace plat {
namespace {

std::filesystem::path AbsoluteFolderFrom(const char* value) {
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::filesystem::path HomeOfThisUser() {
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  // A lookup error or no entry gives an empty path, and a relative home directory in the entry is
  // ignored likewise.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return AbsoluteFolderFrom(found->pw_dir);
}

}  // namespace

std::filesystem::path HomeFolder() {
  std::filesystem::path home = AbsoluteFolderFrom(std::getenv("HOME"));
  return home.empty() ? HomeOfThisUser() : home;
}

std::filesystem::path ConfigFolder() {
  if (auto config = AbsoluteFolderFrom(std::getenv("XDG_CONFIG_HOME")); !config.empty()) return config / "Korvane";
  const std::filesystem::path home = HomeFolder();
  return home.empty() ? home : home / ".config" / "Korvane";
}

}  // namespace plat
