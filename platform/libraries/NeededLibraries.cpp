#include "platform/libraries/NeededLibraries.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/files/FileTrust.h"
#include "platform/libraries/LibraryFolders.h"
#include "platform/files/SearchPath.h"
#include "platform/files/TrustedSearch.h"

namespace plat {

namespace fs = std::filesystem;

// One object the loader would load, as far as it is known before it is loaded.
struct NeededLibraries::Object {
  fs::path file;
  fs::path origin;  // what "$ORIGIN" stands for in its dynamic section
  ElfDynamicInfo info;
  std::vector<fs::path> inheritedRpath;  // of those that led to it, nearest first
  std::string via;  // how it came to be loaded, ending where its verb goes ("it ", "it needs libb.so (...), which ")
};

// One folder the loader would search, or an entry of a list that names no folder that can be judged.
struct NeededLibraries::Searched {
  fs::path folder;
  std::string from;         // the list that names it ("its RUNPATH", "LD_LIBRARY_PATH")
  std::string unjudgeable;  // the entry as written, when it cannot be judged
  std::string whyNot;
  fs::path entry;    // the folder the list names, of which this may be a subfolder the loader tries first
};

namespace {

bool ListHolds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void AddFolderOnce(std::vector<fs::path>& folders, const fs::path& folder) {
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

// The folders searched for a list's entries, each after the subfolders the loader tries in it first.
void AddSearched(std::vector<NeededLibraries::Searched>& into, const std::string& list, const char* separators,
                 const fs::path& origin, const std::string& from) {
  for (std::string_view entry : LoaderListEntries(list, separators)) {
    std::string folder, whyNot;
    if (!ExpandLoaderEntry(entry, origin, folder, whyNot)) {
      into.push_back({{}, from, std::string(entry), whyNot, {}});
      continue;
    }
    for (const fs::path& searched : WithLoaderSubfolders({fs::path(folder)}))
      into.push_back({searched, from, {}, {}, folder});
  }
}

void AddSearched(std::vector<NeededLibraries::Searched>& into, const std::vector<fs::path>& folders,
                 const std::string& from) {
  for (const fs::path& folder : folders)
    for (const fs::path& searched : WithLoaderSubfolders({folder})) into.push_back({searched, from, {}, {}, folder});
}

}  // namespace

LoaderHandles::~LoaderHandles() {
  for (auto handle = handles_.rbegin(); handle != handles_.rend(); ++handle) ::dlclose(*handle);
}

bool NeededLibraries::JudgeForLoad(const JudgedLibrary& library, std::string& error) {
  Object top{library.file, library.file.parent_path(), {}, {}, "it "};
  if (!ReadElfDynamicInfo(library.fd.Get(), top.info, error)) return false;
  loadedSonames_ = LoadedSonames();
  inProcess_ = true;
  namesOrigin_ = (top.info.rpath && NamesOriginWord(*top.info.rpath)) || (top.info.runpath && NamesOriginWord(*top.info.runpath));
  subject_ = "the library " + library.file.string() + " is not loaded: ";
  return Judge(std::move(top), error);
}

bool NeededLibraries::JudgeForStart(const JudgedLibrary& program, const std::string& libraryPath, std::string& error) {
  Object top{program.file, FolderOfOpenFile(program), {}, {}, "it "};
  subject_ = program.file.string() + " is not started: ";
  bool isElf = false;
  if (!ReadElfProgramInfo(program.fd.Get(), top.info, isElf, error)) {
    malformed_ = true;
    return false;
  }
  if (!isElf) return true;  // a script: what runs is its interpreter, found as the system finds it
  if (!top.info.interpreter.empty()) {
    const fs::path interpreter = top.info.interpreter;
    // The system takes a loader named relatively from the folder the program is started in.
    if (!interpreter.is_absolute())
      return Refuse(error, "it names its loader " + interpreter.string() + " relatively, from wherever it is started");
    const TrustedFile opened = OpenCodeIfNoOtherUserCouldChange(interpreter);
    const FileDescriptor fd(opened.fd);
    if (!opened.refusal.empty()) {
      refused_ = true;
      error = "its loader " + interpreter.string() + " is not used: " + opened.refusal;
      return false;
    }
    ElfDynamicInfo loader;
    std::string why;
    if (fd.Get() >= 0 && ReadElfDynamicInfo(fd.Get(), loader, why) && !loader.soname.empty())
      known_.push_back(loader.soname);
    known_.push_back(interpreter.string());
  }
  libraryPath_ = libraryPath;
  return Judge(std::move(top), error);
}

// What the loader of this process searches besides what the objects name: LD_LIBRARY_PATH as it read
// it, and the program's own RPATH.
void NeededLibraries::ReadThisProcessesPaths() {
  libraryPath_ = LoaderLibraryPathAtStart().value_or("");
  const std::optional<std::string> rpath = ProgramRpath();
  if (!rpath) return;
  std::error_code ignored;
  const fs::path programFolder = fs::read_symlink("/proc/self/exe", ignored).parent_path();
  if (!JudgeableFoldersNamedBy(*rpath, ":", programFolder, programRpath_, programRpathUnjudgeable_))
    programRpath_.clear();
}

bool NeededLibraries::Refuse(std::string& error, std::string why) {
  refused_ = true;
  SayOnce(subject_ + why);
  error = std::move(why);
  return false;
}

// Breadth first, as the loader loads them: an object's needs are all looked for before theirs.
bool NeededLibraries::Judge(Object top, std::string& error) {
  if (!top.info.soname.empty()) known_.push_back(top.info.soname);
  std::vector<Object> pending;
  pending.push_back(std::move(top));
  for (std::size_t next = 0; next < pending.size(); ++next) {
    std::vector<Object> found;
    const Object object = pending[next];
    if (!JudgeObject(object, found, error)) return false;
    for (Object& each : found) pending.push_back(std::move(each));
  }
  return true;
}

bool NeededLibraries::JudgeObject(const Object& object, std::vector<Object>& found, std::string& error) {
  if (!object.info.auxiliary.empty())
    return Refuse(error, object.via + "names " + object.info.auxiliary.front() +
                             " as an auxiliary library (DT_AUXILIARY), which the system's loader would look for and "
                             "load beside it by its own search");
  if (!object.info.filter.empty())
    return Refuse(error, object.via + "names " + object.info.filter.front() +
                             " as the library it filters (DT_FILTER), which the system's loader would look for and "
                             "load beside it by its own search");
  for (const std::string& need : object.info.needed) {
    if (need.find('$') != std::string::npos)
      return Refuse(error, object.via + "needs " + need + ", a name in which the system's loader would put for a "
                                                          "word of its own what this program cannot judge");
    if (need.find('/') != std::string::npos)
      return Refuse(error, object.via + "needs the library " + need + " by its path, which the system's loader would "
                                                                      "open itself");
  }
  Object next{{}, {}, {}, {}, object.via};
  if (!object.info.runpath && object.info.rpath) next.inheritedRpath = FoldersNamedBy(*object.info.rpath, object.origin);
  for (const fs::path& folder : object.inheritedRpath) AddFolderOnce(next.inheritedRpath, folder);
  std::vector<Searched> folders;
  for (const std::string& need : object.info.needed) {
    if (IsKnown(need)) continue;
    if (folders.empty()) folders = SearchedFor(object);
    if (!JudgeNeed(next, need, folders, found, error)) return false;
  }
  // Every folder it names the loader searches for whatever it loads later too.
  std::vector<Searched> own;
  if (object.info.rpath && !object.info.runpath) AddSearched(own, *object.info.rpath, ":", object.origin, "its RPATH");
  if (object.info.runpath) AddSearched(own, *object.info.runpath, ":", object.origin, "its RUNPATH");
  for (const Searched& folder : own)
    if (!JudgeFolder(object.via, folder, {}, error)) return false;
  return true;
}

// The loader's order: the RPATHs (none where there is a RUNPATH), LD_LIBRARY_PATH, the RUNPATH, the system's.
std::vector<NeededLibraries::Searched> NeededLibraries::SearchedFor(const Object& object) {
  if (inProcess_ && !libraryPath_) ReadThisProcessesPaths();
  std::vector<Searched> folders;
  if (!object.info.runpath) {
    if (object.info.rpath) AddSearched(folders, *object.info.rpath, ":", object.origin, "its RPATH");
    AddSearched(folders, object.inheritedRpath, "the RPATH of a library that led to it");
    AddSearched(folders, programRpath_, "the program's RPATH");
    if (!programRpathUnjudgeable_.empty())
      folders.push_back({{}, "the program's RPATH", programRpathUnjudgeable_, "which cannot be judged", {}});
  }
  if (libraryPath_ && !libraryPath_->empty()) AddSearched(folders, *libraryPath_, ":;", {}, "LD_LIBRARY_PATH");
  if (object.info.runpath) AddSearched(folders, *object.info.runpath, ":", object.origin, "its RUNPATH");
  AddSearched(folders, SystemLibraryFolders(), "the system's library folders");
  return folders;
}

// next: what a library found for it inherits (its via the needing object's).
bool NeededLibraries::JudgeNeed(const Object& next, const std::string& need, const std::vector<Searched>& folders,
                                std::vector<Object>& found, std::string& error) {
  if (known_.size() >= kMaxLibraries)
    return Refuse(error, next.via + "needs " + need + ", one library too many: more than " +
                             std::to_string(kMaxLibraries) + " libraries are not loaded");
  for (const Searched& folder : folders) {
    if (!JudgeFolder(next.via, folder, need, error)) return false;
    const fs::path candidate = folder.folder / need;
    struct stat status {};
    if (::stat(candidate.c_str(), &status) != 0) continue;
    const TrustedFile opened = OpenCodeIfNoOtherUserCouldChange(candidate);
    FileDescriptor fd(opened.fd);
    if (!opened.refusal.empty()) {
      refused_ = true;  // said on standard error with the file's name already
      error = next.via + "needs " + need + ": " + candidate.string() + " is not used: " + opened.refusal;
      return false;
    }
    // The loader passes over what is no library of this process's kind, as the 32-bit ones.
    if (fd.Get() < 0 || !IsLibraryOfThisMachine(fd.Get())) continue;
    Object library{candidate, folder.folder, {}, next.inheritedRpath, {}};
    std::string why;
    if (!ReadElfDynamicInfo(fd.Get(), library.info, why)) {
      error = next.via + "needs " + need + ": " + candidate.string() + " is not loaded: " + why;
      return false;
    }
    // The loader would know it by its soname too from then on, and take it for any later need of that
    // other name, from any library, without a search: a vendor's library names itself as it is needed.
    if (library.info.soname != need) {
      error = next.via + "needs " + need + ": " + candidate.string() +
              (library.info.soname.empty() ? " gives itself no name (soname)" : " names itself " + library.info.soname) +
              " rather than by the name it is needed by";
      return false;
    }
    library.via = next.via + "needs " + need + " (" + candidate.string() + "), which ";
    known_.push_back(need);
    found.push_back(std::move(library));
    return true;
  }
  error = next.via + "needs " + need +
          ": it is in no folder a library is looked for in (the folders the system's loader searches for it: those "
          "the RPATH or RUNPATH of the library needing it names, LD_LIBRARY_PATH, the system's library folders)";
  return false;
}

bool NeededLibraries::JudgeFolder(const std::string& via, const Searched& folder, const std::string& need,
                                  std::string& error) {
  const std::string subject = need.empty() ? via : via + "needs " + need + ", which ";
  if (!folder.unjudgeable.empty())
    return Refuse(error, subject + "has the system's loader search the folder \"" + folder.unjudgeable + "\" (" +
                             folder.from + "), " + folder.whyNot);
  if (std::find(judgedFolders_.begin(), judgedFolders_.end(), folder.folder) != judgedFolders_.end()) return true;
  const std::string why = WhyAnotherUserCouldChangeOrMake(folder.folder);
  if (why.empty()) {
    judgedFolders_.push_back(folder.folder);
    return true;
  }
  // Named by the file the loader would find there, or in the folder of which this is a subfolder.
  for (const fs::path& in : {folder.folder, folder.entry}) {
    const fs::path candidate = in / need;
    struct stat status {};
    if (!need.empty() && !in.empty() && ::lstat(candidate.c_str(), &status) == 0)
      return Refuse(error, via + "needs " + need + ": " + candidate.string() + " is not used: " + why);
  }
  return Refuse(error, subject + "has the system's loader search the folder " + folder.folder.string() + " (" +
                           folder.from + "), which another user could change: " + why);
}

// Held by its soname, which the loader matches among the libraries it has without opening anything;
// false when no library of that soname is loaded (or it was unloaded since they were listed).
bool NeededLibraries::IsKnown(const std::string& name) {
  if (ListHolds(known_, name)) return true;
  if (!ListHolds(loadedSonames_, name)) return false;
  void* handle = ::dlopen(name.c_str(), RTLD_NOLOAD | RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return false;
  held_.Add(handle);
  known_.push_back(name);
  return true;
}

}  // namespace plat
