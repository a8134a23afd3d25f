// Runs the 3D surface tests inside one QApplication on the display they are given (a virtual one),
// with software OpenGL and the settings folder in a fresh temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
  char pattern[] = "/tmp/velmora-gui3d-test-XXXXXX";
  const char* folder = ::mkdtemp(pattern);
  if (!folder) return 2;
  ::setenv("XDG_CONFIG_HOME", folder, 1);
  ::setenv("XDG_RUNTIME_DIR", folder, 1);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
