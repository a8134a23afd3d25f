#pragma once
// Whether a path kept for use long after now (a program's path written into files from which the
// desktop starts it later) stays this user's. FileTrust.h answers for now: a sticky folder on the way
// keeps an entry of this user's while the entry is there; but the entry may be gone later (a copy in a
// folder of /tmp deleted), and then another user may make a folder of that name below the sticky one
// and put anything at the path.

#include <filesystem>
#include <string>

namespace plat {

// Empty when no user but this one and root can make or change anything at path, now or later: every
// folder from the root down, in the path as given and in the path its links lead to, is owned by one
// of them and writable by no other user, whatever its sticky bit; a part of the path that is not there
// yet is judged by the folder it would be made in. Otherwise a sentence saying why not.
std::string WhyAnotherUserCouldTakeLater(const std::filesystem::path& path);

}  // namespace plat
