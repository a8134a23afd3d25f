#pragma once
// The program's version (major.minor.build.revision, from the CMake project version) and build date,
// and the program's own file, standing for the version resource and module file of a Windows program.

#include <cstdint>
#include <filesystem>
#include <string>

namespace plat {

struct ProgramVersion {
  std::uint16_t major, minor, build, revision;
};

struct BuildDate {
  int year, month, day;
};

ProgramVersion GetProgramVersion();
// "major.minor.build.revision", e.g. "1.0.1.1".
std::string ProgramVersionText();
BuildDate GetBuildDate();
// The full path of the running program's file; empty when it cannot be found.
std::filesystem::path ProgramFilePath();

}  // namespace plat
