/*
 * Finds this user's home and settings folders. An environment value counts only when it begins
 * with a slash; otherwise the effective user's password entry is used. WhyNoConfigFolder repeats
 * that lookup to say why both came up empty.
 */
#include "platform/files/ConfigFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace plat {
namespace {

std::filesystem::path AbsoluteFolderFrom(const char* value) {
  // A null, empty or relative value all give an empty path, which the callers take as naming no
  // folder.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// This user's entry in the password database: whether there is one, and its home folder when that is
// named from the root.
struct PasswordEntry {
  bool found = false;
  std::filesystem::path home;
};

PasswordEntry PasswordEntryOfThisUser() {
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  // A failed lookup and a missing entry both give found false; an entry whose home is empty or
  // relative gives found true with an empty home.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return {true, AbsoluteFolderFrom(found->pw_dir)};
}

}  // namespace

std::filesystem::path HomeFolder() {
  std::filesystem::path home = AbsoluteFolderFrom(std::getenv("HOME"));
  return home.empty() ? PasswordEntryOfThisUser().home : home;
}

std::filesystem::path ConfigFolder() {
  if (auto config = AbsoluteFolderFrom(std::getenv("XDG_CONFIG_HOME")); !config.empty()) return config / "Korvane";
  const std::filesystem::path home = HomeFolder();
  return home.empty() ? home : home / ".config" / "Korvane";
}

std::string WhyNoConfigFolder() {
  if (!ConfigFolder().empty()) return {};
  const PasswordEntry entry = PasswordEntryOfThisUser();
  return "this user (uid " + std::to_string(::geteuid()) +
         ") has no home folder: neither XDG_CONFIG_HOME nor HOME is set to a folder named from the root, and " +
         (entry.found ? "the user's password entry names none" : "there is no password entry for the user");
}

}  // namespace plat
