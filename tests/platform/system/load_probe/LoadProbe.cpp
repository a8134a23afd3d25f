// Stands in the folder named first and loads the library named second the way the program loads its
// libraries; its exit code says what came of it: 0 not loaded, 1 loaded, 2 wrong arguments. A
// separate program, since the system's loader reads its own search path only when a program starts.

#include <unistd.h>

#include <string>

#include "platform/system/DynamicLibrary.h"

int main(int argc, char** argv) {
  if (argc != 3 || ::chdir(argv[1]) != 0) return 2;
  std::string error;
  return plat::DynamicLibrary::Load(argv[2], error) ? 1 : 0;
}
