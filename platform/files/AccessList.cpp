#include "platform/files/AccessList.h"

#include <fcntl.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/files/FileDescriptor.h"

namespace plat {
namespace {

constexpr char kAttribute[] = "system.posix_acl_access";
constexpr char kDefaultAttribute[] = "system.posix_acl_default";
using namespace acl;
// The write bit of an entry's permissions.
constexpr std::uint16_t kWrite = 0x02;

// Reads the attribute with getAttribute(buffer, size), growing the buffer when the list grew meanwhile.
template <typename GetAttribute>
AccessListCopy ListFromAttribute(GetAttribute getAttribute) {
  std::string bytes(kHeaderSize + 32 * kEntrySize, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = getAttribute(bytes.data(), bytes.size());
    if (size >= 0 && static_cast<std::size_t>(size) <= bytes.size()) {
      bytes.resize(static_cast<std::size_t>(size));
      return {true, std::move(bytes), 0};
    }
    if (size < 0 && (errno == ENODATA || errno == ENOTSUP)) return {};
    if (size < 0 && errno != ERANGE) return {false, {}, errno};
    // The list grew, or went, since the buffer was sized.
    const ssize_t needed = getAttribute(nullptr, 0);
    if (needed < 0) return errno == ENODATA ? AccessListCopy{} : AccessListCopy{false, {}, errno};
    bytes.resize(std::max(static_cast<std::size_t>(needed), kHeaderSize));
  }
  return {false, {}, ERANGE};
}

AccessListWriters WritersOf(const AccessListCopy& list) {
  if (list.errorNumber != 0) return {{}, {}, list.errorNumber};
  if (!list.present) return {};
  return ParseAccessListWriters(list.bytes);
}

}  // namespace

AccessListWriters ParseAccessListWriters(std::string_view bytes) {
  if (!WellFormed(bytes)) return {{}, {}, EINVAL};
  // A list with named entries always has a mask, which caps what each named entry grants.
  bool maskAllowsWriting = true;
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) {
    if (LittleEndianAt<std::uint16_t>(bytes, at) == kMask)
      maskAllowsWriting = (LittleEndianAt<std::uint16_t>(bytes, at + 2) & kWrite) != 0;
  }
  AccessListWriters writers;
  writers.hasList = true;
  if (!maskAllowsWriting) return writers;
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) {
    const auto tag = LittleEndianAt<std::uint16_t>(bytes, at);
    if ((LittleEndianAt<std::uint16_t>(bytes, at + 2) & kWrite) == 0) continue;
    const auto id = LittleEndianAt<std::uint32_t>(bytes, at + 4);
    if (tag == kNamedUser) writers.users.push_back(static_cast<uid_t>(id));
    if (tag == kOwningGroup) writers.owningGroupWrites = true;
    if (tag == kNamedGroup) writers.groups.push_back(static_cast<gid_t>(id));
  }
  return writers;
}

AccessListWriters AccessListWritersOf(const std::filesystem::path& path) {
  return WritersOf(ListFromAttribute(
      [&](char* buffer, std::size_t size) { return ::getxattr(path.c_str(), kAttribute, buffer, size); }));
}

AccessListWriters AccessListWritersOf(int fd) {
  return WritersOf(ListFromAttribute(
      [&](char* buffer, std::size_t size) { return ::fgetxattr(fd, kAttribute, buffer, size); }));
}

AccessListWriters AccessListWritersOfFolder(int folderFd) {
  // "." in the folder is itself, whatever its name is by now.
  const FileDescriptor readable(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.Get() >= 0) return AccessListWritersOf(readable.Get());
  AccessListWriters writers = AccessListWritersOf("/proc/self/fd/" + std::to_string(folderFd));
  writers.needsProc = writers.errorNumber != 0 && !DescriptorNamesWork();
  return writers;
}

AccessListCopy AccessListCopyOf(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_PATH) == 0) {
    return ListFromAttribute(
        [&](char* buffer, std::size_t size) { return ::fgetxattr(fd, kAttribute, buffer, size); });
  }
  // The descriptor's name in /proc leads to the very file it holds, whatever its own name is by now.
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  return ListFromAttribute(
      [&](char* buffer, std::size_t size) { return ::getxattr(name.c_str(), kAttribute, buffer, size); });
}

AccessListCopy DefaultAccessListOfFolder(int folderFd) {
  // "." in the folder is itself, whatever its name is by now.
  const FileDescriptor readable(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.Get() >= 0) {
    return ListFromAttribute([&](char* buffer, std::size_t size) {
      return ::fgetxattr(readable.Get(), kDefaultAttribute, buffer, size);
    });
  }
  const std::string name = "/proc/self/fd/" + std::to_string(folderFd);
  return ListFromAttribute(
      [&](char* buffer, std::size_t size) { return ::getxattr(name.c_str(), kDefaultAttribute, buffer, size); });
}

int GiveAccessList(int fd, const AccessListCopy& list) {
  if (list.errorNumber != 0) return list.errorNumber;
  if (list.present) return ::fsetxattr(fd, kAttribute, list.bytes.data(), list.bytes.size(), 0) == 0 ? 0 : errno;
  // Only a list the file has is taken away, so that a file system that keeps none is never asked to.
  const AccessListCopy has = AccessListCopyOf(fd);
  if (has.errorNumber != 0 || !has.present) return has.errorNumber;
  return ::fremovexattr(fd, kAttribute) == 0 || errno == ENODATA ? 0 : errno;
}

}  // namespace plat
