#include "platform/threads/Thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/threads/CriticalSection.h"
#include "platform/threads/Event.h"

namespace {

int OwnNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

TEST(Thread, RunsTheBodyUnderItsOwnIdAndJoins) {
  plat::ThreadId seenInside = 0;
  plat::Thread thread([&] { seenInside = plat::GetCurrentThreadId(); });
  ASSERT_TRUE(thread.Started());
  const plat::ThreadId id = thread.Id();
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(thread.Join(plat::INFINITE));
  EXPECT_EQ(seenInside, id);
  EXPECT_NE(id, plat::GetCurrentThreadId());
  EXPECT_FALSE(thread.Started());
  EXPECT_EQ(thread.Id(), 0u);
}

TEST(Thread, IdsAreNeverReused) {
  std::vector<plat::ThreadId> ids;
  for (int i = 0; i < 5; ++i) {
    plat::Thread thread([] {});
    ids.push_back(thread.Id());
    thread.Join();
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(Thread, JoinTimeOutDetachesAHungThreadWithoutKillingIt) {
  auto release = std::make_shared<plat::Event>(true);
  auto finished = std::make_shared<plat::Event>(true);
  plat::Thread thread([release, finished] {
    release->Wait();
    finished->Set();
  });
  EXPECT_FALSE(thread.Join(20));
  EXPECT_FALSE(thread.Started());  // the handle let go of it
  EXPECT_TRUE(thread.Join(0));     // nothing left to wait for
  release->Set();
  EXPECT_TRUE(finished->Wait());   // the detached thread was still alive and finished its body
}

TEST(Thread, BelowNormalPriorityRaisesTheThreadsNiceValue) {
  const int processNice = getpriority(PRIO_PROCESS, 0);
  // Tests started under `nice -n 19` have no lower priority left to give the thread.
  if (processNice >= 19) GTEST_SKIP() << "the process already runs at the lowest priority";
  plat::Event prioritySet(true);
  int niceInside = 0;
  plat::Thread thread([&] {
    prioritySet.Wait();
    niceInside = OwnNice();
  });
  EXPECT_TRUE(thread.SetPriority(plat::THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(thread.GetPriority(), plat::THREAD_PRIORITY_BELOW_NORMAL);
  prioritySet.Set();
  thread.Join();
  EXPECT_GT(niceInside, processNice);
  EXPECT_EQ(OwnNice(), processNice);  // only that one thread changed
}

TEST(Thread, PriorityOutsideTheRangeOrWithoutThreadIsRefused) {
  plat::Thread none;
  EXPECT_FALSE(none.SetPriority(plat::THREAD_PRIORITY_NORMAL));
  plat::Thread thread([] {});
  EXPECT_FALSE(thread.SetPriority(plat::THREAD_PRIORITY_HIGHEST + 1));
  // Raising may be refused by the system: still not an error.
  EXPECT_TRUE(thread.SetPriority(plat::THREAD_PRIORITY_HIGHEST));
}

TEST(CriticalSection, IsReentrantAndTheScopedLockLeavesOnException) {
  plat::CriticalSection cs;
  try {
    CCriticalSectionLock outer(&cs);
    CCriticalSectionLock inner(cs);  // the same thread enters again
    throw 1;
  } catch (int) {
  }
  std::atomic<bool> enteredElsewhere = false;
  plat::Thread other([&] {
    enteredElsewhere = cs.TryEnter();
    if (enteredElsewhere) cs.Leave();
  });
  other.Join();
  EXPECT_TRUE(enteredElsewhere);
}

}  // namespace
