/*
 * Checks that one holder at a time can take a presence marker for a title. Each test builds its
 * own title with UniqueTitle. While the marker is held, FindWindow finds it by its narrow or
 * UTF-16 title, and only within its own scope. Once the holder's object is destroyed or its
 * process is killed, FindWindow no longer finds it, and the title can be held again.
 */
#include "platform/files/PresenceMarker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/RuntimeFolder.h"

#include "platform/text/Strings.h"

namespace {

using plat::FindWindow;
using plat::PresenceMarker;

// Titles of their own, so that tests running at the same time never see each other's markers.
std::string UniqueTitle(const std::string& name) { return "Velmora test " + name + " " + std::to_string(::getpid()); }

TEST(PlatPresenceMarker, FoundWhileHeldAndGoneAfter) {
  const std::string title = UniqueTitle("DataManager");
  EXPECT_FALSE(FindWindow(title));
  {
    PresenceMarker marker(title);
    ASSERT_TRUE(marker.Held());
    EXPECT_TRUE(FindWindow(title));
    EXPECT_TRUE(FindWindow(plat::U16(title)));
    EXPECT_FALSE(FindWindow(title + " other"));
    PresenceMarker second(title);  // only one holder per title
    EXPECT_FALSE(second.Held());
  }
  EXPECT_FALSE(FindWindow(title));
}

TEST(PlatPresenceMarker, AHolderThatEndsLeavesNoFileAndTheTitleCanBeTakenAgain) {
  const std::string title = UniqueTitle("ending holder");
  const auto folder = plat::PrivateRuntimeFolder();
  ASSERT_TRUE(folder.has_value());
  // The marker's file lies in the private runtime folder, under a name derived from both the title
  // and the scope.
  const auto file = *folder / plat::PresenceMarkerFileName(title, "scope");
  // Three rounds: each destruction must release the title so that the next round's marker is held
  // again.
  for (int round = 0; round < 3; ++round) {
    PresenceMarker marker(title, "scope");
    ASSERT_TRUE(marker.Held()) << round;
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(FindWindow(title, "scope"));
    EXPECT_FALSE(FindWindow(title)) << "another scope";
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(FindWindow(title, "scope"));
}

TEST(PlatPresenceMarker, LongTitlesThatShareABeginningStayApart) {
  // With 150 shared characters, the two titles differ only in the letter just before the process
  // id.
  const std::string common(150, 'x');
  const std::string first = UniqueTitle(common + "A"), second = UniqueTitle(common + "B");
  PresenceMarker marker(first);
  ASSERT_TRUE(marker.Held());
  EXPECT_TRUE(FindWindow(first));
  EXPECT_FALSE(FindWindow(second));
}

TEST(PlatPresenceMarker, GoneWhenTheHoldingProcessDies) {
  const std::string title = UniqueTitle("dying holder");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child holds the marker and tells the parent over the pipe. SIGKILL then ends it without
  // running any destructor.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PresenceMarker marker(title);
    const char held = marker.Held() ? 'y' : 'n';
    // The child never returns from the test; it waits until it is killed.
    [[maybe_unused]] auto written = ::write(ready[1], &held, 1);
    while (true) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  // This read blocks until the child has answered, so FindWindow is not asked before the marker is
  // held.
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(held, 'y');
  EXPECT_TRUE(FindWindow(title));
  ::kill(child, SIGKILL);
  int status = 0;
  // Reaping the child makes sure the process is gone before the marker is looked for.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(FindWindow(title));
  // The file the dead holder left is taken over by the next holder, who removes it at its end.
  PresenceMarker next(title);
  EXPECT_TRUE(next.Held());
}

}  // namespace
