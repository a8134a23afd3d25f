#pragma once
// Starting another program, as the shell's "open" of a program file does: the program runs on its
// own (its own session, standard streams on /dev/null, no zombie left behind when it ends) and the
// caller learns at once whether it could be started; a caller that needs the program's work done
// first waits for it instead, started and judged the same way. Arguments go to the program as they are; no
// shell ever sees them. Programs come only from files no other user can change (TrustedSearch.h),
// and get a PATH of only such folders; what they bring before their loader's auditing library acts is
// judged before they start, and they get the loader's variables once each (ProgramStartCheck.h).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plat {

// Results below 33 are failures, numbered as the shell numbers them; anything above 32 is success.
inline constexpr std::intptr_t SE_ERR_OOM_OR_RESOURCES = 0;
inline constexpr std::intptr_t SE_ERR_FNF = 2;            // the program file does not exist
inline constexpr std::intptr_t SE_ERR_PNF = 3;            // the folder of the program or the working folder is missing
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;   // not an executable file, or not allowed
inline constexpr std::intptr_t SE_ERR_BAD_FORMAT = 11;    // not a program the system can run
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;       // an operation other than "open"
inline constexpr std::intptr_t SE_STARTED = 42;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;

// Starts program with the given arguments (argv[0] is the program path), in workingFolder when one is
// given. A program name without '/' is looked for in the absolute folders of the search path; a
// relative path is not started (SE_ERR_FNF); a file another user could change is not started
// (SE_ERR_ACCESSDENIED, or SE_ERR_FNF when a bare name finds no other). The program takes relative
// names from its working folder, so that must be named from the root (else SE_ERR_PNF) and be one no
// other user can change (else SE_ERR_ACCESSDENIED, and standard error says why); it is entered as it
// was judged, by its descriptor. A program whose interpreter, loader, auditing libraries or preloaded
// libraries another user could change is not started (SE_ERR_ACCESSDENIED, said on standard error); a
// script whose interpreter is missing answers SE_ERR_FNF. The program runs under this program's own
// auditing library (in its LD_AUDIT), which judges each library its loader opens; while that is not
// active in this process nothing is started (SE_ERR_ACCESSDENIED, said).
std::intptr_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments = {},
                           const std::filesystem::path& workingFolder = {});

// Starts program as StartProgram does, judged the same way and answering the same, but as a child of
// this process that is waited for: the call returns once the program has ended, or has been ended
// (with everything else of its session's process group) when it ran longer than limit; nothing is
// left to reap. Its standard error is this program's, so what it says reaches the user; its input and
// output are /dev/null. SE_STARTED says that it ran, not how it ended.
std::intptr_t StartProgramAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                  std::chrono::milliseconds limit);

// Hands a document or web address to the desktop's opener, xdg-open, found and started as any
// program is, with target as its one argument; as the shell's "open" of a document does. False when
// no opener can be found or it could not start (what it does then is its own).
bool OpenWithDesktop(const std::string& target);
// Why OpenWithDesktop answered false, in words for the user.
inline constexpr char kNoDesktopOpener[] =
    "no program to show it was found (the desktop's opener, xdg-open, in a folder of PATH that only you or the "
    "system can change), or it could not be started";

// The shell's call: operation null or "open"; parameters split at blanks, double quotes grouping
// (\" is a quote); directory may be null. window and showCommand are accepted and not used.
std::intptr_t ShellExecute(void* window, const char* operation, const char* file, const char* parameters,
                           const char* directory, int showCommand);

// The splitting ShellExecute applies to its parameters.
std::vector<std::string> SplitParameters(const char* parameters);

}  // namespace plat
