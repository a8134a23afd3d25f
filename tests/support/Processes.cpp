#include "tests/support/Processes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include "tests/support/ProcessFile.h"

namespace fs = std::filesystem;

namespace {

// The environment is a run of entries, each ended by a 0 character.
bool HoldsEntry(const std::string& strEnvironment, const std::string& strEntry) {
  for (std::size_t nStart = 0; nStart < strEnvironment.size();) {
    const std::size_t nEnd = strEnvironment.find('\0', nStart);
    if (strEnvironment.compare(nStart, nEnd - nStart, strEntry) == 0) return true;
    if (nEnd == std::string::npos) break;
    nStart = nEnd + 1;
  }
  return false;
}

// The parent's id from /proc/<pid>/stat ("pid (name) state ppid ..."; the name may hold anything,
// so the fields are read after its last ')'); nothing when the process is gone.
std::optional<pid_t> ParentOf(const fs::path& processFolder) {
  const std::string strStat = ProcessFileText(processFolder / "stat");
  const std::size_t nNameEnd = strStat.rfind(')');
  if (nNameEnd == std::string::npos) return std::nullopt;
  char state = 0;
  int parent = 0;
  if (std::sscanf(strStat.c_str() + nNameEnd + 1, " %c %d", &state, &parent) != 2) return std::nullopt;
  return parent;
}

}  // namespace

std::vector<pid_t> ProcessesWithEnvironment(const fs::path& program, const std::string& strEntry) {
  std::vector<std::pair<pid_t, pid_t>> vMatching;  // id and parent id
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string strName = entry.path().filename().string();
    if (strName.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) != program) continue;
    // A process that ends while it is read is not found: its files then read as empty.
    if (!HoldsEntry(ProcessFileText(entry.path() / "environ"), strEntry)) continue;
    if (const std::optional<pid_t> parent = ParentOf(entry.path())) vMatching.emplace_back(std::stoi(strName), *parent);
  }
  // A child of a match is the program's own fork, not another run of it: the short-lived copy that
  // starts a detached program (the data manager, say) looks like the program until it is gone.
  std::vector<pid_t> vFound;
  for (const auto& [pid, parent] : vMatching) {
    const bool bForkOfMatch = std::any_of(vMatching.begin(), vMatching.end(),
                                          [parent = parent](const auto& other) { return other.first == parent; });
    if (!bForkOfMatch) vFound.push_back(pid);
  }
  return vFound;
}

void WriteLoopbackDataManagerSettings(const fs::path& folder, const fs::path& program, const std::string& strInstance) {
  fs::create_directories(folder);
  std::random_device random;
  std::ofstream(folder / "dalmux.ini") << "[dalmux]\nStartPath=" << program.parent_path().string() << "/\n"
                                       << "Instance=" << strInstance
                                       << "\nInternetAddress=127.0.0.1:0\nLookupAddress=127.0.0.1:0\n"
                                       << "InternetUserName=trader\nInternetPassword=pw" << random()
                                       << "\nTickMilliseconds=250\n";
}
