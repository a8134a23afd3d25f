#include "platform/system/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/system/FileTrust.h"
#include "platform/system/SearchPath.h"
#include "platform/system/TrustedSearch.h"

namespace plat {
namespace {

thread_local std::string t_lastError;

// The entries of the system loader's search path (LD_LIBRARY_PATH), which it reads when the program
// starts and splits at ':' and ';'.
std::vector<std::string_view> LoaderSearchEntries() {
  std::vector<std::string_view> entries;
  const char* loaderPath = std::getenv("LD_LIBRARY_PATH");
  if (!loaderPath || !*loaderPath) return entries;
  const std::string_view all(loaderPath);
  for (std::size_t start = 0;;) {
    const std::size_t end = all.find_first_of(":;", start);
    entries.push_back(all.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return entries;
    start = end + 1;
  }
}

// Whether the system's loader looks for a bare name only in folders named from the root as they
// stand: it takes an empty or relative entry from the current folder, and puts in for "$ORIGIN" and
// its like folders of its own choosing.
bool LoaderSearchesAbsoluteFoldersOnly() {
  const auto entries = LoaderSearchEntries();
  return std::all_of(entries.begin(), entries.end(), [](std::string_view entry) {
    return IsAbsoluteFolder(entry) && entry.find('$') == std::string_view::npos;
  });
}

std::vector<std::filesystem::path> LoaderSearchFolders() {
  std::vector<std::filesystem::path> folders;
  for (std::string_view entry : LoaderSearchEntries()) folders.emplace_back(entry);
  return folders;
}

// Why the system's loader may not be asked for a bare name: one of its folders is one where another
// user could put a file of that name; empty when none is.
std::string WhyLoaderSearchIsOpen(std::string_view name) {
  for (const auto& folder : LoaderSearchFolders()) {
    const std::string why = WhyAnotherUserCouldChangeOrMake(folder);
    if (!why.empty())
      return "the library " + std::string(name) + " is not looked for by the system's loader, since another user could put one in " +
             folder.string() + " of LD_LIBRARY_PATH: " + why;
  }
  return {};
}

// The file to load for name: an absolute path as it is, a bare name from the absolute folders of the
// search path, then from those of the system loader's search path, else left to the system's loader;
// only a file no other user can change. Empty, with error saying why, when the name would be looked
// up relative to the current folder or the file could be another user's.
std::string Locate(std::string_view name, std::string& error) {
  if (name.find('/') != std::string_view::npos) {
    if (!IsAbsoluteFolder(name)) {
      error = "the library " + std::string(name) + " is not named by an absolute path";
      return {};
    }
    const std::string why = RefuseIfAnotherUserCouldChange(std::string(name));
    if (why.empty()) return std::string(name);
    error = "the library " + std::string(name) + " is not loaded: " + why;
    return {};
  }
  std::string notInSearchPath;
  std::filesystem::path found = FindInSearchPath(name, CodeKind::library, notInSearchPath);
  if (!found.empty()) return found.string();
  if (!LoaderSearchesAbsoluteFoldersOnly()) {
    error = "the library " + std::string(name) +
            " is not in an absolute folder of PATH, and LD_LIBRARY_PATH holds a folder that is not absolute";
    return {};
  }
  // The loader would look in its search path's folders first, as they are then: the file there is
  // judged now, and the loader is asked only while no other user can put one there.
  bool refused = false;
  found = FindInFolders(LoaderSearchFolders(), name, CodeKind::library, "LD_LIBRARY_PATH", error, refused);
  if (!found.empty()) return found.string();
  if (refused) return {};
  if (error = WhyLoaderSearchIsOpen(name); !error.empty()) return {};
  // The system's loader looks in its own folders; if it finds nothing, the refusal is the reason.
  error = notInSearchPath;
  return std::string(name);
}

// Why the file the system's loader opened for handle may not be kept; empty when it may. A name handed
// to the loader is found by rules of its own (the folders a library names, its cache).
std::string WhyLoadedFileIsRefused(void* handle) {
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
    return "the file the system's loader opened cannot be learned";
  return RefuseIfAnotherUserCouldChange(map->l_name);
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(std::string_view name, std::string& error) {
  if (name.empty()) {
    error = "no library name";
    return nullptr;
  }
  const std::string file = Locate(name, error);
  if (file.empty()) return nullptr;
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    const std::string refused = error;
    error = why ? why : "cannot load " + file;
    if (!refused.empty()) error += "; " + refused;
    return nullptr;
  }
  if (file == name) {
    if (const std::string why = WhyLoadedFileIsRefused(handle); !why.empty()) {
      ::dlclose(handle);
      error = "the library " + file + " is not loaded: " + why;
      return nullptr;
    }
  }
  error.clear();
  std::unique_ptr<DynamicLibrary> library(new DynamicLibrary(handle, file));
  library->ReadOrdinalTable();
  return library;
}

DynamicLibrary::DynamicLibrary(void* handle, std::string loadedFrom)
    : handle_(handle), loadedFrom_(std::move(loadedFrom)) {}

DynamicLibrary::~DynamicLibrary() { ::dlclose(handle_); }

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
