#pragma once
// A user without a home folder, for tests that run as root: a forked process becomes a user id that
// has no entry in the password database, with HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR unset, TMPDIR
// naming a folder that user cannot write, and its current folder one that every user may write (as
// /tmp is). There it runs a check, whose failures it reports back as text.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace homeless {

// A user id above the usual ranges that the password database does not know; 0 when none is found.
inline uid_t UnknownUserId() {
  for (uid_t uid = 3999000; uid < 3999100; ++uid) {
    if (::getpwuid(uid) == nullptr) return uid;
  }
  return 0;
}

// Runs check in the forked process and answers what it reported: empty when every check held, else
// the failures, one a line. check answers its failures, one a line, or nothing.
inline std::string Run(const std::filesystem::path& current, const std::filesystem::path& unwritable,
                       const std::function<std::string()>& check) {
  const uid_t uid = UnknownUserId();
  if (uid == 0) return "no unknown user id found";
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(report[0]);
    std::string said;
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", unwritable.c_str(), 1);
    if (::chdir(current.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
      said = "could not become user " + std::to_string(uid) + " in " + current.string() + "\n";
    } else {
      said = check();
    }
    [[maybe_unused]] const auto written = ::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) said += "the process of the user without a home folder did not end normally\n";
  return said;
}

// A fresh folder in /tmp holding "current", which every user may write, and "unwritable", which only
// root may; removed at the end of the scope.
class Folders {
 public:
  Folders() {
    char pattern[] = "/tmp/velmora-homeless-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root_ = pattern;
    ::chmod(pattern, 0755);
    std::filesystem::create_directory(Current());
    ::chmod(Current().c_str(), 01777);
    std::filesystem::create_directory(Unwritable());
    ::chmod(Unwritable().c_str(), 0755);
  }
  ~Folders() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;

  std::filesystem::path Current() const { return root_ / "current"; }
  std::filesystem::path Unwritable() const { return root_ / "unwritable"; }

  // What the current folder holds, names separated by spaces.
  std::string CurrentHolds() const {
    std::string names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Current(), error)) {
      names += entry.path().filename().string() + " ";
    }
    return names;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace homeless
