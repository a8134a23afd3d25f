#pragma once
// Lets one more user write a file or folder of this user through its access list (an ACL entry, as
// `setfacl -m u:N:rw` (rwx for a folder) makes), written straight into the extended attribute the
// system keeps the list in (a version word, then per entry its kind, its permission bits and the id it
// names), so that tests need no ACL tools. Any owner may do this; no root is needed. The owner's, the
// owning group's and others' bits stay what the mode says.

#include <sys/stat.h>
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

// Empty when path now lets user write it; else why not (a file system without access lists, or a
// path that cannot be examined).
inline std::string GrantWriteThroughAccessList(const std::filesystem::path& path, uid_t user) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return path.string() + " cannot be examined: " + std::strerror(errno);
  const auto bits = [&info](int shift) { return static_cast<std::uint16_t>((info.st_mode >> shift) & 7); };
  // Writing into a folder takes its search bit too.
  const std::uint16_t granted = S_ISDIR(info.st_mode) ? 7 : 6;
  std::string bytes;
  const auto put = [&bytes](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  const auto entry = [&put](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    put(tag);
    put(permissions);
    put(id);
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  // In the order of the entries' kinds: owner, named user, owning group, mask, others.
  put(std::uint32_t{2});
  entry(0x01, bits(6), kNoId);
  entry(0x02, granted, static_cast<std::uint32_t>(user));
  entry(0x04, bits(3), kNoId);
  entry(0x10, static_cast<std::uint16_t>(granted | bits(3)), kNoId);
  entry(0x20, bits(0), kNoId);
  if (::setxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0) return {};
  return path.string() + " takes no access list: " + std::strerror(errno);
}
