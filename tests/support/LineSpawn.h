#pragma once
// Starting a server program that tells where it listens by writing one line (its address, its
// display number) on a descriptor of its own once it is ready.

#include <sys/types.h>

#include <string>
#include <vector>

// Starts arguments[0] with the arguments and the environment given, its descriptor nLineFd the
// writing end of a pipe, and reads the first line from it (without the newline; what was written
// when the program ended first). The child's id, or -1 when it could not start.
pid_t SpawnReadingLine(std::vector<std::string> arguments, std::vector<std::string> environment, int nLineFd,
                       std::string& line);
// Ends the child (SIGTERM), waits for it and clears pid; nothing when pid is not a child's.
void EndChild(pid_t& pid);
