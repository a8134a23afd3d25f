#pragma once
// The users and groups that a file's POSIX access list lets write it beyond its owner, its owning
// group and every user (which the mode bits show). The list is read from the extended attribute the
// system keeps it in, in the system's documented layout, so no library is needed for it.

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <vector>

namespace plat {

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

}  // namespace plat
