#pragma once
// The lists of folders the system's loader searches (DT_RPATH, DT_RUNPATH, LD_LIBRARY_PATH) read as
// it reads them, and what the objects this process has loaded say of themselves in memory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The entries of a list of folders as the loader splits it at any of separators; an empty entry is
// the current folder.
std::vector<std::string_view> LoaderListEntries(std::string_view list, const char* separators);

// Whether the list names "$ORIGIN" (or "${ORIGIN}"), which the loader takes for the folder of the
// object naming it.
bool NamesOriginWord(std::string_view list);

// The entry with each "$ORIGIN" replaced by origin, as the loader replaces it; false, with whyNot
// saying why, when what it names cannot be judged: another of the loader's words ($LIB, $PLATFORM),
// or a folder not from the root.
bool ExpandLoaderEntry(std::string_view entry, const std::filesystem::path& origin, std::string& folder,
                       std::string& whyNot);

// The folders a DT_RPATH or DT_RUNPATH value names, "$ORIGIN" taken as origin. An entry that is not
// from the root after that, or that holds another of the loader's words ($LIB, $PLATFORM), names
// folders the loader (or the current folder) would choose: it is not among them.
std::vector<std::filesystem::path> FoldersNamedBy(const std::string& list, const std::filesystem::path& origin);

// The same, false at the first such entry, with entry set to it as written.
bool JudgeableFoldersNamedBy(const std::string& list, const char* separators, const std::filesystem::path& origin,
                             std::vector<std::filesystem::path>& folders, std::string& entry);

// The sonames of the libraries this process has loaded.
std::vector<std::string> LoadedSonames();

// This program's own DT_RPATH, which the loader searches for what a library without a DT_RUNPATH
// needs; none when it has none, or a DT_RUNPATH beside it (the loader then ignores it).
std::optional<std::string> ProgramRpath();

}  // namespace plat
