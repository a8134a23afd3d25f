#pragma once
// The users and groups that a file's POSIX access list lets write it beyond its owner, its owning
// group and every user (which the mode bits show), and the list itself, copied whole from one file to
// another. The list is read from and written to the extended attribute the system keeps it in, in the
// system's documented layout, so no library is needed for it.

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The layout the system keeps a list in: a version word, then per entry its kind, its permission
// bits (4 read, 2 write, 1 execute) and the id it names, the entries in the order of their kinds.
namespace acl {
constexpr std::uint32_t kVersion = 2;
constexpr std::uint16_t kOwner = 0x01, kNamedUser = 0x02, kOwningGroup = 0x04, kNamedGroup = 0x08, kMask = 0x10,
                        kOthers = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;  // of an entry that names no one
constexpr std::size_t kHeaderSize = 4, kEntrySize = 8;

template <typename Number>
Number LittleEndianAt(std::string_view bytes, std::size_t at) {
  Number value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;  // the system keeps the list little-endian, as this machine is
}

inline bool WellFormed(std::string_view bytes) {
  return bytes.size() >= kHeaderSize && (bytes.size() - kHeaderSize) % kEntrySize == 0 &&
         LittleEndianAt<std::uint32_t>(bytes, 0) == kVersion;
}
}  // namespace acl

struct AccessListWriters {
  std::vector<uid_t> users;   // named users whose entry, under the list's mask, allows writing
  std::vector<gid_t> groups;  // named groups likewise
  int errorNumber = 0;        // the list is there but could not be read or understood (EINVAL)
  // With a list, the mode's group bits show its mask; whether the owning group may write is then
  // its own entry under the mask. Without a list (or an unreadable one) the mode's bits tell.
  bool hasList = false;
  bool owningGroupWrites = false;
  // The list of a folder this user may not read could have been read only through /proc, which is
  // not mounted (errorNumber then says what the look there met).
  bool needsProc = false;
};

// The writers named by the list of path (links followed) or of an open file. A file without a list,
// or on a file system that keeps none, has none.
AccessListWriters AccessListWritersOf(const std::filesystem::path& path);
AccessListWriters AccessListWritersOf(int fd);

// The writers named by the list of a folder open as folderFd, which may be an O_PATH descriptor (one
// that has no attribute calls of its own): read through the folder opened again for reading, so that
// it needs no /proc, or, for a folder this user may pass through but not read, through the
// descriptor's name in /proc.
AccessListWriters AccessListWritersOfFolder(int folderFd);

// The same from the attribute's bytes.
AccessListWriters ParseAccessListWriters(std::string_view bytes);

// A file's access list as the system keeps it, to be given to another file.
struct AccessListCopy {
  bool present = false;  // the file has a list beyond its mode bits; bytes holds it
  std::string bytes;
  // The list could not be read: whether the file has one is not known (present is then false).
  int errorNumber = 0;
};

// The list of an open file. fd may be an O_PATH descriptor, which has no attribute calls of its own:
// its list is then read through its name in /proc, which needs no permission to read the file.
AccessListCopy AccessListCopyOf(int fd);

// The default list of a folder open as folderFd (which may be an O_PATH descriptor): what the system
// gives every file made in it. Read through the folder opened again for reading, or, for a folder
// this user may not read, through the descriptor's name in /proc.
AccessListCopy DefaultAccessListOfFolder(int folderFd);

// Gives the open file (not O_PATH) exactly list: its bytes, or no list at all when list has none,
// which also takes away one the file inherited from its folder. The list sets the mode's permission
// bits as well (the group bits show its mask). 0 on success, else the errno of the failure.
int GiveAccessList(int fd, const AccessListCopy& list);

}  // namespace plat
