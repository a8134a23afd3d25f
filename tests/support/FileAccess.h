#pragma once
// Who may read a file, asked of the system itself rather than worked out from its bits: a process
// forked from the test (which must run as root) takes on a user and groups and reads the file. And a
// file's POSIX access list, made and read as the bytes of the extended attribute the system keeps it
// in (a version word, then per entry its kind, its permission bits and the id it names), so that tests
// need no ACL tools.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/FileDescriptor.h"
#include "tests/support/ForeignUser.h"

namespace fileaccess {

// A user id (and group id) that neither the password nor the group database knows, the nth such from
// a range above the usual ones: a user or group of the test's own, that no one else has.
inline unsigned UnknownId(int nth) {
  for (unsigned id = 3998000; id < 3999000; ++id) {
    if (::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr && nth-- == 0) return id;
  }
  return 0;
}

struct Credentials {
  uid_t user;
  gid_t group;                 // the primary group
  std::vector<gid_t> groups;   // the supplementary ones
};

// Takes on credentials for good (root only); false when that cannot be done.
inline bool Become(const Credentials& who) {
  return ::setgroups(who.groups.size(), who.groups.data()) == 0 && ::setgid(who.group) == 0 &&
         ::setuid(who.user) == 0;
}

// What who reads of file, "(may not read)" when it may not open it for reading, or why the child
// could not tell.
inline std::string ReadAs(const Credentials& who, const std::filesystem::path& file) {
  std::string answer;
  const bool answered = foreignuser::AnswerFromChild(
      [&]() -> std::string {
        if (!Become(who)) return "(could not become user " + std::to_string(who.user) + ")";
        const plat::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        std::string text;
        if (fd.Get() < 0) {
          return errno == EACCES ? "(may not read)" : "(cannot open: errno " + std::to_string(errno) + ")";
        }
        return plat::ReadAll(fd.Get(), text) ? text : "(cannot read)";
      },
      answer);
  return answered ? answer : "(" + answer + ")";
}

constexpr char kAccessAttribute[] = "system.posix_acl_access";
constexpr char kDefaultAttribute[] = "system.posix_acl_default";  // of a folder: what new entries inherit
constexpr std::uint16_t kOwner = 0x01, kNamedUser = 0x02, kOwningGroup = 0x04, kNamedGroup = 0x08, kMask = 0x10,
                        kOthers = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;  // 4 read, 2 write, 1 execute
  std::uint32_t id = kNoId;
};

// The attribute's bytes for entries, put in the order of their kinds as the system keeps them.
inline std::string AccessListBytes(std::vector<AclEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const AclEntry& a, const AclEntry& b) { return a.tag < b.tag; });
  std::string bytes;
  const auto put = [&bytes](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(std::uint32_t{2});
  for (const AclEntry& entry : entries) {
    put(entry.tag);
    put(entry.permissions);
    put(entry.id);
  }
  return bytes;
}

// 0 when path takes the list, else the errno (ENOTSUP: a file system without access lists).
inline int SetAccessList(const std::filesystem::path& path, const std::string& bytes,
                         const char* attribute = kAccessAttribute) {
  return ::setxattr(path.c_str(), attribute, bytes.data(), bytes.size(), 0) == 0 ? 0 : errno;
}

// The bytes of path's list; empty when it has none.
inline std::string AccessListOf(const std::filesystem::path& path) {
  std::string bytes(1024, '\0');
  const ssize_t size = ::getxattr(path.c_str(), kAccessAttribute, bytes.data(), bytes.size());
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return bytes;
}

}  // namespace fileaccess
