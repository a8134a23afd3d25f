/*
 * Walks a path from the root one name at a time, as the system's own lookup would, but following
 * symbolic links itself so that the judge sees every folder and entry on the way, including those
 * a link leads through. Each step is checked with stat on the folder and lstat on the entry; a
 * non-empty answer from the judge stops the walk with that refusal. The result holds either where
 * and why the walk stopped (an errno or the refusal), or the path reached and its status.
 */
#include "platform/system/PathWalk.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as many as the system itself follows in one lookup

// The names still to walk, the next one last.
class NameStack {
 public:
  explicit NameStack(const fs::path& path) { Push(path); }
  // Parts are pushed last first, so Pop gives the path's first name; "." and empty parts (a
  // trailing '/') are dropped, so "a/./b/" pushes b then a.
  void Push(const fs::path& path) {
    const fs::path relative = path.relative_path();
    for (auto part = relative.end(); part != relative.begin();) {
      --part;
      if (!part->empty() && *part != ".") names_.push_back(*part);
    }
  }
  bool Empty() const { return names_.empty(); }
  fs::path Pop() {
    fs::path name = std::move(names_.back());
    names_.pop_back();
    return name;
  }

 private:
  std::vector<fs::path> names_;
};

PathWalkResult StoppedBy(int errorNumber, const fs::path& at) {
  PathWalkResult result;
  result.errorNumber = errorNumber;
  result.stoppedAt = at;
  result.reached = at;
  return result;
}

}  // namespace

PathWalkResult WalkPath(const fs::path& path, const PathStepJudge& judge) {
  std::error_code error;
  const fs::path whole = fs::absolute(path, error);
  if (error) return StoppedBy(error.value(), path);
  NameStack names(whole);
  fs::path folder = whole.root_path();
  int links = 0;
  while (!names.Empty()) {
    const fs::path name = names.Pop();
    // The folder reached so far holds no symbolic link, so its parent_path is its real parent; at
    // the root it stays the root.
    if (name == "..") {
      folder = folder.parent_path();
      continue;
    }
    PathStep step;
    step.folder = folder;
    step.entry = folder / name;
    step.last = names.Empty();
    if (::stat(folder.c_str(), &step.folderInfo) != 0) return StoppedBy(errno, folder);
    step.exists = ::lstat(step.entry.c_str(), &step.entryInfo) == 0;
    if (!step.exists && errno != ENOENT) return StoppedBy(errno, step.entry);
    if (judge) {
      if (std::string why = judge(step); !why.empty()) {
        PathWalkResult result = StoppedBy(0, step.entry);
        result.refusal = std::move(why);
        return result;
      }
    }
    // Only the last name may be missing: the walk then ends with reached at it and exists false.
    if (!step.exists) {
      if (!step.last) return StoppedBy(ENOENT, step.entry);
      folder = step.entry;
      break;
    }
    if (!S_ISLNK(step.entryInfo.st_mode)) {
      if (!step.last && !S_ISDIR(step.entryInfo.st_mode)) return StoppedBy(ENOTDIR, step.entry);
      folder = step.entry;
      continue;
    }
    // Links are counted over the whole walk, not per name: the 41st stops it with ELOOP.
    if (++links > kMaxLinks) return StoppedBy(ELOOP, step.entry);
    const fs::path text = fs::read_symlink(step.entry, error);
    if (error) return StoppedBy(error.value(), step.entry);
    // The link's names are walked next in its place, from the root when its text is absolute, else
    // from the folder holding the link.
    names.Push(text);
    if (text.is_absolute()) folder = text.root_path();
  }
  PathWalkResult result;
  result.reached = folder;
  result.exists = ::lstat(folder.c_str(), &result.reachedInfo) == 0;
  // Only a missing last name is "not there"; any other failure is no answer to judge by.
  if (!result.exists && errno != ENOENT) return StoppedBy(errno, folder);
  return result;
}

}  // namespace plat
