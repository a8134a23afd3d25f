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
// Puts folder in front of PATH (PATH becomes just folder when it was empty). Refuses (false) an empty
// folder and one containing ':', which PATH cannot hold without making it two folders.
bool PrependSearchPath(std::string_view folder);
// The folders of PATH in order; an empty entry means the current folder.
std::vector<std::filesystem::path> SearchPathFolders();

}  // namespace plat
