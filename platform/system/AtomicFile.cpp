#include "platform/system/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/system/BoundedRead.h"
#include "platform/system/FileDescriptor.h"
#include "platform/system/FileTrust.h"
#include "platform/system/PathWalk.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Names tried for the temporary file before the write gives up (each taken one is another's file).
constexpr int kTemporaryNameTries = 100;

std::string ErrorText(int errorNumber) { return std::error_code(errorNumber, std::generic_category()).message(); }

// The process's umask, read without changing it (changing it, even briefly, races other threads).
// Where it cannot be read (no /proc is mounted), the new file is taken to be private to its owner
// rather than opened to others by a guess.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 077;
}

// The permission bits (and owner) the new file must carry once its content is complete.
struct FileLook {
  mode_t mode;
  mode_t newFileMode;  // the bits of any new file
  bool giveBack = false;  // a privileged save gives the file back to the owner of the file it replaces
  uid_t owner = 0;
  gid_t group = 0;
};

// Of what name holds in folder now, a link not followed: a link put there since the walk is replaced
// like any other entry, never followed. A file of this user's own keeps its bits. Another user's file
// is replaced by one of this user's own with the bits of any new file: its bits were that user's
// choice, and a file others may read would hand them the document. A privileged save gives it back to
// its owner only in a folder of that owner's own (root editing a user's file in the user's folder),
// never in a shared folder, where the file may have been put under that name to be handed what root
// writes.
FileLook LookOf(int folder, const std::string& name, mode_t newFileMode) {
  const mode_t newBits = newFileMode & 07777 & ~CurrentUmask();
  const FileLook newFile{newBits, newBits};
  struct stat info {}, folderInfo {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return newFile;
  const mode_t bits = info.st_mode & 07777;
  if (info.st_uid == ::geteuid()) return {bits, newBits};
  const bool ownersFolder = ::fstat(folder, &folderInfo) == 0 && folderInfo.st_uid == info.st_uid;
  if (::geteuid() == 0 && ownersFolder) return {bits, newBits, true, info.st_uid, info.st_gid};
  return newFile;
}

// ".name." and six random letters or digits, as mkstemp would choose them.
std::string TemporaryNameFor(const std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(::rand());
  }
  std::string temporary = "." + name + ".";
  for (const unsigned char byte : random) temporary += kLetters[byte % (sizeof kLetters - 1)];
  return temporary;
}

// A new file in folder under a name no entry had, never through a link; its name goes to temporary.
FileDescriptor CreateTemporaryIn(int folder, const std::string& name, std::string& temporary) {
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    temporary = TemporaryNameFor(name);
    FileDescriptor fd(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() >= 0 || errno != EEXIST) return fd;
  }
  return FileDescriptor(-1);  // errno is still EEXIST
}

// Makes the rename last; a failure here loses nothing. An O_PATH descriptor cannot be synced, so the
// folder is opened for reading through it ("." in it is itself, whatever its name is by now).
void SyncFolder(int folder) {
  const FileDescriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.Get() >= 0) ::fsync(readable.Get());
}

}  // namespace

AtomicWriteResult WriteFileAtomically(const fs::path& target, std::string_view bytes, const AtomicWriteOptions& options) {
  AtomicWriteResult result;
  // The temporary file is renamed over the file the target leads to, a step that never follows a
  // link: each link on the way is followed here, as the system would, where it may be followed.
  // Every step after the walk is taken in the folder the walk opened and judged, never by a name
  // looked up again, so a folder on the way renamed or swapped for a link meanwhile changes nothing:
  // the file lands in that folder or nowhere.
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
  const fs::path& file = walk.reached;
  // A save replaces a file. A pipe, a socket or a device under the name (or where this user's own
  // link leads) is left as it is: run as root, the rename would replace a device for the whole machine.
  if (walk.exists && !S_ISREG(walk.reachedInfo.st_mode)) {
    result.errorNumber = EEXIST;
    result.failure = "will not replace " + file.string() + ": it is " + FileKindWords(walk.reachedInfo.st_mode) +
                     ", not a file";
    return result;
  }
  const fs::path folderName = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int folder = walk.folder.Get();
  const FileLook look = LookOf(folder, walk.name, options.newFileMode);

  std::string temporary;
  FileDescriptor fd = CreateTemporaryIn(folder, walk.name, temporary);
  const bool created = fd.Get() >= 0;
  const auto failWith = [&](int errorNumber, const char* what, const fs::path& about) {
    if (created) ::unlinkat(folder, temporary.c_str(), 0);
    result.errorNumber = errorNumber;
    result.failure = std::string(what) + about.string() + ": " + ErrorText(errorNumber);
    return result;
  };
  // Reads errno before anything else can change it.
  const auto fail = [&](const char* what, const fs::path& about) { return failWith(errno, what, about); };
  if (!created) return fail("cannot create a file in ", folderName);
  // The temporary file stays readable by its owner alone (it was made 0600) until the content is
  // complete: whoever opens a file keeps what they opened, whatever its mode says later. Only then
  // does it get its owner and bits, the owner first (a change of owner clears the set-id bits).
  if (!WriteAll(fd.Get(), bytes)) return fail("cannot write ", file);
  // A file system that keeps root from giving files away leaves the file root's, with the bits of a new
  // file rather than the other owner's.
  const bool givenBack = look.giveBack && ::fchown(fd.Get(), look.owner, look.group) == 0;
  const mode_t mode = look.giveBack && !givenBack ? look.newFileMode : look.mode;
  if (::fchmod(fd.Get(), mode) != 0) return fail("cannot set the permissions of ", file);
  if (::fsync(fd.Get()) != 0) return fail("cannot write ", file);
  if (::close(fd.Release()) != 0) return fail("cannot write ", file);
  // The hook gets the temporary file by the name of the folder as it was walked.
  if (options.beforeReplace) {
    if (const int errorNumber = options.beforeReplace(folderName / temporary))
      return failWith(errorNumber, "cannot replace ", file);
  }
  if (::renameat(folder, temporary.c_str(), folder, walk.name.c_str()) != 0) return fail("cannot replace ", file);
  SyncFolder(folder);
  return result;
}

}  // namespace plat
