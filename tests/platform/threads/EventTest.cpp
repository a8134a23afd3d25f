/*
 * Checks events and waits. An auto-reset event (false) is cleared by each successful wait and
 * hands each Set to one waiter; a manual-reset event (true) stays set until Reset and releases
 * every waiter. WaitForMultipleObjects answers WAIT_OBJECT_0 plus the index of the lowest set
 * event, clears only that event when it is auto-reset, and fails on an empty list or a null entry.
 */
#include "platform/threads/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/threads/Thread.h"
#include "platform/threads/Wait.h"

namespace {

TEST(Event, AutoResetIsClearedBySuccessfulWait) {
  // The second argument starts the event set, so the first wait succeeds without any Set.
  plat::Event event(false, true);
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  event.Set();  // signals do not add up
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualResetStaysSetUntilReset) {
  plat::Event event(true);
  // The event starts clear, so a zero time-out wait times out.
  EXPECT_EQ(plat::WaitForSingleObject(event, 0), plat::WAIT_TIMEOUT);
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, AutoResetSetReleasesOneWaiterAndStaysClear) {
  plat::Event event(false);
  std::atomic<int> released = 0;
  plat::Thread waiter([&] {
    if (event.Wait()) ++released;
  });
  event.Set();
  waiter.Join();
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(event.Wait(0));  // the signal went to the waiter, not back into the event
}

TEST(Event, ManualResetSetReleasesEveryWaiter) {
  plat::Event event(true);
  std::atomic<int> released = 0;
  std::vector<plat::Thread> waiters(4);
  // Set may come before some of the four threads begin waiting; a manual-reset event still lets
  // each of them through.
  for (auto& w : waiters) w.Start([&] {
    if (event.Wait()) ++released;
  });
  event.Set();
  for (auto& w : waiters) w.Join();
  EXPECT_EQ(released, 4);
}

TEST(WaitForMultipleObjects, ReportsTheSignalledEventsIndex) {
  plat::Event first(false), second(true), third(false);
  plat::Event* const events[] = {&first, &second, &third};
  EXPECT_EQ(plat::WaitForMultipleObjects(events, 0), plat::WAIT_TIMEOUT);

  third.Set();
  second.Set();
  EXPECT_EQ(plat::WaitForMultipleObjects(events, 0), plat::WAIT_OBJECT_0 + 1);  // lowest index first
  EXPECT_EQ(plat::WaitForMultipleObjects(events, 0), plat::WAIT_OBJECT_0 + 1);  // manual: still set
  second.Reset();
  // With second reset, third is the lowest set event; because it is auto-reset, this report clears
  // it, and the next check times out.
  EXPECT_EQ(plat::WaitForMultipleObjects(events, 0), plat::WAIT_OBJECT_0 + 2);
  EXPECT_EQ(plat::WaitForMultipleObjects(events, 0), plat::WAIT_TIMEOUT);       // auto: consumed
}

TEST(WaitForMultipleObjects, WakesForAnEventSetWhileWaitingAndLeavesTheOthersAlone) {
  plat::Event first(false), second(false);
  plat::Event* const events[] = {&first, &second};
  plat::DWORD result = 0;
  plat::Thread waiter([&] { result = plat::WaitForMultipleObjects(events, plat::INFINITE); });
  second.Set();
  waiter.Join();
  EXPECT_EQ(result, plat::WAIT_OBJECT_0 + 1);
  // Only the reported event was cleared, and first was never set.
  EXPECT_FALSE(second.Wait(0));
  EXPECT_FALSE(first.Wait(0));
}

TEST(WaitForMultipleObjects, RejectsEmptyAndNullLists) {
  plat::Event event;
  plat::Event* const withNull[] = {&event, nullptr};
  // {} is an empty list.
  EXPECT_EQ(plat::WaitForMultipleObjects({}, 0), plat::WAIT_FAILED);
  EXPECT_EQ(plat::WaitForMultipleObjects(withNull, 0), plat::WAIT_FAILED);
}

}  // namespace
