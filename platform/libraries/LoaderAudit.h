#pragma once
// The program's own auditing library: the system loader tells it each path it is about to open, and
// it passes by any path another user could change.

#include <filesystem>
#include <optional>
#include <string>

namespace plat {

// The path of the program's own auditing library as the loader loaded it in this process, when it
// is active; nothing when it is not.
std::optional<std::filesystem::path> ActiveLoaderAudit();

// Forgets the paths the auditing library passed by for this thread, before a load this thread asks for.
void ForgetPassedByPaths();
// The paths it passed by for this thread since, each with why ("/tmp/x/liba.so is not used: the folder
// /tmp/x is writable by every user"), "; " between them; empty when none (or it is not active).
std::string PassedByPaths();

}  // namespace plat
