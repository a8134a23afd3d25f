#include "platform/system/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>

#include "platform/system/FileDescriptor.h"
#include "platform/system/LibraryFolders.h"
#include "platform/system/SearchPath.h"
#include "platform/system/TrustedSearch.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

thread_local std::string t_lastError;

#if defined(__x86_64__)
constexpr int kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kThisMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kThisMachine = EM_386;
#else
constexpr int kThisMachine = EM_NONE;  // not told: the loader alone says
#endif

// Whether the open file is a shared object of this process's kind. The loader's own search passes
// over others (the 32-bit libraries of /usr/lib32, the text files that stand for a library when
// programs are linked), so ours does too rather than stop at one that cannot load.
bool IsLibraryOfThisMachine(int fd) {
  ElfW(Ehdr) header{};
  if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
  constexpr unsigned char kThisClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  if (header.e_ident[EI_CLASS] != kThisClass || header.e_type != ET_DYN) return false;
  return kThisMachine == EM_NONE || header.e_machine == kThisMachine;
}

// A library file opened and judged: what is loaded is this descriptor, whatever the path names by then.
struct JudgedLibrary {
  JudgedLibrary() = default;
  JudgedLibrary(const JudgedLibrary&) = delete;
  JudgedLibrary& operator=(const JudgedLibrary&) = delete;
  ~JudgedLibrary() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  fs::path file;
};

// The library named from the root, opened and judged; false with error saying why not.
bool OpenNamed(std::string_view name, JudgedLibrary& library, std::string& error) {
  if (!IsAbsoluteFolder(name)) {
    error = "the library " + std::string(name) + " is not named by an absolute path";
    return false;
  }
  const TrustedFile opened = OpenCodeIfNoOtherUserCouldChange(std::string(name));
  library.fd = opened.fd;
  library.file = name;
  if (opened.missing) error = "the library " + std::string(name) + " is not there";
  else if (!opened.refusal.empty()) error = "the library " + std::string(name) + " is not loaded: " + opened.refusal;
  else if (!IsLibraryOfThisMachine(library.fd))
    error = "the library " + std::string(name) + " is no library this program can load";
  return error.empty();
}

// The first file of the bare name in the folders a library is looked for in that no other user can
// change, opened and judged; a file another user could change is passed over (and logged). False
// with error saying why when there is none.
bool OpenFound(std::string_view name, JudgedLibrary& library, std::string& error) {
  std::string firstRefusal;
  for (const fs::path& folder : LibrarySearchFolders()) {
    const fs::path candidate = folder / name;
    std::error_code ignored;
    if (::access(candidate.c_str(), R_OK) != 0 || !fs::is_regular_file(candidate, ignored)) continue;
    const TrustedFile opened = OpenCodeIfNoOtherUserCouldChange(candidate);
    FileDescriptor fd(opened.fd);
    if (!opened.refusal.empty() && firstRefusal.empty())
      firstRefusal = candidate.string() + " is not used: " + opened.refusal;
    if (fd.Get() < 0 || !IsLibraryOfThisMachine(fd.Get())) continue;
    library.fd = fd.Release();
    library.file = candidate;
    return true;
  }
  error = !firstRefusal.empty()
              ? firstRefusal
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
  std::string why = said ? said : "the system's loader refused it";
  for (std::size_t at = why.find(loaderName); at != std::string::npos;
       at = why.find(loaderName, at + file.string().size()))
    why.replace(at, loaderName.size(), file.string());
  return "the library " + file.string() + " cannot be loaded: " + why;
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(std::string_view name, std::string& error) {
  error.clear();
  if (name.empty()) {
    error = "no library name";
    return nullptr;
  }
  JudgedLibrary library;
  const bool found = name.find('/') != std::string_view::npos ? OpenNamed(name, library, error)
                                                                 : OpenFound(name, library, error);
  if (!found) return nullptr;
  // Loaded through the descriptor that was judged: a file put in its place since is not what loads.
  const std::string loaderName = LoaderNameFor(library.fd);
  void* handle = ::dlopen(loaderName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = LoaderError(loaderName, library.file);
    return nullptr;
  }
  std::unique_ptr<DynamicLibrary> loaded(new DynamicLibrary(handle, library.file.string()));
  loaded->ReadOrdinalTable();
  return loaded;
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
