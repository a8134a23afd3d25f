// The lock a save of the registry store takes, against another user who holds it and against a writer
// of this user's that keeps it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "platform/registry/RegistryStore.h"
#include "platform/files/FileDescriptor.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/ReachableTempFolder.h"

namespace {

namespace fs = std::filesystem;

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

}  // namespace
