#include "platform/system/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/system/FileDescriptor.h"

namespace plat {
namespace {

constexpr int kMaxLinks = 40;  // as many as the system itself follows

std::string ErrorText(int errorNumber) { return std::error_code(errorNumber, std::generic_category()).message(); }

// The process's umask, read without changing it (changing it, even briefly, races other threads).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

// The permission bits (and owner) the new file must carry: those of the file it replaces, or those
// of any newly created file.
struct FileLook {
  mode_t mode;
  bool replacing = false;
  uid_t owner = 0;
  gid_t group = 0;
};

FileLook LookOf(const std::filesystem::path& file, mode_t newFileMode) {
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    return {static_cast<mode_t>(info.st_mode & 07777), true, info.st_uid, info.st_gid};
  return {static_cast<mode_t>(newFileMode & 07777 & ~CurrentUmask())};
}

// Why a link in folder must not be followed by this user: the kernel's rule for links in shared
// folders (a link in a sticky folder every user may write is followed only when this user or the
// folder's owner owns it), kept here since the temporary file is renamed over the link's target,
// a step that never follows the link itself. Empty when it may be followed.
std::string WhyLinkIsNotFollowed(const std::filesystem::path& link, const struct stat& linkInfo,
                                 const std::filesystem::path& folder) {
  if (linkInfo.st_uid == ::geteuid()) return {};
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) return "its folder " + folder.string() + " cannot be examined";
  const bool shared = (folderInfo.st_mode & S_ISVTX) && (folderInfo.st_mode & S_IWOTH);
  if (!shared || folderInfo.st_uid == linkInfo.st_uid) return {};
  return "the link " + link.string() + " belongs to another user (uid " + std::to_string(linkInfo.st_uid) +
         ") and stands in " + folder.string() + ", a folder every user may write";
}

// Where a write of path lands once every link on the way is followed as the system follows it, name
// by name; or why a link on the way, or one a link leads to, must not be followed.
struct FollowedPath {
  std::filesystem::path file;
  std::string refusal;
};

FollowedPath FollowLinks(const std::filesystem::path& target) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(target, error);
  if (error) return {target, {}};
  // A stack of the names still to walk, the next one last.
  const std::filesystem::path relative = whole.relative_path();
  std::vector<std::filesystem::path> names(relative.begin(), relative.end());
  std::reverse(names.begin(), names.end());
  std::filesystem::path folder = whole.root_path();
  int links = 0;
  while (!names.empty()) {
    const std::filesystem::path name = std::move(names.back());
    names.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      folder = folder.parent_path();
      continue;
    }
    const std::filesystem::path entry = folder / name;
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || links == kMaxLinks) {
      // Past a missing name nothing is followed any more; the write itself reports what is missing.
      folder = entry;
      continue;
    }
    if (std::string why = WhyLinkIsNotFollowed(entry, info, folder); !why.empty()) return {entry, std::move(why)};
    ++links;
    const std::filesystem::path text = std::filesystem::read_symlink(entry, error);
    if (error) return {entry, {}};
    const std::filesystem::path textNames = text.relative_path();
    for (auto part = textNames.end(); part != textNames.begin();) names.push_back(*--part);
    if (text.is_absolute()) folder = text.root_path();
  }
  return {folder, {}};
}

}  // namespace

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                      const AtomicWriteOptions& options) {
  AtomicWriteResult result;
  const FollowedPath followed = FollowLinks(target);
  if (!followed.refusal.empty()) {
    result.errorNumber = EACCES;
    result.failure = "will not write " + target.string() + " through another user's link: " + followed.refusal;
    return result;
  }
  const std::filesystem::path& file = followed.file;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const FileLook look = LookOf(file, options.newFileMode);

  std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  const bool created = fd.Get() >= 0;
  const auto failWith = [&](int errorNumber, const char* what, const std::filesystem::path& about) {
    if (created) ::unlink(temporary.c_str());
    result.errorNumber = errorNumber;
    result.failure = std::string(what) + about.string() + ": " + ErrorText(errorNumber);
    return result;
  };
  // Reads errno before anything else can change it.
  const auto fail = [&](const char* what, const std::filesystem::path& about) { return failWith(errno, what, about); };
  if (!created) return fail("cannot create a file in ", folder);
  // Only a privileged process may give the file back to its owner; for anyone else it is theirs already.
  // Before the mode: a change of owner clears the set-id bits.
  if (look.replacing && ::geteuid() == 0) (void)::fchown(fd.Get(), look.owner, look.group);
  if (::fchmod(fd.Get(), look.mode) != 0) return fail("cannot set the permissions of ", file);
  if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0) return fail("cannot write ", file);
  if (::close(fd.Release()) != 0) return fail("cannot write ", file);
  if (options.beforeReplace) {
    if (const int errorNumber = options.beforeReplace(temporary)) return failWith(errorNumber, "cannot replace ", file);
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail("cannot replace ", file);
  FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.Get() >= 0) ::fsync(folderFd.Get());  // makes the rename last; a failure here loses nothing
  return result;
}

}  // namespace plat
