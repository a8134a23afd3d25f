#pragma once
// The names the system's loader is handed for a judged library, through the descriptors it was judged
// by: "/proc/self/fd/N" for the open file itself, or "/proc/self/fd/D/name" for its name in its open
// folder, which the loader then takes for the library's $ORIGIN.
//
// The loader takes a name it has met (one it loaded a library by, or met again as a library it had)
// for that library without opening anything, and a descriptor's number comes again once it is
// closed: so a name is handed only while no library the loader still has was loaded by it, unless
// that library is of the very file judged now; otherwise the same number is spelt with one '/' more
// ("/proc/self//fd/N"). A spelling is free again once what was loaded by it is unloaded, so the
// spellings in use never outnumber the libraries loaded, and loads never run out.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/files/FileDescriptor.h"

namespace plat {

class LoaderNames {
 public:
  // A name for the open file fd, whose status is file.
  static std::string ForFile(int fd, const struct stat& file);
  // A name for the file name (file its status) in the open folder folderFd; folderName is set to the
  // part that names the folder.
  static std::string ForFileInFolder(int folderFd, std::string_view name, const struct stat& file,
                                     std::string& folderName);
  // Records that handle was loaded by name for file.
  static void Loaded(const std::string& name, const struct stat& file, void* handle);
  // Keeps the open folder of a library just unloaded while anything the loader still has was found in
  // it (folderName its name as the loader has it): the loader knows their $ORIGIN by it and looks there
  // again for what they load later, so its number must not stand for another folder meanwhile. The
  // folders kept before whose libraries are all gone are closed.
  static void KeepWhileLoaded(FileDescriptor folder, const std::string& folderName);
};

}  // namespace plat
