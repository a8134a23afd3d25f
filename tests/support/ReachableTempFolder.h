#pragma once
// A fresh folder, removed with everything in it at the end, for a test whose other side is another
// user (nobody) who must reach what the test makes there. The system's temporary folder (TMPDIR) is
// often a private one (0700, a per-user temporary folder) that no other user can pass through: the
// folder is made there only when every folder on the way lets others pass, else in /tmp when that
// does. When neither does it is still made in TMPDIR, for the cases of a test that need no other user,
// and WhyNot says why another user cannot reach it (a two-user case skips with that reason).

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class ReachableTempFolder {
 public:
  ReachableTempFolder() {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    std::string whyNotTemporary = WhyOthersCannotPass(temporary);
    std::filesystem::path parent = temporary;
    if (!whyNotTemporary.empty()) {
      const std::string whyNotTmp = WhyOthersCannotPass("/tmp");
      if (whyNotTmp.empty()) {
        parent = "/tmp";
      } else {
        whyNot_ = "another user cannot reach a folder made here: " + whyNotTemporary + "; " + whyNotTmp;
      }
    }
    std::string pattern = (parent / "velmora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      whyNot_ = "no folder could be made in " + parent.string();
      return;
    }
    path_ = pattern;
  }
  ~ReachableTempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ReachableTempFolder(const ReachableTempFolder&) = delete;
  ReachableTempFolder& operator=(const ReachableTempFolder&) = delete;

  // The folder, made 0700 as any fresh temporary folder: the test opens it as far as it needs to.
  const std::filesystem::path& Path() const { return path_; }
  // Empty when another user can reach the folder once the test opens it; else why not.
  const std::string& WhyNot() const { return whyNot_; }

 private:
  // Which folder on the way to folder (itself included) does not let other users pass; empty if none.
  static std::string WhyOthersCannotPass(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error) return folder.string() + " has no absolute path";
    for (std::filesystem::path on = absolute;; on = on.parent_path()) {
      struct stat status {};
      if (::stat(on.c_str(), &status) != 0) return on.string() + " cannot be examined";
      if ((status.st_mode & S_IXOTH) == 0) return "other users may not pass through " + on.string();
      if (on == on.root_path()) return {};
    }
  }

  std::filesystem::path path_;
  std::string whyNot_;
};
