#include "platform/system/NeededLibraries.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <limits>

#include "platform/system/LibraryFolders.h"
#include "platform/system/SearchPath.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void AddFolderOnce(std::vector<fs::path>& folders, const fs::path& folder) {
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

// Whether the loader's word (ORIGIN) stands at text, as "$ORIGIN" followed by a '/' or the end, or as
// "${ORIGIN}"; length is how much of text it takes.
bool IsOriginWord(std::string_view text, std::size_t& length) {
  if (text.starts_with("${ORIGIN}")) {
    length = 9;
    return true;
  }
  if (text.starts_with("$ORIGIN") && (text.size() == 7 || text[7] == '/')) {
    length = 7;
    return true;
  }
  return false;
}

// The entry with each "$ORIGIN" replaced; false when it holds another '$' word.
bool ExpandOrigin(std::string_view entry, const fs::path& origin, std::string& folder) {
  folder.clear();
  for (std::size_t at = 0; at < entry.size();) {
    std::size_t length = 0;
    if (entry[at] != '$') {
      folder += entry[at++];
      continue;
    }
    if (!IsOriginWord(entry.substr(at), length)) return false;
    folder += origin.string();
    at += length;
  }
  return true;
}

// The soname of one loaded object, read from its dynamic section in memory.
int AddSonameOf(dl_phdr_info* object, std::size_t, void* into) {
  const ElfW(Dyn)* dynamic = nullptr;
  ElfW(Addr) low = std::numeric_limits<ElfW(Addr)>::max(), high = 0;
  for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(object->dlpi_addr + segment.p_vaddr);
    if (segment.p_type != PT_LOAD) continue;
    low = std::min(low, segment.p_vaddr);
    high = std::max(high, segment.p_vaddr + segment.p_memsz);
  }
  if (!dynamic || low >= high) return 0;
  ElfW(Addr) table = 0;
  const ElfW(Dyn)* soname = nullptr;
  for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_STRTAB) table = entry->d_un.d_ptr;
    if (entry->d_tag == DT_SONAME) soname = entry;
  }
  if (!soname || !table) return 0;
  // The loader turns the table's address into where it was loaded, but not in an object whose
  // dynamic section is read-only (the kernel's vDSO): where the address falls tells which.
  const ElfW(Addr) start = object->dlpi_addr + low, end = object->dlpi_addr + high;
  if (table < start || table >= end) table += object->dlpi_addr;
  if (table < start || table >= end) return 0;
  static_cast<std::vector<std::string>*>(into)->emplace_back(reinterpret_cast<const char*>(table) +
                                                            soname->d_un.d_val);
  return 0;
}

}  // namespace

LoaderHandles::~LoaderHandles() {
  for (auto handle = handles_.rbegin(); handle != handles_.rend(); ++handle) ::dlclose(*handle);
}

std::vector<fs::path> FoldersNamedBy(const std::string& list, const fs::path& origin) {
  std::vector<fs::path> folders;
  // The loader splits these lists at ':' alone; an empty entry is the current folder.
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    std::string folder;
    if (ExpandOrigin(std::string_view(list).substr(start, end - start), origin, folder) && IsAbsoluteFolder(folder))
      AddFolderOnce(folders, folder);
    start = end + 1;
  }
  return folders;
}

std::vector<std::string> LoadedSonames() {
  std::vector<std::string> sonames;
  ::dl_iterate_phdr(AddSonameOf, &sonames);
  return sonames;
}

bool NeededLibraries::Resolve(const JudgedLibrary& library, std::string& error) {
  ElfDynamicInfo info;
  std::string why;
  if (!ReadElfDynamicInfo(library.fd.Get(), info, why)) {
    error = why;
    return false;
  }
  loadedSonames_ = LoadedSonames();
  if (!info.soname.empty()) resolving_.push_back(info.soname);
  return ResolveNeedsOf(library.file, info, {}, "it needs ", 0, error);
}

// The folders its needs are looked for in before ours are, as the loader looks: those its runpath
// names, or else those its rpath names followed by the rpaths of the libraries that led to it; and
// the rpaths its needs inherit in turn.
bool NeededLibraries::ResolveNeedsOf(const fs::path& file, const ElfDynamicInfo& info,
                                     const std::vector<fs::path>& inheritedRpath, const std::string& via, int depth,
                                     std::string& error) {
  const fs::path origin = file.parent_path();
  std::vector<fs::path> rpath = info.rpath && !info.runpath ? FoldersNamedBy(*info.rpath, origin)
                                                            : std::vector<fs::path>{};
  for (const fs::path& folder : inheritedRpath) AddFolderOnce(rpath, folder);
  const std::vector<fs::path> ownFolders = info.runpath ? FoldersNamedBy(*info.runpath, origin) : rpath;
  for (const std::string& need : info.needed)
    if (!ResolveNeed(need, ownFolders, rpath, via, depth + 1, error)) return false;
  return true;
}

bool NeededLibraries::ResolveNeed(const std::string& need, const std::vector<fs::path>& ownFolders,
                                  const std::vector<fs::path>& rpath, const std::string& via, int depth,
                                  std::string& error) {
  if (Holds(planned_, need)) return true;
  if (Holds(resolving_, need)) {
    error = via + need + ", which a library it needs needs in turn: libraries that need each other are not loaded";
    return false;
  }
  if (need.find('/') != std::string::npos) {
    error = via + "the library " + need + " by its path, which the system's loader would open itself";
    return false;
  }
  if (IsHeldLoaded(need)) return true;
  if (depth > kMaxDepth || toLoad_.size() >= kMaxLibraries) {
    error = via + need + ", one library too many: more than " + std::to_string(kMaxLibraries) +
            " libraries, or a chain more than " + std::to_string(kMaxDepth) + " deep, are not loaded";
    return false;
  }
  std::vector<fs::path> folders = WithLoaderSubfolders(ownFolders);
  for (const fs::path& folder : LibrarySearchFolders()) AddFolderOnce(folders, folder);
  JudgedLibrary found;
  std::string refusal;
  if (!FindLibraryIn(folders, need, found, refusal)) {
    refused_ = !refusal.empty();
    error = via + need + ": " +
            (!refusal.empty() ? refusal
                              : "it is in no folder a library is looked for in (those the needing library's "
                                "RUNPATH or RPATH names, the absolute folders of PATH and of LD_LIBRARY_PATH, "
                                "the system's library folders)");
    return false;
  }
  ElfDynamicInfo info;
  std::string why;
  if (!ReadElfDynamicInfo(found.fd.Get(), info, why)) {
    error = via + need + ": " + found.file.string() + " is not loaded: " + why;
    return false;
  }
  // The loader knows a library loaded through its descriptor by its soname alone: one that names
  // itself otherwise would not be taken for the need, and the loader would search for it after all.
  if (info.soname != need) {
    error = via + need + ": " + found.file.string() +
            (info.soname.empty() ? " gives itself no name (soname)" : " names itself " + info.soname) +
            ", so the system's loader would not know it by that name";
    return false;
  }
  resolving_.push_back(need);
  const bool resolved =
      ResolveNeedsOf(found.file, info, rpath, via + need + " (" + found.file.string() + "), which needs ", depth, error);
  resolving_.pop_back();
  if (!resolved) return false;
  planned_.push_back(need);
  toLoad_.push_back(std::move(found));
  return true;
}

// Held by its soname, which the loader matches among the libraries it has without opening anything;
// false when no library of that soname is loaded (or it was unloaded since they were listed).
bool NeededLibraries::IsHeldLoaded(const std::string& soname) {
  if (!Holds(loadedSonames_, soname)) return false;
  void* handle = ::dlopen(soname.c_str(), RTLD_NOLOAD | RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return false;
  held_.Add(handle);
  planned_.push_back(soname);
  return true;
}

}  // namespace plat
