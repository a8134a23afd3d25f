#pragma once
// The folders a library named by its bare name is looked for in, in order, and those the system's
// loader searches. The loader is never asked to search for a bare name: it would look in more folders
// than were judged (for every folder of LD_LIBRARY_PATH and of the system, subfolders for this
// processor first) and run what it found before anything could judge it. So its folders are searched
// here, in its order, and each file found is judged and loaded through the descriptor that was judged
// (DynamicLibrary.h); for what a library needs in turn, the same folders are judged before the loader
// searches them (NeededLibraries.h).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// The subfolders the system's loader tries in each folder of its search, in its order, ending with
// "" for the folder itself: those of the processor levels this processor supports
// ("glibc-hwcaps/x86-64-v3"), then, for a loader that still has them, those of its platform and
// hardware names ("tls/x86_64/x86_64", "tls/x86_64", "tls", "x86_64/x86_64", "x86_64").
std::vector<std::string> LoaderSubfolders();

// Each folder preceded by its loader subfolders; a folder named twice is searched once.
std::vector<std::filesystem::path> WithLoaderSubfolders(const std::vector<std::filesystem::path>& folders);

// The absolute entries of LD_LIBRARY_PATH, which the loader splits at ':' and ';'. A relative entry
// (the empty one is the current folder) names wherever the process stands, and one with '$' folders
// the loader would choose: neither is searched.
std::vector<std::filesystem::path> LoaderSearchPathFolders();

// LD_LIBRARY_PATH as the system's loader holds it: the value it read when the process started (from
// the environment the process was started with, which a later change does not reach), none in a
// process the loader takes as privileged (setuid), where it ignores the variable. Without /proc, the
// value the environment holds now.
std::optional<std::string> LoaderLibraryPathAtStart();

// The system's library folders: those the loader's configuration file names (conf, its includes
// followed; a file another user could change is not read), then the loader's own.
std::vector<std::filesystem::path> SystemLibraryFolders(const std::filesystem::path& conf = "/etc/ld.so.conf");

// Where a bare library name is looked for: the absolute folders of PATH, then those of
// LD_LIBRARY_PATH and the system's library folders, each of the latter with its loader subfolders.
std::vector<std::filesystem::path> LibrarySearchFolders();

}  // namespace plat
