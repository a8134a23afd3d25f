#include "platform/libraries/JudgedLibrary.h"

#include <unistd.h>

#include "platform/libraries/ElfDynamicSection.h"
#include "platform/files/SearchPath.h"
#include "platform/files/TrustedSearch.h"

namespace plat {

std::filesystem::path FolderOfOpenFile(const JudgedLibrary& file) {
  std::error_code error;
  const std::filesystem::path named =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file.fd.Get()), error);
  if (!error && named.is_absolute()) return named.parent_path();
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(file.file, error);
  return (error ? file.file : resolved).parent_path();
}

bool OpenNamedLibrary(std::string_view name, JudgedLibrary& library, std::string& error, bool& refused) {
  refused = false;
  if (!IsAbsoluteFolder(name)) {
    error = "the library " + std::string(name) + " is not named by an absolute path";
    return false;
  }
  const TrustedFile opened = OpenCodeIfNoOtherUserCouldChange(std::string(name));
  library.fd = FileDescriptor(opened.fd);
  library.file = name;
  refused = !opened.refusal.empty();
  if (opened.missing) error = "the library " + std::string(name) + " is not there";
  else if (refused) error = "the library " + std::string(name) + " is not loaded: " + opened.refusal;
  else if (!IsLibraryOfThisMachine(library.fd.Get()))
    error = "the library " + std::string(name) + " is no library this program can load";
  return error.empty();
}

// The loader's own search passes over files that are no library of this process's kind (the 32-bit
// libraries of /usr/lib32, the text files that stand for a library when programs are linked), so
// ours does too rather than stop at one that cannot load.
bool FindLibraryIn(const std::vector<std::filesystem::path>& folders, std::string_view name, JudgedLibrary& library,
                   std::string& refusal) {
  refusal.clear();
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path candidate = folder / name;
    std::error_code ignored;
    if (::access(candidate.c_str(), R_OK) != 0 || !std::filesystem::is_regular_file(candidate, ignored)) continue;
    const TrustedFile opened = OpenCodeIfNoOtherUserCouldChange(candidate);
    FileDescriptor fd(opened.fd);
    if (!opened.refusal.empty() && refusal.empty()) refusal = candidate.string() + " is not used: " + opened.refusal;
    if (fd.Get() < 0 || !IsLibraryOfThisMachine(fd.Get())) continue;
    library.fd = std::move(fd);
    library.file = candidate;
    return true;
  }
  return false;
}

}  // namespace plat
