#pragma once
// Who may do what with a file, as its permission bits and its POSIX access list say, and the two
// questions a save asks of it: what does the system give a new file made in a folder (the folder's
// default list where it has one, else the umask), and what is left of some permissions once they are
// made no more open, to anyone, than a file's were.

#include <sys/types.h>

#include "platform/files/AccessList.h"

namespace plat {

// A file's permissions: its bits, and its access list where it has one (list.present). A list that
// could not be read (list.errorNumber) is not known.
struct FilePermissions {
  mode_t mode = 0;  // the permission bits, with the set-id and sticky bits
  AccessListCopy list;
};

// What the system gives a file made with mode requested in a folder whose default list is
// folderDefault: that list, its owner's, mask's and others' entries cut to requested, the umask not
// applied; without a default list, requested less umask. A default list that could not be read
// leaves the file to its owner alone, rather than opened to others by a guess.
FilePermissions NewFilePermissions(const AccessListCopy& folderDefault, mode_t requested, mode_t umask);

// wanted, cut so that no one may do more with the file than with a file of permissions limit: its
// owner, every user the list names, the members of every group, and everyone else. sameGroup says
// whether the file has limit's owning group; where it has not, the members of limit's group may now
// count as anyone else, and that group's members as anyone else. An entry cut to nothing stays, so
// that a user it names does not fall back to what the group or everyone else may. Permissions not
// known (on either side) leave the file to its owner alone.
FilePermissions NoMoreOpenThan(const FilePermissions& wanted, const FilePermissions& limit, bool sameGroup);

// limit, the permissions of a file formerOwner owns, as a limit for a file newOwner is to own in its
// place. formerOwner, no longer the owner, may do no more than it could as the owner, now as a user
// the list names; newOwner is not limited as the owner (the owner may change its own file's
// permissions at will, and the former owner's bits say nothing of what the new one may do), nor counted
// among the users the list names. Only a limit for NoMoreOpenThan, which gives a user the limit names
// no entry of their own: no file is to get these permissions.
FilePermissions AsLimitForNewOwner(const FilePermissions& limit, uid_t formerOwner, uid_t newOwner);

}  // namespace plat
