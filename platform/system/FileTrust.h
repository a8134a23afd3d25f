#pragma once
// Whether another user of the machine could change what a path holds. Code we load or start and
// settings we read must come from files only this user (or root) can change: a file another user
// owns or can write, or one in a folder another user can write, may hold anything by the time we
// read it.

#include <filesystem>
#include <string>

namespace plat {

// Empty when no user but this one and root can change what path names; otherwise a sentence saying
// why another can ("the folder /tmp/x is writable by every user"). A path that cannot be examined
// (it does not exist, a folder on the way cannot be read) is not trusted either. Every folder from
// the root down is looked at, in the path as given and in the path its links lead to:
// - a file or folder owned by another user than this one or root is not trusted;
// - one that every user may write, or a group with another member may write, is not trusted;
// - a folder's sticky bit keeps another user from replacing an entry this user or root owns, so
//   it protects the folders on the way, but not the file's own folder, where anyone may add a file
//   under a name we would look for.
std::string WhyAnotherUserCouldChange(const std::filesystem::path& path);

// The same for a path that may not be there yet, which is about to be made or written: judged by
// the path itself when it is there, else by the nearest folder on the way that is, since whoever
// can change that folder can make what we would make there first.
std::string WhyAnotherUserCouldChangeOrMake(const std::filesystem::path& path);

}  // namespace plat
