// The event loop of the data manager when waiting for events fails for a reason other than a signal:
// it ends with that reason (the program then exits non-zero with it) instead of looking stopped.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "tools/dalmux/Calendar.h"
#include "tools/dalmux/Market.h"
#include "tools/dalmux/Server.h"
#include "tools/dalmux/Settings.h"
#include "tools/dalmux/Universe.h"

namespace {

// The descriptors of this process that are epoll instances.
std::set<int> EpollDescriptors() {
  std::set<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string() == "anon_inode:[eventpoll]") found.insert(std::stoi(entry.path().filename().string()));
  }
  return found;
}

}  // namespace

TEST(DalmuxServer, AFailedWaitEndsTheLoopWithItsReason) {
  dalmux::Settings settings;
  settings.instance = "waitfail-" + std::to_string(::getpid());
  settings.user = "u";
  settings.password = "p";
  std::string error;
  const auto universe = dalmux::ParseUniverse(dalmux::DefaultUniverseText(), error);
  ASSERT_TRUE(universe) << error;
  dalmux::Market market(*universe, 1, dalmux::LocalNow(), 0.3);
  dalmux::Server server(settings, market);
  const auto before = EpollDescriptors();
  ASSERT_TRUE(server.Open(error)) << error;
  std::set<int> made;
  for (int fd : EpollDescriptors()) {
    if (!before.count(fd)) made.insert(fd);
  }
  ASSERT_EQ(made.size(), 1u);
  // The loop's epoll descriptor now names a file that is not an epoll instance: every wait fails.
  const int notEpoll = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(notEpoll, 0);
  ASSERT_EQ(::dup2(notEpoll, *made.begin()), *made.begin());
  ::close(notEpoll);

  error.clear();
  EXPECT_FALSE(server.Run(error));
  EXPECT_NE(error.find("waiting for events failed"), std::string::npos) << error;
  EXPECT_NE(error.find("Invalid argument"), std::string::npos) << error;
}
