// Posted messages dropped undelivered (their window destroyed, or their thread ended) reach the
// discard procedure of the window's class exactly once, on the dropping thread; delivered ones never do.

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/messages/Window.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"

namespace {

constexpr plat::UINT kPayload = plat::WM_USER + 1;

// What a discard procedure saw: the payload, the thread it ran on, and whether that thread could
// still post to its own queue from inside the procedure (it holds no lock of the layer).
struct Discarded {
  plat::WPARAM payload;
  plat::ThreadId thread;
  bool postedFromInside;
  bool operator==(const Discarded&) const = default;
};

std::mutex ledgerMutex;
std::vector<Discarded> discardedLedger;
std::vector<plat::WPARAM> deliveredLedger;  // written by the owning thread only, read after it ended

void RecordDiscard(plat::UINT message, plat::WPARAM wParam, plat::LPARAM) {
  if (message != kPayload) return;
  const plat::ThreadId self = plat::GetCurrentThreadId();
  const bool posted = plat::PostThreadMessage(self, plat::WM_NULL, 0, 0);
  std::lock_guard lock(ledgerMutex);
  discardedLedger.push_back({wParam, self, posted});
}

plat::LRESULT RecordDelivery(plat::HWND, plat::UINT message, plat::WPARAM wParam, plat::LPARAM) {
  if (message == kPayload) deliveredLedger.push_back(wParam);
  return 0;
}

enum class Drop { ByDestroyWindow, ByThreadEnd };

struct DiscardCase {
  const char* name;
  Drop drop;
  bool classDiscards;
  std::vector<plat::WPARAM> discarded;  // in posting order
  std::vector<plat::WPARAM> delivered;
  bool postedFromInside;
};

// Payloads 1, 2, 3 go to the doomed window, 4 to a window of the same thread that is kept, 5 to the
// thread itself. The owner delivers payload 1, then drops the doomed window or ends.
TEST(DiscardProcedure, EveryDroppedPostReachesItOnceOnTheDroppingThread) {
  plat::RegisterClass("VelmoraDiscardingWindow", RecordDelivery, RecordDiscard);  // 0 once registered: fine
  plat::RegisterClass("VelmoraPlainWindow", RecordDelivery);
  const DiscardCase cases[] = {
      {"window destroyed", Drop::ByDestroyWindow, true, {2, 3}, {1, 4}, true},
      {"thread ended", Drop::ByThreadEnd, true, {2, 4, 3}, {1}, false},
      {"window destroyed, class without discard procedure", Drop::ByDestroyWindow, false, {}, {1, 4}, false},
      {"thread ended, class without discard procedure", Drop::ByThreadEnd, false, {}, {1}, false},
  };
  for (const DiscardCase& c : cases) {
    SCOPED_TRACE(c.name);
    discardedLedger.clear();
    deliveredLedger.clear();
    plat::HWND doomed = nullptr, keeper = nullptr;
    plat::ThreadId ownerId = 0;
    plat::Event windowsReady(true), allPosted(true);
    plat::Thread owner([&] {
      const char* className = c.classDiscards ? "VelmoraDiscardingWindow" : "VelmoraPlainWindow";
      doomed = plat::CreateWindow(className);
      keeper = plat::CreateWindow(className);
      windowsReady.Set();
      allPosted.Wait();
      plat::MSG msg;
      if (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&msg);
      if (c.drop == Drop::ByThreadEnd) return;
      plat::DestroyWindow(doomed);
      while (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&msg);
      plat::DestroyWindow(keeper);
    });
    ownerId = owner.Id();
    windowsReady.Wait();
    EXPECT_NE(keeper, nullptr);  // no ASSERT before allPosted: the owner waits for it
    EXPECT_TRUE(plat::PostMessage(doomed, kPayload, 1, 0));
    EXPECT_TRUE(plat::PostMessage(doomed, kPayload, 2, 0));
    EXPECT_TRUE(plat::PostMessage(keeper, kPayload, 4, 0));
    EXPECT_TRUE(plat::PostThreadMessage(ownerId, kPayload, 5, 0));
    EXPECT_TRUE(plat::PostMessage(doomed, kPayload, 3, 0));
    allPosted.Set();
    owner.Join();

    EXPECT_FALSE(plat::PostMessage(doomed, kPayload, 6, 0)) << "a failed post stays with the poster";
    std::vector<Discarded> expected;
    for (plat::WPARAM payload : c.discarded) expected.push_back({payload, ownerId, c.postedFromInside});
    EXPECT_EQ(discardedLedger, expected);
    EXPECT_EQ(deliveredLedger, c.delivered);
  }
}

std::vector<plat::WPARAM> triedLedger;  // written and read by the test's own fresh thread

void ThrowingDiscard(plat::UINT, plat::WPARAM wParam, plat::LPARAM) {
  triedLedger.push_back(wParam);
  throw std::runtime_error("cannot free");
}

TEST(DiscardProcedure, AThrowingOneIsReportedAndTheOtherDroppedMessagesStillReachIt) {
  plat::Thread owner([] {
    triedLedger.clear();
    plat::RegisterClass("VelmoraThrowingDiscardWindow", RecordDelivery, ThrowingDiscard);
    plat::HWND hwnd = plat::CreateWindow("VelmoraThrowingDiscardWindow");
    EXPECT_TRUE(plat::PostMessage(hwnd, kPayload, 1, 0));
    EXPECT_TRUE(plat::PostMessage(hwnd, kPayload, 2, 0));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(plat::DestroyWindow(hwnd));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("discard procedure failed"), std::string::npos);
    EXPECT_EQ(triedLedger, (std::vector<plat::WPARAM>{1, 2}));
  });
  owner.Join();
}

}  // namespace
