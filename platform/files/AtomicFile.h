#pragma once
// Replacing a file's whole content so that a reader, a crash or a failure never leaves half a file:
// the bytes go to a temporary file beside the target, are flushed to the disk, and the temporary
// file is renamed over the target; then the folder is synced so that the rename itself lasts.
//
// - A target that is a symbolic link is followed (also through several links): the file it points
//   to is replaced, beside that file, and the link stays a link. The path is walked as the system
//   resolves it (platform/files/PathWalk.h), ".." taken from where a link led. A link is followed
//   only where no other user could have chosen where it leads (platform/files/FileTrust.h,
//   WhyLinkIsNotFollowed): another user's link, or one in a folder another user may write that no
//   sticky bit protects, refuses the write, the link and its target left as they were; so does a
//   loop of links, with the system's ELOOP.
// - Every step after the walk (reading the old file's mode, making the temporary file, the rename,
//   removing the temporary file on failure, the sync) is taken in the folder the walk opened and
//   judged, through its descriptor: a folder on the way that another user renames or swaps for a link
//   after the walk changes nothing, and the file lands in the folder that was judged or nowhere.
// - A new file gets what the system gives a file made in its folder with the options' mode (by
//   default 0666): the folder's default access list where it has one, the umask not applied, as the
//   system does; else that mode less the process's umask. A save never makes the file more open, to
//   anyone, than the file it replaces was. A file of this user's own with one name keeps its
//   permission bits, its group and its access list; what cannot be kept leaves it less open, never
//   more: a group that is not one of this user's is not given, and the file is cut to what the old
//   group's members had, for they now count as everyone else; where the list cannot be read or the
//   new file cannot take it, the file keeps its owner's bits alone. Any other file under the name gets
//   a new file's permissions cut, class by class, to what the old file allowed (where the group the
//   new file gets is not the old one's, that group's members count as everyone else): a file with more
//   than one name (a hard link another user may have made, in a folder of theirs, to a file they may
//   write), and another user's file, which becomes this user's, never with that user's bits or list,
//   which could let them read the document: they get, as a user like any other, what a new file gives
//   them and their file allowed its owner. Run as root, the file is given back to its former owner
//   (with its bits, group and list) only where that owner also owns the folder it stands in, never in
//   a shared one. The old file is judged through a descriptor opened on it without following a link,
//   and its list is read through that descriptor (where /proc is not mounted, through the file opened
//   for reading, once it is known to be the very file judged).
// - A caller that keeps its own file (a document, the file it was opened from or last saved to) names
//   it by its identity: only that very file (the same device and inode) under the name gives its look.
//   Anything else there, or nothing, is replaced as another user's file is, and the new file is cut to
//   what the caller's own file allowed when it was recorded.
// - The temporary file is readable by its owner alone until the whole content is written; only then
//   does it get its owner, group, access list and bits (the list before the bits, which would open it
//   to its group meanwhile), before it replaces the target.
// - What stands under the name, or where a followed link leads, that is no file (a pipe, a socket, a
//   device, a folder) is never replaced: the write is refused and it stays as it was.
// - On any failure the temporary file is removed and the target stays exactly as it was.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/FileIdentity.h"

namespace plat {

struct AtomicWriteResult {
  int errorNumber = 0;  // errno of the step that failed; 0 on success
  std::string failure;  // what failed, naming the file and the reason; empty on success
  FileIdentity written;  // the file written, as it was given its place (on success)

  bool Succeeded() const { return failure.empty(); }
};

// Called once the temporary file is written and flushed, just before it replaces the target; an
// answer other than 0 is taken as that errno and the write fails there (tests inject faults so). The
// temporary file is named from the folder as the walk named it, without links.
using BeforeReplaceHook = std::function<int(const std::filesystem::path& temporary)>;

struct AtomicWriteOptions {
  mode_t newFileMode = 0666;       // a file that holds private settings passes 0600
  BeforeReplaceHook beforeReplace;  // none by default
};

// ownFile: the file a document was opened from or last saved to, whose look alone the save may keep;
// none (not known) for a caller that keeps no such file, whose save keeps the look of a file of its
// own with one name that stands under the name.
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                      const AtomicWriteOptions& options = {}, const FileIdentity& ownFile = {});

// Writes the whole content into the temporary file, handed open for writing at its start while it is
// still this user's alone; answers 0, or the errno the content could not be written whole with.
using ContentWriter = std::function<int(int fd)>;

// The same, with the content written by writeContent rather than handed whole: content too large to
// hold in memory (a printout) goes straight to the disk where the file will stand, never through a
// folder of less room. An answer other than 0 fails the write there, as bytes that cannot be written do.
AtomicWriteResult WriteFileAtomicallyWith(const std::filesystem::path& target, const ContentWriter& writeContent,
                                          const AtomicWriteOptions& options = {}, const FileIdentity& ownFile = {});

// What WriteFileAtomically would answer for target before it writes anything (the walk through the
// links it may follow, and what stands where they lead: another user's link, a FIFO, a device, a
// socket or a folder refused; a folder this user may not write, and another user's file in a sticky
// folder of a third, which the system would not let the write replace; in the same words), without
// opening or making anything there. For a name that must be refused at once, before anything else
// opens it; the write judges it again.
AtomicWriteResult JudgeWriteTarget(const std::filesystem::path& target);

}  // namespace plat
