#pragma once
// The libraries a judged library needs (its DT_NEEDED), and theirs in turn, found before it is
// loaded, so that the system's loader never searches for them: it would look in folders nothing
// judged (the folders the library's DT_RUNPATH or DT_RPATH names, LD_LIBRARY_PATH, its cache) and
// run what it found there. Each needed name is looked for as the loader would look for it, but by our
// own search and judgement: in the folders the needing library's DT_RUNPATH names, or, when it has
// none, its DT_RPATH and that of the libraries that led to it, "$ORIGIN" (and "${ORIGIN}") taken as
// the folder each such library was judged in; then in the folders every library is looked for in
// (LibraryFolders.h). Each file found is opened and judged like any library and must name itself by
// the needed name (its DT_SONAME): the loader knows a library loaded through its descriptor by that
// name alone. They are then loaded deepest first, each through its own descriptor, so that by the
// time a library is loaded everything it needs is there already and the loader searches nothing.
// A library that the process has loaded already under the needed name (the C library, the C++
// library) is taken as it is, and held so that it stays while the library needing it is loaded.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/ElfDynamicSection.h"
#include "platform/system/JudgedLibrary.h"

namespace plat {

// Handles of the system's loader, closed in the reverse of the order they were added in.
class LoaderHandles {
 public:
  LoaderHandles() = default;
  ~LoaderHandles();
  LoaderHandles(const LoaderHandles&) = delete;
  LoaderHandles& operator=(const LoaderHandles&) = delete;
  LoaderHandles(LoaderHandles&& other) noexcept : handles_(std::move(other.handles_)) {}
  void Add(void* handle) { handles_.push_back(handle); }

 private:
  std::vector<void*> handles_;
};

class NeededLibraries {
 public:
  // Far deeper and more than any real library needs, so that a chain of them has an end.
  static constexpr int kMaxDepth = 16;
  static constexpr std::size_t kMaxLibraries = 256;

  // Finds and judges everything the library (judged, open) needs, holding those already loaded;
  // false with error saying which needed library is refused and why ("it needs libhelper.so:
  // /tmp/x/libhelper.so is not used: the folder /tmp/x belongs to another user (uid 65534)").
  bool Resolve(const JudgedLibrary& library, std::string& error);
  // Whether Resolve failed on a file another user could change (which is said on standard error too).
  bool Refused() const { return refused_; }

  // The libraries to load before it, deepest first.
  std::vector<JudgedLibrary>& ToLoad() { return toLoad_; }
  // The handles that hold the libraries already loaded that it needs.
  LoaderHandles& Held() { return held_; }

 private:
  // via says how the library came to be needed ("it needs libb.so (/x/libb.so), which needs ").
  bool ResolveNeedsOf(const std::filesystem::path& file, const ElfDynamicInfo& info,
                      const std::vector<std::filesystem::path>& inheritedRpath, const std::string& via, int depth,
                      std::string& error);
  bool ResolveNeed(const std::string& need, const std::vector<std::filesystem::path>& ownFolders,
                   const std::vector<std::filesystem::path>& rpath, const std::string& via, int depth,
                   std::string& error);
  bool IsHeldLoaded(const std::string& soname);

  std::vector<JudgedLibrary> toLoad_;
  LoaderHandles held_;
  std::vector<std::string> planned_;    // the sonames of toLoad_, and those held
  std::vector<std::string> resolving_;  // the sonames on the way down, to tell a cycle
  std::vector<std::string> loadedSonames_;
  bool refused_ = false;
};

// The folders a DT_RPATH or DT_RUNPATH value names, "$ORIGIN" taken as origin. An entry that is not
// from the root after that, or that holds another of the loader's words ($LIB, $PLATFORM), names
// folders the loader (or the current folder) would choose: it is not searched.
std::vector<std::filesystem::path> FoldersNamedBy(const std::string& list, const std::filesystem::path& origin);

// The sonames of the libraries this process has loaded.
std::vector<std::string> LoadedSonames();

}  // namespace plat
