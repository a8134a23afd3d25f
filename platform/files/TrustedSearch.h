#pragma once
// Finding the code this process runs or loads. A program or library is taken only from a file that
// no other user can change (see FileTrust.h): named from the root, or found by its bare name in the
// absolute folders of the search path. A file refused on the way is logged on standard error with
// the reason (once per file and reason), since the caller may only learn that nothing was found.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileTrust.h"

namespace plat {

enum class CodeKind { program, library };

// Empty when file may be run or loaded; otherwise why not, which is also logged.
std::string RefuseIfAnotherUserCouldChange(const std::filesystem::path& file);
// The file opened and judged by what was opened (OpenIfNoOtherUserCouldChange), so that code run or
// loaded through the descriptor is what was judged, whatever the name leads to by then; a refusal is
// logged as above.
TrustedFile OpenCodeIfNoOtherUserCouldChange(const std::filesystem::path& file);

// The file of the bare name (no '/') in the first absolute folder of PATH that holds one of the
// kind (an executable file, a readable file) which no other user can change; a file another user
// could change is skipped and logged. Empty, with why saying why, when there is none.
std::filesystem::path FindInSearchPath(std::string_view name, CodeKind kind, std::string& why);
// The same in the folders given, which the variable named by listName holds; refused tells whether a
// file of the name was found there and refused.
std::filesystem::path FindInFolders(const std::vector<std::filesystem::path>& folders, std::string_view name,
                                    CodeKind kind, std::string_view listName, std::string& why, bool& refused);

// Says line on standard error after the program's name, unless it was said before in this process.
void SayOnce(const std::string& line);

// The environment for a program this process starts: ours, with PATH holding only its absolute
// folders that no other user can change, so that a program that looks up others in turn (the
// desktop's opener is a script that looks for browsers) cannot be led to another user's.
std::vector<std::string> EnvironmentForStartedPrograms();
// That PATH's value.
std::string TrustedSearchPath();

}  // namespace plat
