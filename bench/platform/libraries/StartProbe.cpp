// Starts as velmora does (the loader maps Qt's widgets and what they need, judged when the auditing
// library is there) and exits. Given a library and a count, first loads and unloads it that many
// times by the system's loader and prints the nanoseconds one load and unload took.

#include <dlfcn.h>

#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  // Uses the widgets library, so that the linker keeps it among what the program needs.
  if (QWidget::staticMetaObject.className() == nullptr) return 1;
  if (argc != 3) return 0;
  const long count = std::atol(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    void* handle = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) return 2;
    ::dlclose(handle);
  }
  const auto spent = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  std::printf("%f\n", count > 0 ? spent / count : 0.0);
  return 0;
}
