#pragma once
// For the life of the object the C library's locale is one whose decimal separator is a comma, so a
// test can show that no number text depends on it. When no such locale is installed one is built on
// the fly (localedef) in a temporary folder. Active() tells whether it could be set; the C locale is
// back at the end.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    if (TrySet()) return;
    m_folder = std::filesystem::temp_directory_path() / ("velmora-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (m_folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      ::setenv("LOCPATH", m_folder.c_str(), 1);
      TrySet();
    }
  }
  ~DecimalCommaLocale() {
    std::setlocale(LC_ALL, "C");
    if (m_folder.empty()) return;
    ::unsetenv("LOCPATH");
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // True when printf now writes 2.5 as "2,5".
  bool Active() const {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    return std::strcmp(probe, "2,5") == 0;
  }

 private:
  bool TrySet() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr && Active()) return true;
    }
    std::setlocale(LC_ALL, "C");
    return false;
  }

  std::filesystem::path m_folder;
};
