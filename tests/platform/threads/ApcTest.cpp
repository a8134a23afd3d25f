/*
 * Tests queued calls to threads (QueueUserAPC) together with the layer's alertable waits. A queued
 * call runs only when its thread makes an alertable wait, and that wait then returns
 * WAIT_IO_COMPLETION; non-alertable waits leave the queue alone. Threads started through
 * plat::Thread have a queue, a plain std::thread gets one only through RegisterApcQueue, and a
 * queue ends with its thread, after which queueing to it is refused.
 */
#include "platform/threads/Apc.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"
#include "platform/threads/Wait.h"

namespace {

// A thread of the layer that waits for the test's cue, then performs one wait chosen by the test.
class ApcTarget : public ::testing::Test {
 protected:
  std::vector<int> ran;  // touched only on the target thread until it is joined
  // A manual-reset event; the target waits on it, so all three calls are queued before the
  // target's first wait.
  plat::Event queued{true};

  void QueueThree(plat::ThreadId target) {
    // The calls carry 1 to 3 so their order can be checked; an ASSERT failure here returns from
    // this helper only.
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(plat::QueueUserAPC([this, i] { ran.push_back(i); }, target));
  }
};

TEST_F(ApcTarget, NonAlertableWaitsNeverRunThemAndAlertableOnesRunThemInOrder) {
  // 99 cannot be a real count here, so a target that never reached the assignment is told apart
  // from one that ran nothing.
  size_t ranDuringPlainWaits = 99;
  plat::DWORD sleepResult = 0;
  plat::Thread target([&] {
    queued.Wait();                                   // non-alertable event wait
    plat::SleepEx(1, false);                         // non-alertable sleep
    plat::Event never;
    plat::WaitForSingleObject(never, 1);             // non-alertable time-out
    ranDuringPlainWaits = ran.size();
    // An infinite alertable sleep can end only by running the queued calls.
    sleepResult = plat::SleepEx(plat::INFINITE, true);
  });
  QueueThree(target.Id());
  // The cue comes after the queueing, so all three calls are already pending through every plain
  // wait.
  queued.Set();
  target.Join();
  EXPECT_EQ(ranDuringPlainWaits, 0u);
  EXPECT_EQ(sleepResult, plat::WAIT_IO_COMPLETION);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(ApcTarget, AlertableWaitsOnEventsReturnIoCompletionWhenApcsRan) {
  struct Case {
    const char* name;
    plat::DWORD (*wait)(plat::Event&);
  } cases[] = {
      {"single", [](plat::Event& e) { return plat::WaitForSingleObjectEx(e, plat::INFINITE, true); }},
      {"multiple",
       [](plat::Event& e) {
         plat::Event other;
         plat::Event* const events[] = {&other, &e};
         return plat::WaitForMultipleObjectsEx(events, plat::INFINITE, true);
       }},
  };
  for (const auto& c : cases) {
    ran.clear();
    plat::Event neverSet;
    plat::DWORD result = 0;
    plat::Thread target([&] { result = c.wait(neverSet); });  // the call may arrive before or during the wait
    ASSERT_TRUE(plat::QueueUserAPC([this] { ran.push_back(7); }, target.Id()));
    target.Join();
    EXPECT_EQ(result, plat::WAIT_IO_COMPLETION) << c.name;
    EXPECT_EQ(ran, std::vector<int>{7}) << c.name;
  }
}

TEST_F(ApcTarget, AlertableWaitStillReportsTheEventWhenItIsSet) {
  // The second argument starts the event set; an alertable wait on an event that is already set
  // still reports WAIT_OBJECT_0.
  plat::Event event(false, true);
  EXPECT_EQ(plat::WaitForSingleObjectEx(event, 0, true), plat::WAIT_OBJECT_0);
  // With nothing queued, an alertable zero sleep returns 0, not WAIT_IO_COMPLETION.
  EXPECT_EQ(plat::SleepEx(0, true), 0u);
}

TEST(Apc, RefusedForThreadsWithoutQueueAndAfterTheThreadEnded) {
  plat::ThreadId foreign = 0;
  std::thread plain([&] { foreign = plat::GetCurrentThreadId(); });
  plain.join();
  // A std::thread never registered a queue, so queueing to it is refused.
  EXPECT_FALSE(plat::QueueUserAPC([] {}, foreign));

  plat::Thread layerThread([] {});
  const plat::ThreadId ended = layerThread.Id();
  layerThread.Join();
  EXPECT_FALSE(plat::QueueUserAPC([] {}, ended));
  EXPECT_FALSE(plat::HasApcQueue(ended));
}

TEST(Apc, AThreadThatRegistersItselfGetsAQueue) {
  // registered tells the test that the queue exists; release holds the thread back until the call
  // is queued, so SleepEx(0, true) is sure to find it.
  plat::Event registered(true), release(true);
  plat::ThreadId selfId = 0;
  std::vector<int> ran;
  plat::DWORD result = 0;
  std::thread self([&] {
    selfId = plat::GetCurrentThreadId();
    plat::RegisterApcQueue();
    registered.Set();
    release.Wait();
    result = plat::SleepEx(0, true);
  });
  registered.Wait();
  EXPECT_TRUE(plat::HasApcQueue(selfId));
  EXPECT_TRUE(plat::QueueUserAPC([&] { ran.push_back(1); }, selfId));
  release.Set();
  self.join();
  EXPECT_EQ(result, plat::WAIT_IO_COMPLETION);
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_FALSE(plat::HasApcQueue(selfId));  // the queue ended with its thread
}

}  // namespace
