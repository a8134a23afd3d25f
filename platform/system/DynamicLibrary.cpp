#include "platform/system/DynamicLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system/SearchPath.h"
#include "platform/system/TrustedSearch.h"

namespace plat {
namespace {

thread_local std::string t_lastError;

// Whether the system's loader looks for a bare name only in absolute folders. It reads its search
// path (entries separated by ':' or ';') when the program starts, and takes an empty or relative
// entry from the current folder.
bool LoaderSearchesAbsoluteFoldersOnly() {
  const char* loaderPath = std::getenv("LD_LIBRARY_PATH");
  if (!loaderPath || !*loaderPath) return true;
  const std::string_view entries(loaderPath);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = entries.find_first_of(":;", start);
    if (!IsAbsoluteFolder(entries.substr(start, end == std::string_view::npos ? end : end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// The file to load for name: an absolute path as it is, a bare name from the absolute folders of the
// search path, else left to the system's loader; only a file no other user can change. Empty, with
// error saying why, when the name would be looked up relative to the current folder or the file
// could be another user's.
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
  const std::filesystem::path found = FindInSearchPath(name, CodeKind::library, notInSearchPath);
  if (!found.empty()) return found.string();
  if (!LoaderSearchesAbsoluteFoldersOnly()) {
    error = "the library " + std::string(name) +
            " is not in an absolute folder of PATH, and LD_LIBRARY_PATH holds a folder that is not absolute";
    return {};
  }
  // The system's loader looks in its own folders; if it finds nothing, the refusal is the reason.
  error = notInSearchPath;
  return std::string(name);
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
