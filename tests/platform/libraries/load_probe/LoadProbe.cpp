// Stands in the folder named first and loads the library named second the way the program loads its
// libraries; its exit code says what came of it: 0 not loaded (and why, on standard output), 1 loaded,
// 2 wrong arguments. Given a
// third argument ("answer"), a loaded library's ordinal 1 is called instead, and its answer plus 10
// is the exit code (3 when it has none). A separate program, since the system's loader reads its own
// search path only when a program starts.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/libraries/DynamicLibrary.h"

int main(int argc, char** argv) {
  if ((argc != 3 && argc != 4) || ::chdir(argv[1]) != 0) return 2;
  std::string error;
  const auto library = plat::DynamicLibrary::Load(argv[2], error);
  if (!library) {
    std::printf("%s\n", error.c_str());
    return 0;
  }
  if (argc == 3) return 1;
  const auto answer = reinterpret_cast<int (*)()>(library->Function(1));
  return answer ? 10 + answer() : 3;
}
