#pragma once
// Shared libraries loaded at run time, and their functions reached by ordinal (see OrdinalTable.h).
// A bare file name is looked for by our own search only, never by the system's loader: in the
// absolute folders of the process search path first, as a DLL is, then in those of the system
// loader's search path (LD_LIBRARY_PATH) and the system's library folders, each with the subfolders
// the loader would try there first (LibraryFolders.h). A path that is not absolute is refused. A
// library is loaded only from a file no other user can change (TrustedSearch.h), and through the
// descriptor that was judged, so a file put in its place afterwards is not what loads, and a refusal
// means nothing of the file ran. The libraries it needs in turn are found by the system's loader.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/OrdinalTable.h"

namespace plat {

class DynamicLibrary {
 public:
  // The loaded library, or null with error describing why not.
  static std::unique_ptr<DynamicLibrary> Load(std::string_view name, std::string& error);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The function exported under ordinal, or null when the library has none (or no ordinal table).
  OrdinalFunction Function(std::uint16_t ordinal) const;
  const std::string& LoadedFrom() const { return loadedFrom_; }

 private:
  DynamicLibrary(void* handle, std::string loadedFrom);
  void ReadOrdinalTable();

  void* handle_;
  std::string loadedFrom_;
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
