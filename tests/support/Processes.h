#pragma once
// Finding the processes a test started indirectly (a program another program launched), so the test
// can see that they run and stop them at its end.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The ids of the running processes of the program file whose environment holds strEntry
// ("NAME=value") as one whole entry.
std::vector<pid_t> ProcessesWithEnvironment(const std::filesystem::path& program, const std::string& strEntry);
