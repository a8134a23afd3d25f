#include "platform/libraries/audit/VerdictCache.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/files/PathWalk.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Links beside a file leading to one beside them (libx.so -> libx.so.1 -> libx.so.1.2), followed
// before the whole way is walked instead.
constexpr int kLinksBeside = 8;

bool Settled(const struct timespec& changed, const struct timespec& now) {
  const time_t settledBy = changed.tv_sec + VerdictCache::kSettledSeconds;
  return settledBy < now.tv_sec || (settledBy == now.tv_sec && changed.tv_nsec < now.tv_nsec);
}

// The text of the link at name when it is a bare name, which leads to a file beside it; else empty.
std::string BareLinkText(const std::string& name) {
  char text[256];
  const ssize_t size = ::readlink(name.c_str(), text, sizeof text);
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof text) return {};
  const std::string bare(text, static_cast<std::size_t>(size));
  return bare.find('/') == std::string::npos && bare != "." && bare != ".." ? bare : std::string();
}

}  // namespace

struct timespec VerdictCache::SystemTime() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

VerdictCache::VerdictCache(std::size_t limit, Clock now) : limit_(limit), now_(now) {}

bool VerdictCache::Unchanged(const Seen& seen) {
  struct stat info {};
  return ::lstat(seen.name.c_str(), &info) == 0 && info.st_dev == seen.device && info.st_ino == seen.inode &&
         info.st_ctim.tv_sec == seen.changed.tv_sec && info.st_ctim.tv_nsec == seen.changed.tv_nsec;
}

bool VerdictCache::Unchanged(const Way& way) {
  return (!way.folder || Unchanged(*way.folder)) &&
         std::all_of(way.entries.begin(), way.entries.end(), [](const Seen& seen) { return Unchanged(seen); });
}

const std::string* VerdictCache::Holding(const std::string& path) {
  const auto kept = kept_.find(path);
  if (kept == kept_.end()) return nullptr;
  if (Unchanged(*kept->second.way)) return &kept->second.why;
  kept_.erase(kept);
  return nullptr;
}

// A path in a folder with a kept verdict: that folder's way, and the path's own entry with the files
// beside it that its links lead to. The folder's way is not looked at again here: the judge has just
// asked for the folder's verdict, and a way that no longer holds only has the path judged again.
bool VerdictCache::LookBesideFolder(const std::string& path, Way& way) const {
  // The folder as the path names it (what std::filesystem calls its parent path), for a path written
  // plainly, with a name after its last '/' and no "//" before it; any other is walked.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size() || path.find("//") != std::string::npos) return false;
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  const auto kept = kept_.find(folder);
  if (kept == kept_.end()) return false;
  way.folder = kept->second.way;
  std::string name = path;
  for (int links = 0; links <= kLinksBeside; ++links) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) return false;
    way.entries.push_back(Seen{name, info.st_dev, info.st_ino, info.st_ctim});
    if (!S_ISLNK(info.st_mode)) return true;
    const std::string text = BareLinkText(name);
    if (text.empty()) return false;
    name = path.substr(0, slash + 1) + text;
  }
  return false;
}

// Every folder and link the system passes on the way as it resolves the path, and what it arrives at.
bool VerdictCache::LookAlongWalk(const std::string& path, Way& way) {
  const auto see = [&way](const fs::path& name, const struct stat& info) {
    const auto same = [&name](const Seen& seen) { return seen.name == name.native(); };
    if (std::none_of(way.entries.begin(), way.entries.end(), same))
      way.entries.push_back(Seen{name.string(), info.st_dev, info.st_ino, info.st_ctim});
  };
  const PathWalkResult walked = WalkPath(path, [&see](const PathStep& step) {
    see(step.folder, step.folderInfo);
    if (step.exists) see(step.entry, step.entryInfo);
    return std::string();
  });
  return walked.Arrived() && walked.exists;
}

std::shared_ptr<const VerdictCache::Way> VerdictCache::LookAtWay(const std::string& path,
                                                                  const struct timespec& judged) const {
  auto way = std::make_shared<Way>();
  if (!LookBesideFolder(path, *way)) {
    *way = Way{};
    if (!LookAlongWalk(path, *way)) return nullptr;
  }
  const bool settled = std::all_of(way->entries.begin(), way->entries.end(),
                                   [&judged](const Seen& seen) { return Settled(seen.changed, judged); });
  return settled ? way : nullptr;
}

void VerdictCache::Keep(const std::string& path, std::shared_ptr<const Way> way, std::string why) {
  if (kept_.size() >= limit_ && !kept_.count(path)) kept_.clear();  // a search through ever new folders starts afresh
  kept_[path] = Verdict{std::move(way), std::move(why)};
}

}  // namespace plat
