#include "platform/system/DynamicLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <set>

#include "platform/system/FileDescriptor.h"
#include "platform/system/JudgedLibrary.h"
#include "platform/system/LibraryFolders.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

thread_local std::string t_lastError;

// The first library of the bare name in the folders a library is looked for in that no other user
// can change, opened and judged; false with error saying why when there is none, and refused when a
// file of the name was refused.
bool OpenFound(std::string_view name, JudgedLibrary& library, std::string& error, bool& refused) {
  std::string refusal;
  if (FindLibraryIn(LibrarySearchFolders(), name, library, refusal)) return true;
  refused = !refusal.empty();
  error = !refusal.empty()
              ? refusal
              : std::string(name) +
                    " is in no folder a library is looked for in (the absolute folders of PATH and of LD_LIBRARY_PATH, "
                    "the system's library folders)";
  return false;
}

// The name the loader is handed for an open file: its descriptor's entry in /proc, spelt as it was
// never spelt before in this process. The loader takes a name it has met (one it loaded a library
// by, or met again as a library it had) for that library without opening anything, and a number is
// used again once its descriptor is closed: an old spelling could load what the number once stood for.
std::string LoaderNameFor(int fd) {
  static std::mutex mutex;
  static std::set<std::string> handed;
  const std::lock_guard lock(mutex);
  for (std::string separator = "/";; separator += '/') {
    std::string name = "/proc/self" + separator + "fd/" + std::to_string(fd);
    if (handed.insert(name).second) return name;
  }
}

// The loader's words with the name it was handed put back to the file that name stands for.
std::string LoaderError(const std::string& loaderName, const fs::path& file) {
  const char* said = ::dlerror();
  // The loader is handed the judged file by its name in /proc: without /proc no library can load, and
  // the file itself is not to blame.
  if (!DescriptorNamesWork())
    return "the library " + file.string() + " cannot be loaded: /proc is not mounted, through which a library "
           "judged by its open file is handed to the system's loader";
  std::string why = said ? said : "the system's loader refused it";
  for (std::size_t at = why.find(loaderName); at != std::string::npos;
       at = why.find(loaderName, at + file.string().size()))
    why.replace(at, loaderName.size(), file.string());
  return "the library " + file.string() + " cannot be loaded: " + why;
}

// Loaded through the descriptor that was judged: a file put in its place since is not what loads.
void* LoadThrough(const JudgedLibrary& library, std::string& error) {
  const std::string loaderName = LoaderNameFor(library.fd.Get());
  void* handle = ::dlopen(loaderName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = LoaderError(loaderName, library.file);
  return handle;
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
  JudgedLibrary library;
  bool refused = false;
  const bool bare = name.find('/') == std::string_view::npos;
  const bool found = bare ? OpenFound(name, library, error, refused) : OpenNamedLibrary(name, library, error, refused);
  if (!found) {
    failure = refused ? Failure::refused : bare ? Failure::nowhere : Failure::other;
    return nullptr;
  }
  // What it needs is found, judged and loaded first, deepest first, so the loader searches nothing.
  NeededLibraries needs;
  if (!needs.Resolve(library, error)) {
    error = "the library " + library.file.string() + " is not loaded: " + error;
    if (needs.Refused()) failure = Failure::refused;
    return nullptr;
  }
  LoaderHandles loaded = std::move(needs.Held());
  for (const JudgedLibrary& need : needs.ToLoad()) {
    void* handle = LoadThrough(need, error);
    if (!handle) {
      error = "the library " + library.file.string() + " is not loaded: " + error;
      return nullptr;
    }
    loaded.Add(handle);
  }
  void* handle = LoadThrough(library, error);
  if (!handle) return nullptr;
  failure = Failure::none;
  std::unique_ptr<DynamicLibrary> result(new DynamicLibrary(handle, library.file.string(), std::move(loaded)));
  result->ReadOrdinalTable();
  return result;
}

DynamicLibrary::DynamicLibrary(void* handle, std::string loadedFrom, LoaderHandles needed)
    : handle_(handle), loadedFrom_(std::move(loadedFrom)), needed_(std::move(needed)) {}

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
