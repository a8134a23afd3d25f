#pragma once
// The process search path: the environment variable PATH, folders separated by ':'. It is where
// programs and our run-time-loaded libraries are looked for.
//
// Changing the environment is not safe while another thread reads it: change the search path at
// start-up, before other threads run.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The whole value of PATH; empty when it is not set.
std::string GetSearchPath();
// Whether folder is named from the root: a relative name (the empty one is the current folder) names
// wherever the process happens to stand, perhaps a folder another user can write.
bool IsAbsoluteFolder(std::string_view folder);
// Puts folder in front of PATH (PATH becomes just folder when it was empty). Refuses (false) a folder
// that is not absolute and one containing ':', which PATH cannot hold without making it two folders.
bool PrependSearchPath(std::string_view folder);
// The absolute folders of PATH in order, the only ones libraries and programs are looked for in: its
// empty and relative entries are skipped.
std::vector<std::filesystem::path> SearchPathFolders();

}  // namespace plat
