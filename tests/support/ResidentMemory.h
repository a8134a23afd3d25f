#pragma once
// The resident size of this process, for tests that bound what a screen keeps.

#include <malloc.h>
#include <unistd.h>

#include <fstream>

// The resident size of this process in bytes, with the memory freed so far given back first.
inline long ResidentBytes() {
  ::malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long nPages = 0, nResident = 0;
  statm >> nPages >> nResident;
  return nResident * ::sysconf(_SC_PAGESIZE);
}
