#pragma once
// A library file opened and judged (TrustedSearch.h): what is loaded is this descriptor, whatever
// the path names by then.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileDescriptor.h"

namespace plat {

struct JudgedLibrary {
  FileDescriptor fd{-1};
  std::filesystem::path file;  // the path it was judged by; its folder is the library's $ORIGIN
};

// The folder of the open file as the system names it, links resolved: what the loader takes for
// "$ORIGIN" in a program it runs.
std::filesystem::path FolderOfOpenFile(const JudgedLibrary& file);

// The library named from the root, opened and judged; false with error saying why not, refused
// telling that another user could change it (which is said on standard error too).
bool OpenNamedLibrary(std::string_view name, JudgedLibrary& library, std::string& error, bool& refused);

// The first file of the bare name in folders that is a library of this machine which no other user
// can change, opened and judged; a file another user could change is passed over (and logged). False
// when there is none, with refusal naming the first file passed over and why (empty when there was
// none: the name is in none of the folders).
bool FindLibraryIn(const std::vector<std::filesystem::path>& folders, std::string_view name, JudgedLibrary& library,
                   std::string& refusal);

}  // namespace plat
