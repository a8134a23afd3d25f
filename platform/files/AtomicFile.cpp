#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/files/AccessList.h"
#include "platform/files/AccessNarrowing.h"
#include "platform/files/BoundedRead.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileTrust.h"
#include "platform/files/PathWalk.h"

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

// What the new file must carry once its content is complete.
struct FileLook {
  FilePermissions newFile;  // what the system gives a file made in the folder
  // Whatever stood under the name, or where the document's own file stood: the new file's permissions
  // go no further than these, of a file of group limitGroup (where it does not keep the old file's).
  bool limited = false;
  FilePermissions limit;
  gid_t limitGroup = 0;
  bool keeps = false;     // it keeps the bits, the group and the access list of the file it replaces
  bool giveBack = false;  // a privileged save gives the file back to the owner of the file it replaces
  uid_t owner = 0;
  gid_t group = 0;
  FilePermissions kept;  // of the file it replaces, when it keeps them
};

// Limits the new file, this user's own, to what a file of owner's and group with permissions allowed.
void LimitBy(FileLook& look, const FilePermissions& permissions, uid_t owner, gid_t group) {
  look.limited = true;
  look.limit = AsLimitForNewOwner(permissions, owner, ::geteuid());
  look.limitGroup = group;
}

// The access list of the file judged as replaced (an O_PATH descriptor), read through its name in
// /proc, which needs no permission to read the file. Where /proc is not mounted, the file is opened
// for reading by its name, without following a link or waiting, and read only if what was opened is
// the very file judged. A list that cannot be read is not known, which leaves the new file less open.
AccessListCopy ListOfReplaced(const FileDescriptor& replaced, const struct stat& judged, int folder,
                              const std::string& name) {
  AccessListCopy list = AccessListCopyOf(replaced.Get());
  if (list.errorNumber == 0 || DescriptorNamesWork()) return list;
  const FileDescriptor readable(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (readable.Get() < 0 || ::fstat(readable.Get(), &opened) != 0 || opened.st_dev != judged.st_dev ||
      opened.st_ino != judged.st_ino)
    return list;
  return AccessListCopyOf(readable.Get());
}

// Of what name holds in folder now, judged through a descriptor of its own that does not follow a
// link: a link put there since the walk is replaced like any other entry, never followed, and the
// file judged is the file whose look is taken, whatever the name holds by then.
// One rule for every file replaced: the new file is no more open, to anyone, than the old one was.
// A file of this user's own with one name keeps its bits, its group and its access list. Any other
// file gets a new file's permissions, cut to what the old one allowed: a file with more than one name
// (a name may be another user's, a hard link they made to a file they may write, and the bits this
// user gave the file say nothing of who should read what is saved under this name), and another
// user's file, whose bits and list were that user's choice: the file becomes this user's, and that
// user, its owner no longer, gets what a new file gives them, if their file let them. A privileged
// save gives another user's file back to its owner only in a folder of that owner's own (root
// editing a user's file in the user's folder), never in a shared folder, where the file may have
// been put under that name to be handed what root writes. Where the caller names its own file
// (ownFile), only that very file gives its look: anything else under the name, or nothing, is
// replaced as another user's file is, cut to what the caller's own file allowed.
FileLook LookOf(int folder, const std::string& name, mode_t newFileMode, const FileIdentity& ownFile) {
  FileLook look;
  look.newFile = NewFilePermissions(DefaultAccessListOfFolder(folder), newFileMode & 07777, CurrentUmask());
  const FileDescriptor replaced(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {}, folderInfo {};
  const bool judged = replaced.Get() >= 0 && ::fstat(replaced.Get(), &info) == 0;
  if (ownFile.known && !(judged && ownFile.IsTheFile(info.st_dev, info.st_ino))) {
    LimitBy(look, ownFile.permissions, ownFile.owner, ownFile.group);
    return look;
  }
  if (!judged || !S_ISREG(info.st_mode)) return look;
  const FilePermissions old{static_cast<mode_t>(info.st_mode & 07777), ListOfReplaced(replaced, info, folder, name)};
  LimitBy(look, old, info.st_uid, info.st_gid);
  if (info.st_nlink != 1) return look;
  const bool own = info.st_uid == ::geteuid();
  const bool ownersFolder = ::fstat(folder, &folderInfo) == 0 && folderInfo.st_uid == info.st_uid;
  const bool giveBack = !own && ::geteuid() == 0 && ownersFolder;
  if (!own && !giveBack) return look;
  look.keeps = true;
  look.giveBack = giveBack;
  look.owner = info.st_uid;
  look.group = info.st_gid;
  look.kept = old;
  return look;
}

// Gives the temporary file, still readable by its owner alone, its access list (or takes away the
// one it inherited from its folder) and answers the bits it is then to get, which the list has set
// already (its group bits show the mask). The list goes first: bits given to a file without its list
// would open it to its group meanwhile. A list the file cannot take leaves it to its owner alone.
mode_t TakeOnPermissions(int fd, const FilePermissions& permissions) {
  if (GiveAccessList(fd, permissions.list) != 0) return permissions.mode & ~(S_IRWXG | S_IRWXO);
  return permissions.mode;
}

// Gives the temporary file, still readable by its owner alone, the owner, group and access list the
// look says, and answers the bits it is then to get. What cannot be kept leaves the file less open,
// never more: a group this user may not give (not one of theirs) is not given, and the file is cut
// to what everyone may with the old one, for the members of that group now count as anyone else.
mode_t TakeOnLook(int fd, const FileLook& look) {
  if (look.keeps && !look.giveBack) {
    const bool groupKept = ::fchown(fd, static_cast<uid_t>(-1), look.group) == 0;
    return TakeOnPermissions(fd, groupKept ? look.kept : NoMoreOpenThan(look.kept, look.kept, false));
  }
  // A file system that keeps root from giving files away leaves the file root's, cut as any other
  // user's file is.
  if (look.giveBack && ::fchown(fd, look.owner, look.group) == 0) return TakeOnPermissions(fd, look.kept);
  if (!look.limited) return TakeOnPermissions(fd, look.newFile);
  // The group the system gave the new file (the folder's, in a folder that passes its group on).
  struct stat made {};
  const bool sameGroup = ::fstat(fd, &made) == 0 && made.st_gid == look.limitGroup;
  return TakeOnPermissions(fd, NoMoreOpenThan(look.newFile, look.limit, sameGroup));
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

// Walks to the file target leads to, as the system would, and judges what stands there: result says
// why a write must not go on (empty when it may).
PathWalkResult WalkToReplaceable(const fs::path& target, AtomicWriteResult& result) {
  // The temporary file is renamed over the file the target leads to, a step that never follows a
  // link: each link on the way is followed here, as the system would, where it may be followed.
  PathWalkResult walk = WalkPath(target, WhyLinkIsNotFollowed);
  if (!walk.refusal.empty()) {
    result.errorNumber = EACCES;
    result.failure = "will not write " + target.string() + " through " + walk.refusal;
  } else if (walk.errorNumber != 0) {
    result.errorNumber = walk.errorNumber;
    result.failure = "cannot write " + target.string() + ": " + ErrorText(walk.errorNumber);
  } else if (walk.exists && !S_ISREG(walk.reachedInfo.st_mode)) {
    // A save replaces a file. A pipe, a socket or a device under the name (or where this user's own
    // link leads) is left as it is: run as root, the rename would replace a device for the whole
    // machine.
    result.errorNumber = EEXIST;
    result.failure = "will not replace " + walk.reached.string() + ": it is " +
                     FileKindWords(walk.reachedInfo.st_mode) + ", not a file";
  }
  return walk;
}

// The folder named as the walk named it, without links: where a failure of the write says it could
// not create its temporary file.
fs::path FolderNameOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Whether the folder the walk opened would take the new file, asked of the system through that very
// folder, never by its name again, for the ids the write runs with (its access list, a read-only
// mount and an immutable folder counted as the write would meet them): result says why not, in the
// words the write fails with. In a sticky folder (such as /tmp) the system lets only the owner of an
// entry, or of the folder, replace it, so another user's file there is refused likewise; root may.
void JudgeFolderTakesTheFile(const PathWalkResult& walk, AtomicWriteResult& result) {
  if (::faccessat(walk.folder.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    result.errorNumber = errno;
    result.failure = "cannot create a file in " + FolderNameOf(walk.reached).string() + ": " + ErrorText(errno);
    return;
  }
  struct stat folderInfo {};
  const uid_t user = ::geteuid();
  if (!walk.exists || user == 0 || ::fstat(walk.folder.Get(), &folderInfo) != 0) return;
  if ((folderInfo.st_mode & S_ISVTX) != 0 && walk.reachedInfo.st_uid != user && folderInfo.st_uid != user) {
    result.errorNumber = EPERM;
    result.failure = "cannot replace " + walk.reached.string() + ": " + ErrorText(EPERM);
  }
}

}  // namespace

AtomicWriteResult JudgeWriteTarget(const fs::path& target) {
  AtomicWriteResult result;
  const PathWalkResult walk = WalkToReplaceable(target, result);
  if (result.Succeeded()) JudgeFolderTakesTheFile(walk, result);
  return result;
}

AtomicWriteResult WriteFileAtomically(const fs::path& target, std::string_view bytes, const AtomicWriteOptions& options,
                                      const FileIdentity& ownFile) {
  // A write that wrote nothing and set no errno still failed.
  return WriteFileAtomicallyWith(
      target, [bytes](int fd) { return WriteAll(fd, bytes) ? 0 : errno != 0 ? errno : EIO; }, options, ownFile);
}

AtomicWriteResult WriteFileAtomicallyWith(const fs::path& target, const ContentWriter& writeContent,
                                          const AtomicWriteOptions& options, const FileIdentity& ownFile) {
  AtomicWriteResult result;
  // Every step after the walk is taken in the folder the walk opened and judged, never by a name
  // looked up again, so a folder on the way renamed or swapped for a link meanwhile changes nothing:
  // the file lands in that folder or nowhere.
  const PathWalkResult walk = WalkToReplaceable(target, result);
  if (!result.Succeeded()) return result;
  const fs::path& file = walk.reached;
  const fs::path folderName = FolderNameOf(file);
  const int folder = walk.folder.Get();
  const FileLook look = LookOf(folder, walk.name, options.newFileMode, ownFile);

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
  // does it get its owner, group, access list and bits, in that order (a change of owner clears the
  // set-id bits, and a list given after the bits would leave the file open to its group meanwhile).
  if (const int errorNumber = writeContent(fd.Get())) return failWith(errorNumber, "cannot write ", file);
  if (::fchmod(fd.Get(), TakeOnLook(fd.Get(), look)) != 0) return fail("cannot set the permissions of ", file);
  if (::fsync(fd.Get()) != 0) return fail("cannot write ", file);
  const FileIdentity written = IdentityOfOpenFile(fd.Get());
  if (::close(fd.Release()) != 0) return fail("cannot write ", file);
  // The hook gets the temporary file by the name of the folder as it was walked.
  if (options.beforeReplace) {
    if (const int errorNumber = options.beforeReplace(folderName / temporary))
      return failWith(errorNumber, "cannot replace ", file);
  }
  if (::renameat(folder, temporary.c_str(), folder, walk.name.c_str()) != 0) return fail("cannot replace ", file);
  SyncFolder(folder);
  result.written = written;
  return result;
}

}  // namespace plat
