#include "platform/libraries/DynamicLibrary.h"

#include <dlfcn.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileTrust.h"
#include "platform/libraries/JudgedLibrary.h"
#include "platform/libraries/LibraryFolders.h"
#include "platform/libraries/LoaderNames.h"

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

// The loader's words with the name it was handed (and the folder that name is in, for what it found
// there) put back to the paths they stand for.
std::string LoaderError(const std::string& loaderName, const fs::path& file, const std::string& folderName) {
  const char* said = ::dlerror();
  // The loader is handed the judged file by its name in /proc: without /proc no library can load, and
  // the file itself is not to blame.
  if (!DescriptorNamesWork())
    return "the library " + file.string() + " cannot be loaded: /proc is not mounted, through which a library "
           "judged by its open file is handed to the system's loader";
  std::string why = said ? said : "the system's loader refused it";
  const auto putBack = [&why](const std::string& written, const std::string& meant) {
    for (std::size_t at = why.find(written); at != std::string::npos; at = why.find(written, at + meant.size()))
      why.replace(at, written.size(), meant);
  };
  putBack(loaderName, file.string());
  if (!folderName.empty()) putBack(folderName + "/", file.parent_path().string() + "/");
  return "the library " + file.string() + " cannot be loaded: " + why;
}

// What the loader is handed for the judged library. A library whose dynamic section names $ORIGIN is
// handed by its name in its judged folder, opened: the loader takes that folder for $ORIGIN, and the
// folder stays what was judged however its path changes. Any other is handed as the open file itself,
// so a file put in its place after it was judged is not what loads.
struct LoaderHandout {
  std::string name;
  FileDescriptor folder{-1};
  std::string folderName;
};

bool HandOut(const JudgedLibrary& library, bool byFolder, LoaderHandout& handout, std::string& error, bool& refused) {
  struct stat judged {};
  if (::fstat(library.fd.Get(), &judged) != 0) {
    error = "the library " + library.file.string() + " cannot be examined: " + std::strerror(errno);
    return false;
  }
  if (!byFolder) {
    handout.name = LoaderNames::ForFile(library.fd.Get(), judged);
    return true;
  }
  const TrustedFile folder = OpenFolderIfNoOtherUserCouldChange(library.file.parent_path());
  handout.folder = FileDescriptor(folder.fd);
  if (handout.folder.Get() < 0) {
    refused = !folder.refusal.empty();
    error = "the library " + library.file.string() + " is not loaded: its folder cannot be used: " +
            (refused ? folder.refusal : std::string("it is not there"));
    return false;
  }
  const std::string name = library.file.filename().string();
  struct stat named {};
  if (::fstatat(handout.folder.Get(), name.c_str(), &named, 0) != 0 || named.st_dev != judged.st_dev ||
      named.st_ino != judged.st_ino) {
    error = "the library " + library.file.string() + " was replaced while it was judged";
    return false;
  }
  handout.name = LoaderNames::ForFileInFolder(handout.folder.Get(), name, judged, handout.folderName);
  return true;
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
  // Everything the system's loader would search for it is judged first; the loader then loads what it
  // needs itself, in its own order and scope.
  NeededLibraries needs;
  if (!needs.JudgeForLoad(library, error)) {
    error = "the library " + library.file.string() + " is not loaded: " + error;
    if (needs.Refused()) failure = Failure::refused;
    return nullptr;
  }
  LoaderHandout handout;
  if (!HandOut(library, needs.NamesItsOrigin(), handout, error, refused)) {
    if (refused) failure = Failure::refused;
    return nullptr;
  }
  void* handle = ::dlopen(handout.name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = LoaderError(handout.name, library.file, handout.folderName);
    return nullptr;
  }
  struct stat judged {};
  ::fstat(library.fd.Get(), &judged);
  LoaderNames::Loaded(handout.name, judged, handle);
  failure = Failure::none;
  std::unique_ptr<DynamicLibrary> result(new DynamicLibrary(handle, library.file.string(), std::move(needs.Held()),
                                                            std::move(handout.folder), handout.folderName));
  result->ReadOrdinalTable();
  return result;
}

DynamicLibrary::DynamicLibrary(void* handle, std::string loadedFrom, LoaderHandles needed, FileDescriptor folder,
                               std::string folderName)
    : handle_(handle),
      loadedFrom_(std::move(loadedFrom)),
      needed_(std::move(needed)),
      folder_(std::move(folder)),
      folderName_(std::move(folderName)) {}

DynamicLibrary::~DynamicLibrary() {
  ::dlclose(handle_);
  // The loader may keep the library, or what it found beside it, for good.
  if (folder_.Get() >= 0) LoaderNames::KeepWhileLoaded(std::move(folder_), folderName_);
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
