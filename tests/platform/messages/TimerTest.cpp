/*
 * Checks that window timers on the messages layer deliver WM_TIMER to the window's owning thread.
 * The first test runs with no message loop, lets the timer come due several times, then pulls the
 * queue by hand with PeekMessage to see the order and count of what arrives. The second test arms
 * a timer on a WindowThread from the test's own thread and counts ticks in the handler. It also
 * checks that a timer id of 0 or a null window is refused.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/messages/Window.h"
#include "platform/threads/Event.h"
#include "platform/threads/Wait.h"
#include "tests/platform/messages/WindowThread.h"

namespace {

using testing_support::CreateTestWindow;
using testing_support::Handler;
using testing_support::OnFreshThread;
using testing_support::WindowThread;
constexpr plat::UINT kTimerPosted = plat::WM_USER + 1;

// While the owner is busy for several periods the timer comes due many times, yet the owner then
// finds queued posts first and exactly one tick.
TEST(SetTimer, TicksCoalesceWhileTheOwnerIsBusyAndComeAfterPosts) {
  OnFreshThread([&] {
    Handler ignore;
    plat::HWND hwnd = CreateTestWindow(&ignore);
    // On success SetTimer answers with the id it was given, here 5.
    ASSERT_EQ(plat::SetTimer(hwnd, 5, 100), 5u);
    plat::Sleep(450);  // busy: four periods pass
    ASSERT_TRUE(plat::PostMessage(hwnd, kTimerPosted, 0, 0));

    plat::MSG msg;
    // The post comes out first even though the timer came due long before it was made: a due tick
    // waits behind queued posts.
    ASSERT_TRUE(plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, kTimerPosted);
    ASSERT_TRUE(plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, plat::WM_TIMER);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(msg.hwnd, hwnd);
    // The queue is now empty, so the four or so due periods gave one WM_TIMER, not one per period.
    EXPECT_FALSE(plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE));

    EXPECT_TRUE(plat::KillTimer(hwnd, 5));
    // The timer is already gone, so killing it a second time fails.
    EXPECT_FALSE(plat::KillTimer(hwnd, 5));
    plat::DestroyWindow(hwnd);
  });
}

TEST(SetTimer, ArmedFromAnotherThreadTicksOnTheOwnerUntilKilled) {
  std::atomic<plat::ThreadId> tickedOn = 0;
  std::atomic<int> ticks = 0;
  plat::Event threeTicks(true);
  WindowThread owner([&](plat::HWND, plat::UINT message, plat::WPARAM id, plat::LPARAM) -> plat::LRESULT {
    if (message == plat::WM_TIMER && id == 9) {
      tickedOn = plat::GetCurrentThreadId();
      if (++ticks == 3) threeTicks.Set();
    }
    return 0;
  });
  // A 2 ms period lets three ticks arrive quickly. The handler runs on the owner's loop, which is
  // why tickedOn can be compared with owner.Id().
  ASSERT_EQ(plat::SetTimer(owner.Window(), 9, 2), 9u);
  EXPECT_TRUE(threeTicks.Wait());  // periodic
  EXPECT_TRUE(plat::KillTimer(owner.Window(), 9));
  EXPECT_EQ(tickedOn, owner.Id());
  // Both an id of 0 and a null window make SetTimer answer 0 instead of an id.
  EXPECT_EQ(plat::SetTimer(owner.Window(), 0, 10), 0u);
  EXPECT_EQ(plat::SetTimer(nullptr, 1, 10), 0u);
}

}  // namespace
