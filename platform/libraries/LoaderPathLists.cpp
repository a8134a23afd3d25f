#include "platform/libraries/LoaderPathLists.h"

#include <link.h>

#include <algorithm>
#include <limits>

#include "platform/files/SearchPath.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

void AddListedFolderOnce(std::vector<fs::path>& folders, const fs::path& folder) {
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

// Where an object in memory has its dynamic section's strings, and the entry of one tag in it.
const char* LoadedDynamicString(const dl_phdr_info& object, ElfW(Sxword) tag) {
  const ElfW(Dyn)* dynamic = nullptr;
  ElfW(Addr) low = std::numeric_limits<ElfW(Addr)>::max(), high = 0;
  for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    if (segment.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + segment.p_vaddr);
    if (segment.p_type != PT_LOAD) continue;
    low = std::min(low, segment.p_vaddr);
    high = std::max(high, segment.p_vaddr + segment.p_memsz);
  }
  if (!dynamic || low >= high) return nullptr;
  ElfW(Addr) table = 0;
  const ElfW(Dyn)* wanted = nullptr;
  for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_STRTAB) table = entry->d_un.d_ptr;
    if (entry->d_tag == tag) wanted = entry;
  }
  if (!wanted || !table) return nullptr;
  // The loader turns the table's address into where it was loaded, but not in an object whose
  // dynamic section is read-only (the kernel's vDSO): where the address falls tells which.
  const ElfW(Addr) start = object.dlpi_addr + low, end = object.dlpi_addr + high;
  if (table < start || table >= end) table += object.dlpi_addr;
  if (table < start || table >= end) return nullptr;
  return reinterpret_cast<const char*>(table) + wanted->d_un.d_val;
}

int AddSonameOf(dl_phdr_info* object, std::size_t, void* into) {
  if (const char* soname = LoadedDynamicString(*object, DT_SONAME))
    static_cast<std::vector<std::string>*>(into)->emplace_back(soname);
  return 0;
}

// The program's own DT_RPATH, which the loader searches for what a library without a DT_RUNPATH needs;
// none when it has a DT_RUNPATH, beside which the loader ignores it.
struct ProgramPaths {
  std::optional<std::string> rpath;
};
int ReadProgramPaths(dl_phdr_info* object, std::size_t, void* into) {
  auto& paths = *static_cast<ProgramPaths*>(into);
  const char* rpath = LoadedDynamicString(*object, DT_RPATH);
  if (rpath && !LoadedDynamicString(*object, DT_RUNPATH)) paths.rpath = rpath;
  return 1;  // the program comes first: the others are not read
}

}  // namespace

bool NamesOriginWord(std::string_view list) {
  for (std::size_t at = list.find('$'); at != std::string_view::npos; at = list.find('$', at + 1)) {
    std::size_t length = 0;
    if (IsOriginWord(list.substr(at), length)) return true;
  }
  return false;
}

bool ExpandLoaderEntry(std::string_view entry, const fs::path& origin, std::string& folder, std::string& whyNot) {
  folder.clear();
  for (std::size_t at = 0; at < entry.size();) {
    std::size_t length = 0;
    if (entry[at] != '$') {
      folder += entry[at++];
      continue;
    }
    if (!IsOriginWord(entry.substr(at), length)) {
      whyNot = "in which the system's loader would put for a word of its own ($LIB, $PLATFORM) what this program "
               "cannot judge";
      return false;
    }
    folder += origin.string();
    at += length;
  }
  if (IsAbsoluteFolder(folder)) return true;
  whyNot = "which names a folder from wherever the process stands";
  return false;
}

std::vector<std::string_view> LoaderListEntries(std::string_view list, const char* separators) {
  std::vector<std::string_view> entries;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find_first_of(separators, start), list.size());
    entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::optional<std::string> ProgramRpath() {
  ProgramPaths paths;
  ::dl_iterate_phdr(ReadProgramPaths, &paths);
  return paths.rpath;
}

bool JudgeableFoldersNamedBy(const std::string& list, const char* separators, const fs::path& origin,
                             std::vector<fs::path>& folders, std::string& entry) {
  for (std::string_view written : LoaderListEntries(list, separators)) {
    std::string folder, whyNot;
    if (!ExpandLoaderEntry(written, origin, folder, whyNot)) {
      entry = written;
      return false;
    }
    AddListedFolderOnce(folders, folder);
  }
  return true;
}

std::vector<fs::path> FoldersNamedBy(const std::string& list, const fs::path& origin) {
  std::vector<fs::path> folders;
  for (std::string_view written : LoaderListEntries(list, ":")) {
    std::string folder, whyNot;
    if (ExpandLoaderEntry(written, origin, folder, whyNot)) AddListedFolderOnce(folders, folder);
  }
  return folders;
}

std::vector<std::string> LoadedSonames() {
  std::vector<std::string> sonames;
  ::dl_iterate_phdr(AddSonameOf, &sonames);
  return sonames;
}

}  // namespace plat
