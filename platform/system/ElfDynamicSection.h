#pragma once
// What a shared object file says of itself to the system's loader: its own name (DT_SONAME), the
// libraries it needs (DT_NEEDED) and the folders it names for them (DT_RPATH, DT_RUNPATH). The file
// is anyone's making, so it is read with every offset and size checked against the file, never
// mapped or trusted: a file that does not hold together is refused with the reason.

#include <optional>
#include <string>
#include <vector>

namespace plat {

struct ElfDynamicInfo {
  std::string soname;                  // empty when the file names none
  std::vector<std::string> needed;     // in the file's order
  std::optional<std::string> rpath;    // the loader heeds it only where there is no runpath
  std::optional<std::string> runpath;
};

// Whether the open file is a shared object of this process's kind (class, byte order, machine).
bool IsLibraryOfThisMachine(int fd);

// The open file's dynamic section read; false with why ("its dynamic section lies past the end of
// the file") when it is no shared object of this process's kind or does not hold together.
bool ReadElfDynamicInfo(int fd, ElfDynamicInfo& info, std::string& why);

}  // namespace plat
