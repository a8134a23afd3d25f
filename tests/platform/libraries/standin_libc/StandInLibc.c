/* A stand-in for the C library, as another user could leave one under its file name (libc.so.6) in
 * a folder every user may add to: it leaves a mark when the loader runs its code, and is a filter of
 * the system's own C library (DT_FILTER, by its full path), which answers every call made to it.
 * It is built without the C library, so the mark is left by the system's, through the filter; the
 * mark's file is taken from the environment the loader hands every initialiser, since nothing of a C
 * library may have run yet. */

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void LeaveMark(int argc, char** argv, char** environment) {
  static const char kMark[] = "VELMORA_LOAD_MARK=";
  (void)argc;
  (void)argv;
  for (char** variable = environment; variable && *variable; ++variable) {
    if (strncmp(*variable, kMark, sizeof kMark - 1) != 0) continue;
    const int fd = open(*variable + sizeof kMark - 1, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
  }
}
