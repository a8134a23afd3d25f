#pragma once
// Points this process (and the programs it starts) at a fresh temporary folder of its own for the
// private runtime folder: TMPDIR names a new folder open to every user like /tmp, and XDG_RUNTIME_DIR
// is unset, so the private folder is made as velmora-<uid> in it. Restores both afterwards, after
// checking that the data managers and presence markers of the scope removed their files there (a
// process that ends normally does; the scope waits a little for those still ending).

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
    EXPECT_EQ(LeftBehind(), "") << "in the private runtime folder " << OwnFolder();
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
  // This user's sockets and markers still in the private folder after a few seconds, by name (another
  // user's, whom a test lets take the folder first, are that test's to judge).
  std::string LeftBehind() const {
    std::string names;
    for (int attempt = 0; attempt < 100; ++attempt) {
      names.clear();
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(OwnFolder(), error)) {
        const std::string name = entry.path().filename().string();
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0 || status.st_uid != ::geteuid()) continue;
        if (name.rfind("dalmux-", 0) == 0 || name.rfind("window-", 0) == 0) names += name + " ";
      }
      if (names.empty()) break;
      ::usleep(50000);
    }
    return names;
  }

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
