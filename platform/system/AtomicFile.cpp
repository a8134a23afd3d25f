#include "platform/system/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/system/FileDescriptor.h"
#include "platform/system/FileTrust.h"
#include "platform/system/PathWalk.h"

namespace plat {
namespace {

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

}  // namespace

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                      const AtomicWriteOptions& options) {
  AtomicWriteResult result;
  // The temporary file is renamed over the file the target leads to, a step that never follows a
  // link: each link on the way is followed here, as the system would, where it may be followed.
  const PathWalkResult walk = WalkPath(target, WhyLinkIsNotFollowed);
  if (!walk.refusal.empty()) {
    result.errorNumber = EACCES;
    result.failure = "will not write " + target.string() + " through " + walk.refusal;
    return result;
  }
  if (walk.errorNumber != 0) {
    result.errorNumber = walk.errorNumber;
    result.failure = "cannot write " + target.string() + ": " + ErrorText(walk.errorNumber);
    return result;
  }
  const std::filesystem::path& file = walk.reached;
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
