#include "platform/libraries/LoaderNames.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {
namespace {

// A name handed to the loader: the file it was handed for and the library loaded by it (its dynamic
// section in memory, which tells it among those loaded).
struct HandedName {
  dev_t device;
  ino_t inode;
  const void* dynamic;
};

std::mutex g_namesMutex;
std::map<std::string, HandedName> g_handed;

// What the loader has now: each library's name and where its dynamic section is.
struct LoadedObjects {
  std::vector<std::string> names;
  std::vector<const void*> dynamics;

  bool HasDynamic(const void* dynamic) const {
    return std::find(dynamics.begin(), dynamics.end(), dynamic) != dynamics.end();
  }
};

int AddLoadedObject(dl_phdr_info* object, std::size_t, void* into) {
  auto& loaded = *static_cast<LoadedObjects*>(into);
  loaded.names.emplace_back(object->dlpi_name ? object->dlpi_name : "");
  const void* dynamic = nullptr;
  for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i)
    if (object->dlpi_phdr[i].p_type == PT_DYNAMIC)
      dynamic = reinterpret_cast<const void*>(object->dlpi_addr + object->dlpi_phdr[i].p_vaddr);
  loaded.dynamics.push_back(dynamic);
  return 0;
}

LoadedObjects ListLoaded() {
  LoadedObjects loaded;
  ::dl_iterate_phdr(AddLoadedObject, &loaded);
  return loaded;
}

bool IsSameFile(const HandedName& handed, const struct stat& file) {
  return handed.device == file.st_dev && handed.inode == file.st_ino;
}

// Whether the loader would take name for another library than file's: one it has is known by it (or,
// for a name in a folder, by a name in that folder, which the loader found there itself).
bool IsTaken(const std::string& name, const std::string& folderName, const struct stat& file,
             const LoadedObjects& loaded) {
  const auto handed = g_handed.find(name);
  const bool handedForThisFile = handed != g_handed.end() && IsSameFile(handed->second, file);
  if (handed != g_handed.end() && !handedForThisFile && loaded.HasDynamic(handed->second.dynamic)) return true;
  for (const std::string& loadedName : loaded.names) {
    if (loadedName == name && !handedForThisFile) return true;
    if (!folderName.empty() && loadedName != name && loadedName.starts_with(folderName + "/")) return true;
  }
  return false;
}

// The first spelling whose name the loader would not take for another library; spell(separator) makes
// the name and sets the folder's part (empty for a file's own name).
std::string FirstFreeSpelling(const std::function<std::string(const std::string&, std::string&)>& spell,
                              const struct stat& file, std::string& folderName) {
  const std::lock_guard lock(g_namesMutex);
  const LoadedObjects loaded = ListLoaded();
  std::erase_if(g_handed, [&loaded](const auto& entry) { return !loaded.HasDynamic(entry.second.dynamic); });
  for (std::string separator = "/";; separator += '/') {
    std::string name = spell(separator, folderName);
    if (!IsTaken(name, folderName, file, loaded)) return name;
  }
}

}  // namespace

std::string LoaderNames::ForFile(int fd, const struct stat& file) {
  std::string noFolder;
  return FirstFreeSpelling(
      [fd](const std::string& separator, std::string& folderName) {
        folderName.clear();
        return "/proc/self" + separator + "fd/" + std::to_string(fd);
      },
      file, noFolder);
}

std::string LoaderNames::ForFileInFolder(int folderFd, std::string_view name, const struct stat& file,
                                         std::string& folderName) {
  return FirstFreeSpelling(
      [folderFd, name](const std::string& separator, std::string& folder) {
        folder = "/proc/self" + separator + "fd/" + std::to_string(folderFd);
        return folder + "/" + std::string(name);
      },
      file, folderName);
}

void LoaderNames::Loaded(const std::string& name, const struct stat& file, void* handle) {
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return;
  const std::lock_guard lock(g_namesMutex);
  g_handed[name] = {file.st_dev, file.st_ino, map->l_ld};
}

void LoaderNames::KeepWhileLoaded(FileDescriptor folder, const std::string& folderName) {
  static std::vector<std::pair<FileDescriptor, std::string>> kept;
  const std::lock_guard lock(g_namesMutex);
  const LoadedObjects loaded = ListLoaded();
  const auto anyLoadedIn = [&loaded](const std::string& name) {
    return std::any_of(loaded.names.begin(), loaded.names.end(),
                       [&name](const std::string& loadedName) { return loadedName.starts_with(name + "/"); });
  };
  std::erase_if(kept, [&anyLoadedIn](const auto& entry) { return !anyLoadedIn(entry.second); });
  if (anyLoadedIn(folderName)) kept.emplace_back(std::move(folder), folderName);
}

}  // namespace plat
