#pragma once
// The subfolder of a folder of LD_LIBRARY_PATH that the system's loader tries first for a name, as
// the tests that put another user's library there need it: "x86_64" where the loader still tries the
// older platform subfolders (glibc before 2.37), else the highest processor level this processor
// supports ("glibc-hwcaps/x86-64-v3"); empty when it tries none.

#include <string>

inline std::string FirstLoaderSubfolder() {
#if defined(__x86_64__) && defined(__GLIBC__) && (__GLIBC__ == 2 && __GLIBC_MINOR__ < 37)
  return "x86_64";
#elif defined(__x86_64__)
  if (__builtin_cpu_supports("x86-64-v4")) return "glibc-hwcaps/x86-64-v4";
  if (__builtin_cpu_supports("x86-64-v3")) return "glibc-hwcaps/x86-64-v3";
  if (__builtin_cpu_supports("x86-64-v2")) return "glibc-hwcaps/x86-64-v2";
  return {};
#else
  return {};
#endif
}
