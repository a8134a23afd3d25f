#pragma once
// Lets one more user write a file through its access list (an ACL entry, as `setfacl -m u:N:rw`
// makes), written straight into the extended attribute the system keeps the list in, so that tests
// need no ACL tools. Any owner may do this; no root is needed.

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <cstdint>
#include <filesystem>
#include <string>

// False when the file system keeps no access lists (or the file cannot be examined).
inline bool GrantWriteThroughAccessList(const std::filesystem::path& file, uid_t user) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return false;
  const auto bits = [&info](int shift) { return static_cast<std::uint16_t>((info.st_mode >> shift) & 7); };
  // Version 2, then entries in the order of their kinds: owner, named user, owning group, mask, others.
  std::string bytes;
  const auto put = [&bytes](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  const auto entry = [&put](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    put(tag);
    put(permissions);
    put(id);
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  put(std::uint32_t{2});
  entry(0x01, bits(6), kNoId);
  entry(0x02, 6, static_cast<std::uint32_t>(user));
  entry(0x04, bits(3), kNoId);
  entry(0x10, 6, kNoId);
  entry(0x20, bits(0), kNoId);
  return ::setxattr(file.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}
