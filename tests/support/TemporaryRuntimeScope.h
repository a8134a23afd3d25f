#pragma once
// Points this process (and the programs it starts) at a fresh temporary folder of its own for the
// private runtime folder: TMPDIR names a new folder open to every user like /tmp, and XDG_RUNTIME_DIR
// is unset, so the private folder is made as velmora-<uid> in it. Restores both afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

class TemporaryRuntimeScope {
 public:
  TemporaryRuntimeScope() {
    char pattern[] = "/tmp/velmora-runtime-XXXXXX";
    EXPECT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    EXPECT_EQ(::chmod(pattern, 01777), 0);
    Save("TMPDIR", tmpdir_);
    Save("XDG_RUNTIME_DIR", runtime_);
    ::setenv("TMPDIR", pattern, 1);
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  ~TemporaryRuntimeScope() {
    Restore("TMPDIR", tmpdir_);
    Restore("XDG_RUNTIME_DIR", runtime_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TemporaryRuntimeScope(const TemporaryRuntimeScope&) = delete;
  TemporaryRuntimeScope& operator=(const TemporaryRuntimeScope&) = delete;

  // What TMPDIR names now.
  const std::filesystem::path& Folder() const { return folder_; }
  // The private folder this user's processes would take in it.
  std::filesystem::path OwnFolder() const { return folder_ / ("velmora-" + std::to_string(::geteuid())); }

 private:
  static void Save(const char* name, std::optional<std::string>& saved) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      ::setenv(name, saved->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::filesystem::path folder_;
  std::optional<std::string> tmpdir_, runtime_;
};
