// Stands in the folder named first and starts the program named second the way the program starts
// the data manager; its exit code is what the start answered (ShellExecute.h: 42 started, 5 refused),
// 2 for wrong arguments.

#include <unistd.h>

#include "platform/system/ShellExecute.h"

int main(int argc, char** argv) {
  if (argc != 3 || ::chdir(argv[1]) != 0) return 2;
  return static_cast<int>(plat::StartProgram(argv[2], {}));
}
