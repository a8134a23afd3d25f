// Another user who makes and removes a settings file in his own folder, again and again, must never
// have a value of his read: what is read is judged after it was opened, not before, by name.

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/profile/ProfileFile.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/ReachableTempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// A folder of nobody's in which a process of nobody's makes a file whole (written aside, then
// renamed into place) and removes it, over and over, until the test ends it.
class ForeignFileFlicker {
 public:
  ForeignFileFlicker(const fs::path& folder, const std::string& name, const std::string& content) {
    fs::create_directories(folder);
    ::chmod(folder.parent_path().c_str(), 0755);
    ::chown(folder.c_str(), kNobody, kNogroup);
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(2);
    const fs::path file = folder / name, aside = folder / (name + ".new");
    while (true) {
      std::ofstream(aside, std::ios::binary) << content;
      ::rename(aside.c_str(), file.c_str());
      ::unlink(file.c_str());
    }
  }
  ~ForeignFileFlicker() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ForeignFileFlicker(const ForeignFileFlicker&) = delete;
  ForeignFileFlicker& operator=(const ForeignFileFlicker&) = delete;

 private:
  pid_t pid_ = -1;
};

TEST(SettingsOpenRace, AFileAnotherUserMakesAfterTheCheckIsNeverRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  struct Case {
    const char* what;
    const char* name;
    const char* content;
    // Reads the file once; answers whether a value of nobody's came back.
    std::function<bool(const fs::path& file)> readsTheirs;
  };
  const Case cases[] = {
      {"the settings file", "dalmux.ini", "[dalmux]\nStartPath=/their/folder/\n",
       [](const fs::path& file) { return !plat::ReadProfileString("dalmux", "StartPath", "", file.string()).empty(); }},
      {"the registry store", "store.reg",
       "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"StartPath\"=\"/their/folder/\"\n",
       [](const fs::path& file) {
         plat::RegistryStore store(file, u"HKEY_CURRENT_USER");
         return store.Read().root->ChildCount() != 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReachableTempFolder temp;
    if (!temp.WhyNot().empty()) GTEST_SKIP() << temp.WhyNot();
    const fs::path& root = temp.Path();
    const fs::path file = root / "theirs" / c.name;
    long reads = 0, theirs = 0;
    {
      ForeignFileFlicker flicker(root / "theirs", c.name, c.content);
      // The other user's file comes and goes, or the case could not fail.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      bool seen = false;
      while (!(seen = fs::exists(file)) && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
      ASSERT_TRUE(seen) << "nobody's process never made " << file;
      // Standard error would be flooded with the refusals of the times the file was there.
      ::testing::internal::CaptureStderr();
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 100; ++i, ++reads) theirs += c.readsTheirs(file) ? 1 : 0;
      }
      ::testing::internal::GetCapturedStderr();
    }
    std::printf("%s: %ld reads\n", c.what, reads);
    EXPECT_EQ(theirs, 0) << "of " << reads << " reads";
  }
}

}  // namespace
