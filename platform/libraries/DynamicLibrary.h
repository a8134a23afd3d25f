#pragma once
// Shared libraries loaded at run time, and their functions reached by ordinal (see OrdinalTable.h).
// A bare file name is looked for by our own search only, never by the system's loader: in the
// absolute folders of the process search path first, as a DLL is, then in those of the system
// loader's search path (LD_LIBRARY_PATH) and the system's library folders, each with the subfolders
// the loader would try there first (LibraryFolders.h). A path that is not absolute is refused. A
// library is loaded only from a file no other user can change (TrustedSearch.h), and through the
// descriptor that was judged, so a file another user put in its place afterwards is not what loads,
// and a refusal means nothing of the file ran; one whose dynamic section names "$ORIGIN" is handed to
// the loader by its name in its judged folder, opened, which the loader then takes for $ORIGIN.
// What it needs in turn (its DT_NEEDED) the system's loader finds and loads itself, with its own
// order and the library's scope; every folder it may search for that, and each file it would find
// there, is judged first, and what cannot be judged (a filter it names, a name with a word the loader
// replaces) refuses the load with the reason naming it (NeededLibraries.h). The names handed to the
// loader are used again once free, so loads never run out (LoaderNames.h).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileDescriptor.h"
#include "platform/libraries/NeededLibraries.h"
#include "platform/libraries/OrdinalTable.h"

namespace plat {

class DynamicLibrary {
 public:
  // The loaded library, or null with error describing why not.
  static std::unique_ptr<DynamicLibrary> Load(std::string_view name, std::string& error);
  // Why a load failed, for a caller that says so: no file of the bare name in any folder; a file
  // (the library or one it needs) refused as one another user could change, which the search has
  // said on standard error already (TrustedSearch.h); or anything else.
  enum class Failure { none, nowhere, refused, other };
  static std::unique_ptr<DynamicLibrary> Load(std::string_view name, std::string& error, Failure& failure);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The function exported under ordinal, or null when the library has none (or no ordinal table).
  OrdinalFunction Function(std::uint16_t ordinal) const;
  const std::string& LoadedFrom() const { return loadedFrom_; }

 private:
  DynamicLibrary(void* handle, std::string loadedFrom, LoaderHandles needed, FileDescriptor folder,
                 std::string folderName);
  void ReadOrdinalTable();

  void* handle_;
  std::string loadedFrom_;
  LoaderHandles needed_;  // what it needs that was loaded already, held until it is closed
  FileDescriptor folder_;  // its folder, by which the loader knows its $ORIGIN; -1 when it was handed alone
  std::string folderName_;  // that folder's name as the loader has it
  std::vector<OrdinalFunction> byOrdinal_;
};

// Win32-shaped calls over DynamicLibrary.
using HMODULE = DynamicLibrary*;
using FARPROC = OrdinalFunction;

HMODULE LoadLibrary(const char* name);  // null on failure; DynamicLibraryError() tells why
FARPROC GetProcAddress(HMODULE module, std::uint16_t ordinal);
bool FreeLibrary(HMODULE module);
// Why this thread's last LoadLibrary failed.
std::string DynamicLibraryError();

}  // namespace plat
