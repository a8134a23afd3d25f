#pragma once
// The program's own auditing library: the system loader tells it each path it is about to open, and
// it passes by any path another user could change.

#include <filesystem>
#include <optional>

namespace plat {

// The path of the program's own auditing library as the loader loaded it in this process, when it
// is active; nothing when it is not.
std::optional<std::filesystem::path> ActiveLoaderAudit();

}  // namespace plat
