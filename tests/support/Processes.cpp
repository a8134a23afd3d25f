#include "tests/support/Processes.h"

#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

}  // namespace

std::vector<pid_t> ProcessesWithEnvironment(const fs::path& program, const std::string& strEntry) {
  std::vector<pid_t> vFound;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string strName = entry.path().filename().string();
    if (strName.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) != program) continue;
    if (HoldsEntry(FileText(entry.path() / "environ"), strEntry)) vFound.push_back(std::stoi(strName));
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
