#pragma once
// Finding the processes a test started indirectly (a program another program launched), so the test
// can see that they run and stop them at its end.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The ids of the running processes of the program file whose environment holds strEntry
// ("NAME=value") as one whole entry; a fork of such a process (the copy that starts a detached
// program) is not counted.
std::vector<pid_t> ProcessesWithEnvironment(const std::filesystem::path& program, const std::string& strEntry);

// Writes dalmux.ini into folder for the data manager program of this build on loopback: the
// program's folder as "StartPath", the instance name given, ports the system picks, a user with a
// fresh random password and quick ticks.
void WriteLoopbackDataManagerSettings(const std::filesystem::path& folder, const std::filesystem::path& program,
                                      const std::string& strInstance);
