#pragma once
// Whether another user of the machine could change what a path holds. Code we load or start and
// settings we read must come from files only this user (or root) can change: a file another user
// owns or can write, or one in a folder another user can write, may hold anything by the time we
// read it.

#include <filesystem>
#include <string>

#include "platform/files/PathWalk.h"

namespace plat {

// Empty when no user but this one and root can change what path names; otherwise a sentence saying
// why another can ("the folder /tmp/x is writable by every user"). A path that cannot be examined
// (it does not exist, a folder on the way cannot be read, its links loop) is not trusted either.
// The path is walked as the system resolves it (platform/files/PathWalk.h), and every folder it
// passes, those its links stand in included, is looked at:
// - a file or folder owned by another user than this one or root is not trusted;
// - one that every user may write, or a group with another member may write, is not trusted;
// - nor one whose access list lets a named user other than this one and root, or a named group with
//   another member, write (as far as the list's mask allows);
// - a folder's sticky bit keeps another user from replacing an entry this user or root owns, so
//   it protects the folders on the way, but not the file's own folder, where anyone may add a file
//   under a name we would look for; on the way, what fails is then an entry of another user in it,
//   and that entry is named, not the sticky folder.
// Each reason names the file, folder or link that fails; a path that leads elsewhere through links is
// named with where it leads ("the link /home/ann/report leads to the file /srv/bob/report, which
// belongs to another user (uid 1002)"). The access lists of the folders on the way are read through
// the folders themselves, so no /proc is needed but for a folder this user may pass through and not
// read; without /proc its reason says so.
std::string WhyAnotherUserCouldChange(const std::filesystem::path& path);

// The same for a path that may not be there yet, which is about to be made or written: judged by
// the path itself when it is there, else by the nearest folder on the way that is, since whoever
// can change that folder can make what we would make there first.
std::string WhyAnotherUserCouldChangeOrMake(const std::filesystem::path& path);

// Why a write must not follow the link a walk has come to at step: a link another user owns leads
// where that user chose, and one in a folder another user may write (unless a sticky bit of a folder
// this user or root owns keeps others from replacing it) may be another user's by the time it is
// followed. Empty when step is no link or the link may be followed; else words that follow "through"
// ("another user's link: the link /tmp/x belongs to another user (uid 65534)").
std::string WhyLinkIsNotFollowed(const PathStep& step);

// A file opened for reading and judged after it was opened, so that nothing made or swapped in
// between a check and the opening is read: what was opened (its owner, mode bits and access list)
// and the path it was reached by, which must still lead to it, pass WhyAnotherUserCouldChange.
// What the user can do about a refusal, when it is theirs to mend.
enum class TrustMend {
  none,
  // A file others could write: whoever opened it meanwhile keeps what they opened whatever its mode
  // says later, so only a new file of the user's own shuts them out.
  replaceFile,
  // A folder of the user's own that others may write (not a shared sticky one, as /tmp): chmod go-w.
  closeFolder,
};
struct TrustedFile {
  int fd = -1;          // open for reading when trusted; the caller closes it
  bool missing = false;  // nothing is there: not an error, fd is -1 and refusal empty
  std::string refusal;   // why it is not read (another user could change it, it cannot be opened)
  TrustMend mend = TrustMend::none;
  std::filesystem::path folderToClose;  // for closeFolder
};
// The mend in words that may follow the refusal ("replace it with a file of your own ..."); empty for
// none.
std::string MendWords(const TrustedFile& file);
TrustedFile OpenIfNoOtherUserCouldChange(const std::filesystem::path& path);

// The same for a folder, opened for reading (a working folder for a program to start in, say).
TrustedFile OpenFolderIfNoOtherUserCouldChange(const std::filesystem::path& path);

}  // namespace plat
