// Runs a test program's tests inside one QApplication on the offscreen platform, with the settings
// folder (registry files, dalmux.ini) in a fresh temporary folder, so no test touches the user's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char pattern[] = "/tmp/velmora-app-test-XXXXXX";
  const char* folder = ::mkdtemp(pattern);
  if (!folder) return 2;
  ::setenv("XDG_CONFIG_HOME", folder, 1);
  ::setenv("XDG_RUNTIME_DIR", folder, 1);
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
