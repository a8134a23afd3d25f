#include "platform/system/FileTrust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

bool OwnerIsTrusted(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::string ThisUsersName() {
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->pw_name;
}

// Whether a user other than this one belongs to group: by the group's member list, or by having it
// as the primary group. Root's own groups count as trusted, like root itself.
bool GroupHasAnotherMember(gid_t group) {
  if (group == 0) return false;
  const std::string me = ThisUsersName();
  std::vector<char> buffer(65536);
  struct group entry{}, *found = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return true;
  for (char** member = found->gr_mem; member && *member; ++member)
    if (me != *member) return true;
  // The password database is read as a whole with getpwent, which keeps its place in shared state.
  static std::mutex passwdScan;
  const std::lock_guard<std::mutex> lock(passwdScan);
  bool another = false;
  ::setpwent();
  while (const passwd* user = ::getpwent()) {
    if (user->pw_gid == group && !OwnerIsTrusted(user->pw_uid)) {
      another = true;
      break;
    }
  }
  ::endpwent();
  return another;
}

std::string Describe(const fs::path& path, const struct stat& info) {
  return (S_ISDIR(info.st_mode) ? "the folder " : "the file ") + path.string();
}

// Why another user could write what info describes, or empty when none can.
std::string WhyWritableByAnother(const fs::path& path, const struct stat& info) {
  if (!OwnerIsTrusted(info.st_uid))
    return Describe(path, info) + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  if (info.st_mode & S_IWOTH) return Describe(path, info) + " is writable by every user";
  if ((info.st_mode & S_IWGRP) && GroupHasAnotherMember(info.st_gid))
    return Describe(path, info) + " is writable by group " + std::to_string(info.st_gid) +
           ", which has another member";
  return {};
}

// Why another user could change what path names through path's own folders, as written (links
// are followed as the system would follow them, but each folder an entry stands in is looked at).
std::string WhyAlongPath(const fs::path& path, bool mayBeMissing = false) {
  fs::path folder = path.root_path();
  const fs::path relative = path.relative_path();
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0)
      return "the folder " + folder.string() + " cannot be examined: " + std::strerror(errno);
    const fs::path entry = folder / *part;
    const bool lastEntry = std::next(part) == relative.end();
    std::string why = WhyWritableByAnother(folder, folderInfo);
    if (!why.empty()) {
      // A sticky folder lets nobody but its owner and root replace an entry this user owns; it
      // cannot stop another user from adding a file where we would look for one.
      struct stat entryInfo {};
      const bool stickyKeepsEntry = !lastEntry && OwnerIsTrusted(folderInfo.st_uid) && (folderInfo.st_mode & S_ISVTX) &&
                                    ::lstat(entry.c_str(), &entryInfo) == 0 && OwnerIsTrusted(entryInfo.st_uid);
      if (!stickyKeepsEntry) return why;
    }
    folder = entry;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (mayBeMissing && errno == ENOENT) return {};
    return path.string() + " cannot be examined: " + std::strerror(errno);
  }
  return WhyWritableByAnother(path, info);
}

}  // namespace

std::string WhyAnotherUserCouldChange(const fs::path& path) {
  if (!path.is_absolute()) return path.string() + " is not named from the root";
  const fs::path written = path.lexically_normal();
  std::string why = WhyAlongPath(written);
  if (!why.empty()) return why;
  std::error_code error;
  const fs::path resolved = fs::canonical(written, error);
  if (error) return written.string() + " cannot be examined: " + error.message();
  return resolved == written ? std::string() : WhyAlongPath(resolved);
}

std::string WhyAnotherUserCouldChangeOrMake(const fs::path& path) {
  if (!path.is_absolute()) return path.string() + " is not named from the root";
  fs::path missing = path.lexically_normal();
  if (!missing.has_filename()) missing = missing.parent_path();
  struct stat info {};
  if (::lstat(missing.c_str(), &info) == 0 || errno != ENOENT) return WhyAnotherUserCouldChange(missing);
  // What is made goes into the nearest folder that is there, which no other user may write, then;
  // the folders on the way are judged as folders on the way to it, where a sticky bit protects.
  fs::path folder = missing.parent_path();
  while (::lstat(folder.c_str(), &info) != 0 && errno == ENOENT && folder.has_relative_path()) {
    missing = folder;
    folder = folder.parent_path();
  }
  std::string why = WhyAlongPath(missing, true);
  if (!why.empty()) return why;
  std::error_code error;
  const fs::path resolved = fs::canonical(folder, error);
  if (error) return folder.string() + " cannot be examined: " + error.message();
  return resolved == folder ? std::string() : WhyAlongPath(resolved / missing.filename(), true);
}

}  // namespace plat
