#pragma once
// Shared libraries loaded at run time, and their functions reached by ordinal (see OrdinalTable.h).
// A library is loaded by the system's loader, through its own search, and every path the loader is
// about to open on the way (the library's, and those of what it needs in turn: its cache, its
// subfolders for this processor, LD_LIBRARY_PATH with $ORIGIN expanded, each object's DT_RPATH and
// DT_RUNPATH) is judged as the loader opens it by the program's own auditing library (LoaderAudit.h):
// a path another user could change is passed by, said on standard error, and the loader tries the
// next. A bare file name is looked for first in the absolute folders of the process search path, as
// a DLL is (so the data library is found in the data manager's folder), then by the loader's search.
// A path that is not absolute is refused. Without the auditing library active in the process nothing
// is loaded: the loader would open files nobody judged.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/libraries/OrdinalTable.h"

namespace plat {

class DynamicLibrary {
 public:
  // The loaded library, or null with error describing why not.
  static std::unique_ptr<DynamicLibrary> Load(std::string_view name, std::string& error);
  // Why a load failed, for a caller that says so: no file of the bare name in any folder; a file
  // (the library or one it needs) refused as one another user could change, which has been said on
  // standard error already; or anything else.
  enum class Failure { none, nowhere, refused, other };
  static std::unique_ptr<DynamicLibrary> Load(std::string_view name, std::string& error, Failure& failure);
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
