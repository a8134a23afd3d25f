#include "platform/libraries/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include "platform/files/SearchPath.h"
#include "platform/libraries/JudgedLibrary.h"
#include "platform/libraries/LoaderAudit.h"

namespace plat {
namespace {

thread_local std::string t_lastError;

// The library of the bare name in the first absolute folder of PATH that holds one no other user can
// change (the folders a DLL is looked for in, the data manager's among them); refusal names the first
// file of the name passed over there.
bool FindInSearchPath(std::string_view name, JudgedLibrary& library, std::string& refusal) {
  return FindLibraryIn(SearchPathFolders(), name, library, refusal);
}

// What the loader said, with what the auditing library passed by on the way, which is why a library
// the loader then could not find fails.
std::string LoadError(std::string_view name, const std::string& passedBy) {
  const char* said = ::dlerror();
  const std::string loader = said ? said : "the system's loader refused it";
  if (passedBy.empty()) return "the library " + std::string(name) + " cannot be loaded: " + loader;
  return "the library " + std::string(name) + " is not loaded: " + passedBy + " (" + loader + ")";
}

// Whether the loader's words say the very name asked for is nowhere it looked.
bool NamesItselfMissing(std::string_view name, const std::string& error) {
  return error.find(std::string(name) + ": cannot open shared object file") != std::string::npos;
}

// The path the loader loaded the library from.
std::string LoadedPath(void* handle, std::string_view asked) {
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0]) return map->l_name;
  return std::string(asked);
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(std::string_view name, std::string& error) {
  Failure failure = Failure::none;
  return Load(name, error, failure);
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(std::string_view name, std::string& error, Failure& failure) {
  error.clear();
  failure = Failure::other;
  if (name.empty()) {
    error = "no library name";
    return nullptr;
  }
  if (!ActiveLoaderAudit()) {
    error = "the library " + std::string(name) +
            " is not loaded: the program's auditing library, which judges each file the system's loader opens, "
            "is not active in this process (the program was not linked with it, or it could not be loaded)";
    return nullptr;
  }
  JudgedLibrary library;
  bool refused = false;
  std::string searchPathRefusal;
  const bool bare = name.find('/') == std::string_view::npos;
  if (bare) {
    FindInSearchPath(name, library, searchPathRefusal);
  } else if (!OpenNamedLibrary(name, library, error, refused)) {
    if (refused) failure = Failure::refused;
    return nullptr;
  }
  // Found in PATH (or named): loaded by that judged path; else by the loader's own search.
  const std::string asked = library.file.empty() ? std::string(name) : library.file.string();
  ForgetPassedByPaths();
  void* handle = ::dlopen(asked.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::string passedBy = PassedByPaths();
    if (passedBy.empty()) passedBy = searchPathRefusal;
    error = LoadError(name, passedBy);
    failure = !passedBy.empty() ? Failure::refused : bare && NamesItselfMissing(name, error) ? Failure::nowhere
                                                                                               : Failure::other;
    return nullptr;
  }
  failure = Failure::none;
  std::unique_ptr<DynamicLibrary> result(new DynamicLibrary(handle, LoadedPath(handle, asked)));
  result->ReadOrdinalTable();
  return result;
}

DynamicLibrary::DynamicLibrary(void* handle, std::string loadedFrom)
    : handle_(handle), loadedFrom_(std::move(loadedFrom)) {}

DynamicLibrary::~DynamicLibrary() {
  ::dlclose(handle_);
}

void DynamicLibrary::ReadOrdinalTable() {
  using TableFunction = const OrdinalTable* (*)();
  auto tableFunction = reinterpret_cast<TableFunction>(::dlsym(handle_, kOrdinalTableSymbol));
  if (!tableFunction) return;
  const OrdinalTable* table = tableFunction();
  if (!table || table->version != kOrdinalTableVersion || (table->count && !table->exports)) return;
  for (std::size_t i = 0; i < table->count; ++i) {
    const OrdinalExport& entry = table->exports[i];
    if (entry.ordinal >= byOrdinal_.size()) byOrdinal_.resize(entry.ordinal + 1u, nullptr);
    if (!byOrdinal_[entry.ordinal]) byOrdinal_[entry.ordinal] = entry.function;  // the first entry of an ordinal holds
  }
}

OrdinalFunction DynamicLibrary::Function(std::uint16_t ordinal) const {
  return ordinal < byOrdinal_.size() ? byOrdinal_[ordinal] : nullptr;
}

HMODULE LoadLibrary(const char* name) {
  std::string error;
  auto library = DynamicLibrary::Load(name ? name : "", error);
  if (!library) t_lastError = error;
  return library.release();
}

FARPROC GetProcAddress(HMODULE module, std::uint16_t ordinal) { return module ? module->Function(ordinal) : nullptr; }

bool FreeLibrary(HMODULE module) {
  if (!module) return false;
  delete module;
  return true;
}

std::string DynamicLibraryError() { return t_lastError; }

}  // namespace plat
