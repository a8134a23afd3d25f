// The lock a save of the registry store takes, against another user who holds it and against a writer
// of this user's that keeps it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/registry/RegistryStore.h"
#include "platform/files/FileDescriptor.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/ReachableTempFolder.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

plat::LONG AddKey(plat::RegistryStore& registry, const char16_t* name, std::string& failure) {
  return registry.Modify(
      [name](plat::RegistryKeyNode& root) {
        root.AddChild(u"Software").AddChild(name);
        return static_cast<plat::LONG>(plat::ERROR_SUCCESS);
      },
      failure);
}

bool HasKey(const fs::path& store, const std::string& name) {
  return ReadWholeFile(store).find("[HKEY_CURRENT_USER\\Software\\" + name + "]") != std::string::npos;
}

// The lock as a writer of this user's holds it: taken on the file at the lock's path, and let go as a
// save lets it go, the file removed while still held.
class WritersLock {
 public:
  explicit WritersLock(fs::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) LetGo();
  }
  ~WritersLock() { LetGo(); }
  WritersLock(const WritersLock&) = delete;
  WritersLock& operator=(const WritersLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  void LetGo() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(std::exchange(fd_, -1));
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

// A lock file that was once open to others could have been opened then by another user, who may hold
// its lock for good, so every later save would wait without end: as the lock beside the store, left
// from before, that another user holds. A save takes its lock where no other user can ever have
// opened it, and goes through at once.
TEST(RegistryStoreLock, ALockFileOthersCouldHaveOpenedIsMadeAnew) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  ReachableTempFolder temp;
  if (!temp.WhyNot().empty()) GTEST_SKIP() << temp.WhyNot();
  ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);  // nobody may reach the lock, not change anything
  const fs::path store = temp.Path() / "user.reg";
  const fs::path lock = temp.Path() / "user.reg.lock";
  WriteWholeFile(lock, "");
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  auto holder = std::make_unique<foreignuser::ForeignFileLocks>(std::vector<std::string>{lock.string()});
  ASSERT_TRUE(holder->Ready());
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);  // closed again, but nobody's descriptor stays open

  plat::RegistryStore registry(store, u"HKEY_CURRENT_USER");
  std::string failure;
  auto saved = std::async(std::launch::async, [&] {
    return registry.Modify(
        [](plat::RegistryKeyNode& root) {
          root.AddChild(u"Software");
          return static_cast<plat::LONG>(plat::ERROR_SUCCESS);
        },
        failure);
  });
  const bool finished = saved.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  holder.reset();  // lets a save still waiting go on, so the test ends either way
  ASSERT_TRUE(finished) << "the save waited for another user's lock";
  EXPECT_EQ(saved.get(), plat::ERROR_SUCCESS) << failure;
  EXPECT_NE(ReadWholeFile(store).find("[HKEY_CURRENT_USER\\Software]"), std::string::npos) << ReadWholeFile(store);
}

// A writer of this user's keeps the lock (a process stopped in a debugger while it saves, say); a lock
// is held per open file, so a descriptor of the test's own stands for it. A save waits for it within
// the bound (short here), then is not made, and says which file was not saved; so does the next one
// while the lock is still held. Once it is let go a save goes through.
TEST(RegistryStoreLock, ASaveWaitsForAKeptLockWithinABoundAndNamesTheFileNotSaved) {
  TempFolder temp;
  const fs::path store = temp.Path() / "user.reg";
  plat::RegistryStore registry(store, u"HKEY_CURRENT_USER", std::chrono::milliseconds(50));
  const fs::path lock = registry.LockPath();
  auto holder = std::make_unique<plat::FileDescriptor>(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_GE(holder->Get(), 0) << lock;
  ASSERT_EQ(::flock(holder->Get(), LOCK_EX), 0);
  const auto addKey = [&registry](std::string& failure) {
    return registry.Modify(
        [](plat::RegistryKeyNode& root) {
          root.AddChild(u"Software");
          return static_cast<plat::LONG>(plat::ERROR_SUCCESS);
        },
        failure);
  };
  const std::string notSaved = "the registry file " + store.string() +
                               " is not saved: another writer has held its lock for more than 50 ms (the lock file " +
                               lock.string() + ")";
  for (const char* save : {"the first save", "the next save, the lock still kept"}) {
    SCOPED_TRACE(save);
    std::string failure;
    auto saved = std::async(std::launch::async, [&] { return addKey(failure); });
    const bool finished = saved.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!finished) holder.reset();  // lets the waiting save go on, so the test ends either way
    ASSERT_TRUE(finished) << "the save waited for the lock without end";
    EXPECT_EQ(saved.get(), plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(failure, notSaved);
    EXPECT_FALSE(fs::exists(store)) << "nothing is saved";
  }
  holder.reset();
  std::string failure;
  EXPECT_EQ(addKey(failure), plat::ERROR_SUCCESS) << failure;
  EXPECT_NE(ReadWholeFile(store).find("[HKEY_CURRENT_USER\\Software]"), std::string::npos) << ReadWholeFile(store);
}

// A writer that keeps the lock past the bound is taken for stuck: the saves behind it wait only
// briefly while it still holds that lock, so that a document's several settings do not each wait the
// bound out, and each says the wait it really had. Another writer that takes the lock afterwards is
// no stuck one: a save waits for it within the whole bound again, and goes through once it is done.
TEST(RegistryStoreLock, OnlyTheLockOfAWriterPastTheBoundIsWaitedForBriefly) {
  TempFolder temp;
  const fs::path store = temp.Path() / "user.reg";
  plat::RegistryStore registry(store, u"HKEY_CURRENT_USER");
  const fs::path lock = registry.LockPath();
  const std::string notSaved = "the registry file " + store.string() + " is not saved: another writer has held its lock";
  const std::string lockFile = " (the lock file " + lock.string() + ")";

  auto stuck = std::make_unique<WritersLock>(lock);
  ASSERT_TRUE(stuck->Held()) << lock;
  struct Save {
    const char* what;
    std::string failure;
  };
  const Save whileStuck[] = {
      {"the first save waits the bound out", notSaved + " for more than 2 s" + lockFile},
      {"the next waits briefly and says so", notSaved + " for more than 100 ms, having kept it past 2 s before" + lockFile},
  };
  for (const Save& save : whileStuck) {
    SCOPED_TRACE(save.what);
    std::string failure;
    EXPECT_EQ(AddKey(registry, u"Lost", failure), plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(failure, save.failure);
  }
  stuck.reset();

  // A writer that holds the lock for 300 ms, far longer than the brief wait and far shorter than the bound.
  auto brief = std::make_unique<WritersLock>(lock);
  ASSERT_TRUE(brief->Held()) << lock;
  std::thread letGo([&brief] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    brief->LetGo();
  });
  std::string failure;
  const plat::LONG saved = AddKey(registry, u"Kept", failure);
  letGo.join();
  EXPECT_EQ(saved, plat::ERROR_SUCCESS) << failure;
  EXPECT_TRUE(HasKey(store, "Kept")) << ReadWholeFile(store);
  EXPECT_FALSE(HasKey(store, "Lost")) << ReadWholeFile(store);
  EXPECT_FALSE(fs::exists(lock)) << "the lock file stays behind";
}

// Another process of this user that saves the registry file and holds its lock inside its change,
// until it is let go on: as one stopped in the middle of a save.
class HoldingProcess {
 public:
  HoldingProcess(const fs::path& store, const fs::path& runtime) {
    int holding[2], goOn[2];
    if (::pipe(holding) != 0 || ::pipe(goOn) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(goOn[1]);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      plat::RegistryStore registry(store, u"HKEY_CURRENT_USER");
      std::string failure;
      const plat::LONG result = registry.Modify(
          [&](plat::RegistryKeyNode& root) {
            root.AddChild(u"Software").AddChild(u"Holder");
            char signal = 'h';
            if (::write(holding[1], &signal, 1) != 1) return plat::ERROR_WRITE_FAULT;
            [[maybe_unused]] const ssize_t told = ::read(goOn[0], &signal, 1);  // or the pipe's end
            return plat::ERROR_SUCCESS;
          },
          failure);
      ::_exit(result == plat::ERROR_SUCCESS ? 0 : 1);
    }
    ::close(holding[1]);
    ::close(goOn[0]);
    goOn_ = goOn[1];
    pollfd ready{holding[0], POLLIN, 0};
    char signal = 0;
    holding_ = pid_ > 0 && ::poll(&ready, 1, 30000) == 1 && ::read(holding[0], &signal, 1) == 1;
    ::close(holding[0]);
  }
  ~HoldingProcess() { LetGoOn(); }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  bool Holding() const { return holding_; }
  // Lets it finish its save; answers whether it saved.
  bool LetGoOn() {
    if (goOn_ >= 0) ::close(std::exchange(goOn_, -1));
    if (pid_ <= 0) return false;
    int status = 0;
    const bool ended = ::waitpid(std::exchange(pid_, -1), &status, 0) > 0;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int goOn_ = -1;
  bool holding_ = false;
};

// Every process of this user that saves one registry file takes one lock, whatever its environment
// says of the runtime folder and however it spells the settings folder: a save in one process waits
// for another that holds the lock (here within a short bound, then it is not made), and goes through
// once that one is done, keeping what it wrote.
TEST(RegistryStoreLock, EveryProcessSavingOneFileTakesOneLock) {
  struct Case {
    const char* name;
    const char* saversRuntime;
    const char* saversFolder;  // the settings folder as the saver names it
  };
  const Case cases[] = {
      {"another XDG_RUNTIME_DIR", "run-saver", "settings"},
      {"the settings folder through a link", "run-holder", "link"},
      {"the settings folder spelled with ..", "run-holder", "settings/../settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path store = MakeFolder(temp.Path() / "settings", 0700) / "user.reg";
    fs::create_directory_symlink("settings", temp.Path() / "link");
    for (const char* runtime : {"run-holder", "run-saver"}) MakeFolder(temp.Path() / runtime, 0700);
    HoldingProcess holder(store, temp.Path() / "run-holder");
    ASSERT_TRUE(holder.Holding()) << "the other process did not take the lock";

    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", (temp.Path() / c.saversRuntime).string());
    plat::RegistryStore registry(temp.Path() / c.saversFolder / "user.reg", u"HKEY_CURRENT_USER",
                                 std::chrono::milliseconds(50));
    std::string failure;
    EXPECT_EQ(AddKey(registry, u"Saver", failure), plat::ERROR_WRITE_FAULT)
        << "saved while another process held the lock: " << failure;
    EXPECT_TRUE(holder.LetGoOn()) << "the process that held the lock did not save";
    EXPECT_EQ(AddKey(registry, u"Saver", failure), plat::ERROR_SUCCESS) << failure;
    EXPECT_TRUE(HasKey(store, "Holder")) << ReadWholeFile(store);
    EXPECT_TRUE(HasKey(store, "Saver")) << ReadWholeFile(store);
  }
}

}  // namespace
