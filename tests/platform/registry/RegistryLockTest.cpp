// The lock a save of the registry store takes, against another user who holds it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "platform/registry/RegistryStore.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"

namespace {

namespace fs = std::filesystem;

// A lock file that was once open to others could have been opened then by another user, who may hold
// its lock for good, so every later save would wait without end: as the lock beside the store, left
// from before, that another user holds. A save takes its lock where no other user can ever have
// opened it, and goes through at once.
TEST(RegistryStoreLock, ALockFileOthersCouldHaveOpenedIsMadeAnew) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  TempFolder temp;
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

}  // namespace
