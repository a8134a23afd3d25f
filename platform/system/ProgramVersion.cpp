#include "platform/system/ProgramVersion.h"

#include <system_error>

#include "platform/Version.h"

namespace plat {

ProgramVersion GetProgramVersion() {
  return {VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR, VELMORA_VERSION_BUILD, VELMORA_VERSION_REVISION};
}

std::string ProgramVersionText() {
  const ProgramVersion version = GetProgramVersion();
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.build) +
         "." + std::to_string(version.revision);
}

BuildDate GetBuildDate() { return {VELMORA_BUILD_YEAR, VELMORA_BUILD_MONTH, VELMORA_BUILD_DAY}; }

std::filesystem::path ProgramFilePath() {
  std::error_code error;
  // On Linux this link names the running program's file; an error gives an empty path.
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace plat
