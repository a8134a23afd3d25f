#include "platform/files/FileTrust.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/files/AccessList.h"
#include "platform/files/FileDescriptor.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

bool OwnerIsTrusted(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::string ThisUsersName() {
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->pw_name;
}

// Whether a user other than this one belongs to group: by the group's member list, or by having it
// as the primary group. Root's own groups count as trusted, like root itself.
bool GroupHasAnotherMember(gid_t group) {
  if (group == 0) return false;
  const std::string me = ThisUsersName();
  std::vector<char> buffer(65536);
  struct group entry{}, *found = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return true;
  for (char** member = found->gr_mem; member && *member; ++member)
    if (me != *member) return true;
  // The password database is read as a whole with getpwent, which keeps its place in shared state.
  static std::mutex passwdScan;
  const std::lock_guard<std::mutex> lock(passwdScan);
  bool another = false;
  ::setpwent();
  while (const passwd* user = ::getpwent()) {
    if (user->pw_gid == group && !OwnerIsTrusted(user->pw_uid)) {
      another = true;
      break;
    }
  }
  ::endpwent();
  return another;
}

std::string Describe(const fs::path& path, const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return "the link " + path.string();
  return (S_ISDIR(info.st_mode) ? "the folder " : "the file ") + path.string();
}

std::string BelongsToAnother(const struct stat& info) {
  return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
}
std::string BelongsToAnother(const fs::path& path, const struct stat& info) {
  return Describe(path, info) + " " + BelongsToAnother(info);
}

// What the user named and whether that name itself is a link: a path that led elsewhere is named with
// where it led ("the link /home/ann/u/report leads to the file /srv/bob/report, which"), so a refusal
// names both what the user named and the file that fails.
struct NamedPath {
  fs::path named;
  bool isLink = false;  // the name itself, not only a folder on its way
};

// path without ".", ".." or a closing slash, as a walk names what it reaches when no link is on its way.
fs::path Plain(const fs::path& path) {
  const fs::path normal = path.lexically_normal();
  return normal.has_filename() || !normal.has_relative_path() ? normal : normal.parent_path();
}

// Walks path as WalkPath does, noting whether the name itself is a link: the walk sees it before it
// follows it, named as path is when no link stands on its way (the folders are named without links).
PathWalkResult WalkNotingLink(NamedPath& path, const PathStepJudge& judge) {
  const fs::path normal = Plain(path.named);
  return WalkPath(path.named, [&](const PathStep& step) {
    if (step.exists && S_ISLNK(step.entryInfo.st_mode) && step.entry == normal) path.isLink = true;
    return judge ? judge(step) : std::string();
  });
}

// The words that name what a walk of path reached: that alone when path names it without links, else
// both.
std::string Subject(const NamedPath& path, const fs::path& reached, const struct stat& info) {
  if (reached == Plain(path.named)) return Describe(reached, info);
  return (path.isLink ? "the link " : "") + path.named.string() + " leads to " + Describe(reached, info) + ", which";
}

// Why another user could change a file or folder, and of what kind the reason is: only a reason of
// mode bits or access-list entries is mended by changing them.
enum class Cause { none, owner, writers, unreadableList };
struct Judgement {
  std::string why;
  Cause cause = Cause::none;
};

std::string UnreadableListWords(const AccessListWriters& list) {
  if (list.needsProc)
    return "the folder may not be read, and /proc, through which it is read otherwise, is not mounted";
  return std::strerror(list.errorNumber);
}

// Why another user could write what info describes (list being its access list), in words that follow
// the name of what it is ("belongs to another user (uid 1002)"); empty when none can.
Judgement JudgeWritersOf(const struct stat& info, const AccessListWriters& list) {
  if (!OwnerIsTrusted(info.st_uid)) return {BelongsToAnother(info), Cause::owner};
  if (info.st_mode & S_IWOTH) return {"is writable by every user", Cause::writers};
  if (list.errorNumber != 0)
    return {"has an access list that cannot be read: " + UnreadableListWords(list), Cause::unreadableList};
  const bool owningGroupWrites = list.hasList ? list.owningGroupWrites : (info.st_mode & S_IWGRP) != 0;
  if (owningGroupWrites && GroupHasAnotherMember(info.st_gid))
    return {"is writable by group " + std::to_string(info.st_gid) + ", which has another member", Cause::writers};
  for (const uid_t user : list.users)
    if (!OwnerIsTrusted(user))
      return {"lets user " + std::to_string(user) + " write it through its access list", Cause::writers};
  for (const gid_t group : list.groups)
    if (GroupHasAnotherMember(group))
      return {"lets group " + std::to_string(group) + ", which has another member, write it through its access list",
              Cause::writers};
  return {};
}
// The same with its name in front: subject names it ("the file /x/y").
Judgement Named(const std::string& subject, Judgement judged) {
  if (!judged.why.empty()) judged.why = subject + " " + judged.why;
  return judged;
}
Judgement JudgeWriters(const fs::path& path, const struct stat& info, const AccessListWriters& list) {
  return Named(Describe(path, info), JudgeWritersOf(info, list));
}

// Why another user could write the folder step stands in, judged by the folder the walk opened (its
// access list read through that descriptor, not by the folder's name again).
Judgement JudgeStepFolder(const PathStep& step) {
  return JudgeWriters(step.folder, step.folderInfo, AccessListWritersOfFolder(step.folderFd));
}
std::string WhyStepFolderIsWritableByAnother(const PathStep& step) { return JudgeStepFolder(step).why; }

// Why another user could change what the walk reaches through the folder step stands in. A sticky
// folder lets nobody but its owner and root replace an entry of another owner, so it may lie on the
// way: then what fails, if anything, is the entry, when it belongs to another user. It cannot stop
// another user from adding a file where we would look for one, so it may not hold what is reached.
Judgement JudgeStep(const PathStep& step) {
  Judgement folder = JudgeStepFolder(step);
  if (folder.why.empty()) return folder;
  const bool stickyOnTheWay =
      !step.last && step.exists && OwnerIsTrusted(step.folderInfo.st_uid) && (step.folderInfo.st_mode & S_ISVTX);
  if (!stickyOnTheWay) return folder;
  if (OwnerIsTrusted(step.entryInfo.st_uid)) return {};
  return {BelongsToAnother(step.entry, step.entryInfo), Cause::owner};
}
std::string WhyStepLetsAnotherChange(const PathStep& step) { return JudgeStep(step).why; }

std::string CannotBeExamined(const fs::path& path, int errorNumber) {
  return path.string() + " cannot be examined: " + std::strerror(errorNumber);
}

}  // namespace

std::string WhyAnotherUserCouldChange(const fs::path& path) {
  if (!path.is_absolute()) return path.string() + " is not named from the root";
  NamedPath named{path};
  const PathWalkResult walk = WalkNotingLink(named, WhyStepLetsAnotherChange);
  if (!walk.refusal.empty()) return walk.refusal;
  if (walk.errorNumber != 0) return CannotBeExamined(walk.stoppedAt, walk.errorNumber);
  if (!walk.exists) return CannotBeExamined(walk.reached, ENOENT);
  return Named(Subject(named, walk.reached, walk.reachedInfo),
               JudgeWritersOf(walk.reachedInfo, AccessListWritersOf(walk.reached)))
      .why;
}

std::string WhyAnotherUserCouldChangeOrMake(const fs::path& path) {
  if (!path.is_absolute()) return path.string() + " is not named from the root";
  // What is made goes into the nearest folder that is there, which the walk judged as the folder of
  // the name it missed (no sticky bit protects there); the folders on the way, as folders on the way.
  NamedPath named{path};
  const PathWalkResult walk = WalkNotingLink(named, WhyStepLetsAnotherChange);
  if (!walk.refusal.empty()) return walk.refusal;
  if (walk.errorNumber == ENOENT || (walk.errorNumber == 0 && !walk.exists)) return {};
  if (walk.errorNumber != 0) return CannotBeExamined(walk.stoppedAt, walk.errorNumber);
  return Named(Subject(named, walk.reached, walk.reachedInfo),
               JudgeWritersOf(walk.reachedInfo, AccessListWritersOf(walk.reached)))
      .why;
}

std::string WhyLinkIsNotFollowed(const PathStep& step) {
  if (!step.exists || !S_ISLNK(step.entryInfo.st_mode)) return {};
  if (!OwnerIsTrusted(step.entryInfo.st_uid))
    return "another user's link: the link " + step.entry.string() + " belongs to another user (uid " +
           std::to_string(step.entryInfo.st_uid) + ")";
  const std::string why = WhyStepFolderIsWritableByAnother(step);
  const bool stickyKeepsLink = (step.folderInfo.st_mode & S_ISVTX) && OwnerIsTrusted(step.folderInfo.st_uid);
  if (why.empty() || stickyKeepsLink) return {};
  return "a link another user could replace: " + why + ", and the link " + step.entry.string() + " stands in it";
}

namespace {

// A folder of the user's own is theirs to close, when what others may do in it is the reason; a
// shared sticky one (as /tmp) is meant to stay open, and another user's is not theirs to change.
void MendByClosing(const fs::path& folder, const struct stat& info, Cause cause, TrustedFile& result) {
  if (cause != Cause::writers || info.st_uid != ::geteuid() || (info.st_mode & S_ISVTX)) return;
  result.mend = TrustMend::closeFolder;
  result.folderToClose = folder;
}

// The words that name what was opened by path: with where path led, when it led elsewhere (a link of
// the user's own to another user's file). Words only: a walk that does not arrive at what was opened
// leaves them at the path's own name.
std::string OpenedSubject(const fs::path& path, const struct stat& opened) {
  NamedPath named{path};
  const PathWalkResult walk = WalkNotingLink(named, {});
  if (!walk.Arrived() || !walk.exists || walk.reachedInfo.st_dev != opened.st_dev ||
      walk.reachedInfo.st_ino != opened.st_ino)
    return Describe(path, opened);
  return Subject(named, walk.reached, opened);
}

// Why another user could change what fd has open, reached by path (what was opened: its owner, mode
// bits and access list; then the folders on the way, which must still lead to it); empty when none
// could. result gets what the user can do about it, when there is something.
std::string WhyOpenedCouldBeChanged(const fs::path& path, int fd, const struct stat& opened, TrustedFile& result) {
  if (Judgement judged = JudgeWritersOf(opened, AccessListWritersOf(fd)); !judged.why.empty()) {
    judged = Named(OpenedSubject(path, opened), std::move(judged));
    if (S_ISDIR(opened.st_mode)) MendByClosing(path, opened, judged.cause, result);
    // A new file of the user's own shuts out whoever could write this one or owns it.
    else if (judged.cause == Cause::owner || judged.cause == Cause::writers) result.mend = TrustMend::replaceFile;
    return judged.why;
  }
  const PathWalkResult walk = WalkPath(path, [&result](const PathStep& step) {
    const Judgement judged = JudgeStep(step);
    if (!judged.why.empty()) MendByClosing(step.folder, step.folderInfo, judged.cause, result);
    return judged.why;
  });
  if (!walk.refusal.empty()) return walk.refusal;
  if (walk.errorNumber != 0) return CannotBeExamined(walk.stoppedAt, walk.errorNumber);
  if (!walk.exists || walk.reachedInfo.st_dev != opened.st_dev || walk.reachedInfo.st_ino != opened.st_ino)
    return Describe(path, opened) + " was replaced while it was opened";
  return {};
}

// Opens path with flags and judges what was opened, which must be of the kind isKind accepts
// (kindName says what it must be otherwise).
TrustedFile OpenAndJudge(const fs::path& path, int flags, bool (*isKind)(mode_t), const char* kindName) {
  TrustedFile result;
  if (!path.is_absolute()) {
    result.refusal = path.string() + " is not named from the root";
    return result;
  }
  FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    result.missing = errno == ENOENT;
    if (!result.missing) result.refusal = path.string() + " cannot be opened: " + std::strerror(errno);
    return result;
  }
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0) {
    result.refusal = CannotBeExamined(path, errno);
    return result;
  }
  if (!isKind(opened.st_mode)) {
    result.refusal = path.string() + " is not " + kindName;
    return result;
  }
  result.refusal = WhyOpenedCouldBeChanged(path, fd.Get(), opened, result);
  if (result.refusal.empty()) result.fd = fd.Release();
  return result;
}

bool IsRegularFile(mode_t mode) { return S_ISREG(mode); }
bool IsFolder(mode_t mode) { return S_ISDIR(mode); }

}  // namespace

TrustedFile OpenIfNoOtherUserCouldChange(const fs::path& path) {
  // Not blocking: a pipe put there must not hold the reader before it is judged.
  TrustedFile result = OpenAndJudge(path, O_RDONLY | O_NONBLOCK, IsRegularFile, "a regular file");
  if (result.fd >= 0) ::fcntl(result.fd, F_SETFL, ::fcntl(result.fd, F_GETFL) & ~O_NONBLOCK);
  return result;
}

TrustedFile OpenFolderIfNoOtherUserCouldChange(const fs::path& path) {
  return OpenAndJudge(path, O_RDONLY | O_DIRECTORY, IsFolder, "a folder");
}

std::string MendWords(const TrustedFile& file) {
  switch (file.mend) {
    case TrustMend::replaceFile:
      return "replace it with a file of your own, since whoever could write it may still hold it open: copy it and "
             "move the copy over it, or move it away and make a new one";
    case TrustMend::closeFolder: return "close it with chmod go-w " + file.folderToClose.string();
    case TrustMend::none: break;
  }
  return {};
}

}  // namespace plat
