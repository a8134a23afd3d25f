#pragma once
// Gives a file or folder of this user an access list that lets one more user write it, as setfacl
// -m u:<user>:rwx would: the list is written in the layout the system keeps it in its extended
// attribute (a version word, then per entry its kind, its permission bits and the id it names).

#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

// A user other than this one and root: nobody, unless the tests run as nobody.
inline uid_t AnotherUserThanThis() { return ::geteuid() == 65534 ? 1 : 65534; }

// Empty when path now lets user write it; else why not (a file system without access lists).
inline std::string GrantWriteThroughAccessList(const std::filesystem::path& path, uid_t user) {
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  // In the order of the entries' kinds: owner, named user, owning group, mask, others.
  const Entry entries[] = {{0x01, 7, kNoId}, {0x02, 7, user}, {0x04, 5, kNoId}, {0x10, 7, kNoId}, {0x20, 5, kNoId}};
  std::string bytes;
  const auto put = [&bytes](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(std::uint32_t{2});
  for (const Entry& entry : entries) {
    put(entry.tag);
    put(entry.permissions);
    put(entry.id);
  }
  if (::setxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0) return {};
  return path.string() + " takes no access list: " + std::strerror(errno);
}
