/*
 * Reads and extends the process's PATH: GetSearchPath gives its raw value, PrependSearchPath puts
 * one checked folder in front of it, and SearchPathFolders splits it on ':' and keeps only entries
 * named from the root.
 */
#include "platform/files/SearchPath.h"

#include <cstdlib>

namespace plat {

std::string GetSearchPath() {
  const char* path = std::getenv("PATH");
  return path ? path : "";
}

bool IsAbsoluteFolder(std::string_view folder) { return !folder.empty() && folder.front() == '/'; }

bool PrependSearchPath(std::string_view folder) {
  // setenv takes a C string, so an embedded NUL would silently cut the folder short.
  if (!IsAbsoluteFolder(folder) || folder.find(':') != std::string_view::npos ||
      folder.find('\0') != std::string_view::npos)
    return false;
  const std::string old = GetSearchPath();
  std::string updated(folder);
  if (!old.empty()) updated += ":" + old;
  return ::setenv("PATH", updated.c_str(), 1) == 0;
}

std::vector<std::filesystem::path> SearchPathFolders() {
  std::vector<std::filesystem::path> folders;
  const std::string path = GetSearchPath();
  if (path.empty()) return folders;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = path.find(':', start);
    const std::string entry = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Empty and relative entries are dropped: "/usr/bin::bin:" yields only /usr/bin.
    if (IsAbsoluteFolder(entry)) folders.emplace_back(entry);
    if (colon == std::string::npos) return folders;
    start = colon + 1;
  }
}

}  // namespace plat
