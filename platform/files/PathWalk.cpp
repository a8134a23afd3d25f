#include "platform/files/PathWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as many as the system itself follows in one lookup
// Looks at a name whose folder is swapped for something else between two openings, before giving up.
constexpr int kEntryTries = 8;

// The names still to walk, the next one last.
class NameStack {
 public:
  explicit NameStack(const fs::path& path) { Push(path); }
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

// A folder the walk went into: the descriptor it was opened as, and its name without links. ".."
// goes back to the one before, which is where the walk came from, whatever it is named by then.
struct Level {
  FileDescriptor fd;
  fs::path path;
};

PathWalkResult StoppedBy(int errorNumber, const fs::path& at) {
  PathWalkResult result;
  result.errorNumber = errorNumber;
  result.stoppedAt = at;
  result.reached = at;
  return result;
}

// Arrived at name in the folder opened as folder; info describes what is there, none when nothing is.
PathWalkResult ArrivedAt(FileDescriptor folder, const fs::path& reached, const std::string& name,
                         const struct stat* info) {
  PathWalkResult result;
  result.reached = reached;
  result.exists = info != nullptr;
  if (info) result.reachedInfo = *info;
  result.folder = std::move(folder);
  result.name = name;
  return result;
}

// Arrived at the innermost folder the walk went into.
PathWalkResult ArrivedInFolder(std::vector<Level>& levels) {
  struct stat info {};
  if (::fstat(levels.back().fd.Get(), &info) != 0) return StoppedBy(errno, levels.back().path);
  if (levels.size() == 1) return ArrivedAt(std::move(levels.back().fd), levels.back().path, {}, &info);
  const fs::path reached = levels.back().path;
  return ArrivedAt(std::move(levels[levels.size() - 2].fd), reached, reached.filename().string(), &info);
}

// The text of the link opened (O_PATH|O_NOFOLLOW) as link; false with errno set when it cannot be read.
bool ReadLinkText(int link, const struct stat& info, fs::path& text) {
  std::string buffer(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, '\0');
  for (;;) {
    const ssize_t size = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (size < 0) return false;
    if (static_cast<std::size_t>(size) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(size));
      text = buffer;
      return true;
    }
    buffer.resize(buffer.size() * 2);  // a file system whose links' sizes say less than they hold
  }
}

// Opens name in folder without following a link and describes what was opened into info; -1 with
// errno ENOENT when nothing is there. A folder is opened again as a folder, which is what mounts one
// that is mounted on demand (O_PATH alone leaves it unmounted, and a name looked up below such a
// descriptor would not reach the mounted folder); what that second opening found is what is answered.
FileDescriptor OpenEntry(int folder, const char* name, struct stat& info) {
  for (int tries = 0; tries < kEntryTries; ++tries) {
    FileDescriptor entry(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.Get() < 0 || ::fstat(entry.Get(), &info) != 0) return FileDescriptor(-1);
    if (!S_ISDIR(info.st_mode)) return entry;
    FileDescriptor asFolder(::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (asFolder.Get() >= 0) return ::fstat(asFolder.Get(), &info) == 0 ? std::move(asFolder) : FileDescriptor(-1);
    if (errno != ENOTDIR && errno != ENOENT) return FileDescriptor(-1);
    // The folder was replaced by something else (or removed) in between: look at the name again.
  }
  return FileDescriptor(-1);  // errno tells what the name held at the last look
}

}  // namespace

PathWalkResult WalkPath(const fs::path& path, const PathStepJudge& judge) {
  std::error_code error;
  const fs::path whole = fs::absolute(path, error);
  if (error) return StoppedBy(error.value(), path);
  std::vector<Level> levels;
  levels.push_back({FileDescriptor(::open(whole.root_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
                    whole.root_path()});
  if (levels.back().fd.Get() < 0) return StoppedBy(errno, whole.root_path());
  NameStack names(whole);
  int links = 0;
  while (!names.Empty()) {
    const fs::path name = names.Pop();
    if (name == "..") {
      if (levels.size() > 1) levels.pop_back();
      continue;
    }
    PathStep step;
    step.folder = levels.back().path;
    step.folderFd = levels.back().fd.Get();
    step.entry = step.folder / name;
    step.last = names.Empty();
    if (::fstat(step.folderFd, &step.folderInfo) != 0) return StoppedBy(errno, step.folder);
    // Opened without following a link, and without opening a file for reading or writing: what is
    // judged below is this very entry, whatever its name holds by the time anyone asks again.
    FileDescriptor entry = OpenEntry(step.folderFd, name.c_str(), step.entryInfo);
    step.exists = entry.Get() >= 0;
    if (!step.exists && errno != ENOENT) return StoppedBy(errno, step.entry);
    if (judge) {
      if (std::string why = judge(step); !why.empty()) {
        PathWalkResult result = StoppedBy(0, step.entry);
        result.refusal = std::move(why);
        return result;
      }
    }
    if (!step.exists) {
      if (!step.last) return StoppedBy(ENOENT, step.entry);
      return ArrivedAt(std::move(levels.back().fd), step.entry, name.string(), nullptr);
    }
    if (S_ISDIR(step.entryInfo.st_mode)) {
      levels.push_back({std::move(entry), step.entry});
      continue;
    }
    if (!S_ISLNK(step.entryInfo.st_mode)) {
      if (!step.last) return StoppedBy(ENOTDIR, step.entry);
      return ArrivedAt(std::move(levels.back().fd), step.entry, name.string(), &step.entryInfo);
    }
    if (++links > kMaxLinks) return StoppedBy(ELOOP, step.entry);
    fs::path text;
    if (!ReadLinkText(entry.Get(), step.entryInfo, text)) return StoppedBy(errno, step.entry);
    names.Push(text);
    if (text.is_absolute()) levels.erase(levels.begin() + 1, levels.end());
  }
  return ArrivedInFolder(levels);
}

}  // namespace plat
