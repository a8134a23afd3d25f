#pragma once
// A fresh folder, removed at the end, where a program path may be kept for later starts (bus
// activation, the desktop entry): no user but this one and root can make or change anything on the way
// to it, since every folder from the root down is theirs and writable by nobody else. It is made
// below the folder the test prefers (the build tree) when that one qualifies, else below the home
// folder, since a build tree in a folder every user may write (a clone in /tmp) never does.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class LastingFolder {
 public:
  explicit LastingFolder(const std::filesystem::path& preferredParent) {
    std::vector<std::filesystem::path> parents = {preferredParent};
    if (const char* home = ::getenv("HOME"); home != nullptr && home[0] == '/') parents.emplace_back(home);
    for (const std::filesystem::path& parent : parents) {
      std::error_code ignored;
      std::filesystem::create_directories(parent, ignored);
      std::string pattern = (parent / "velmora-lasting-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) {
        whyNot_ += "no folder could be made in " + parent.string() + "; ";
        continue;
      }
      const std::string why = WhyAnotherUserCouldChange(pattern);
      if (why.empty()) {
        path_ = pattern;
        whyNot_.clear();
        return;
      }
      std::filesystem::remove_all(pattern, ignored);
      whyNot_ += why + "; ";
    }
  }
  ~LastingFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  LastingFolder(const LastingFolder&) = delete;
  LastingFolder& operator=(const LastingFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Empty when the folder was made; else why no candidate qualified.
  const std::string& WhyNot() const { return whyNot_; }

  // A runnable copy of program in folder (below Path(), made as needed); empty on failure.
  std::filesystem::path CopyOf(const std::filesystem::path& program, const std::filesystem::path& folder) const {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path copy = folder / program.filename();
    if (error || !fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error)) return {};
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    error);
    return error ? fs::path() : copy;
  }
  std::filesystem::path CopyOf(const std::filesystem::path& program) const { return CopyOf(program, path_); }

 private:
  static std::string WhyAnotherUserCouldChange(const std::filesystem::path& path) {
    for (std::filesystem::path folder = path;; folder = folder.parent_path()) {
      struct stat status {};
      if (::stat(folder.c_str(), &status) != 0 || (status.st_uid != 0 && status.st_uid != ::geteuid()) ||
          (status.st_mode & 022) != 0)
        return "another user could change " + folder.string() + ", on the way to " + path.string();
      if (folder == folder.root_path()) return {};
    }
  }

  std::filesystem::path path_;
  std::string whyNot_;
};
