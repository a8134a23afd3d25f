#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/messages/Window.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"
#include "tests/platform/messages/WindowThread.h"

namespace {

using testing_support::CreateTestWindow;
using testing_support::Handler;
using testing_support::OnFreshThread;
using testing_support::WindowThread;
constexpr plat::UINT kAdd = plat::WM_USER + 1;
constexpr plat::UINT kPing = plat::WM_USER + 2;
constexpr plat::UINT kThrow = plat::WM_USER + 3;

TEST(SendMessage, CrossThreadRunsOnTheOwnerAndReturnsTheHandlersResult) {
  std::atomic<plat::ThreadId> ranOn = 0;
  WindowThread receiver([&](plat::HWND, plat::UINT message, plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
    if (message != kAdd) return 0;
    ranOn = plat::GetCurrentThreadId();
    return static_cast<plat::LRESULT>(w) + l;
  });
  EXPECT_EQ(plat::SendMessage(receiver.Window(), kAdd, 40, 2), 42);
  EXPECT_EQ(plat::SendMessage(receiver.Window(), kAdd, 5, -7), -2);
  EXPECT_EQ(ranOn, receiver.Id());
  EXPECT_EQ(plat::GetWindowThreadId(receiver.Window()), receiver.Id());
}

TEST(SendMessage, OnTheOwningThreadIsADirectNestedCall) {
  OnFreshThread([&] {
    int depth = 0;
    plat::HWND self = nullptr;
    Handler handler = [&](plat::HWND, plat::UINT message, plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
      if (message != kAdd) return 0;
      ++depth;
      // No message loop runs here: only a direct call can answer.
      return w == 0 ? depth : plat::SendMessage(self, kAdd, w - 1, 0);
    };
    self = CreateTestWindow(&handler);
    EXPECT_EQ(plat::SendMessage(self, kAdd, 3, 0), 4);
    EXPECT_TRUE(plat::DestroyWindow(self));
  });
}

// A sends to B, B's procedure sends back to A while A waits: A must serve it.
TEST(SendMessage, ReplyingThreadCanSendBackToTheWaitingSender) {
  plat::HWND a = nullptr, b = nullptr;
  WindowThread threadB([&](plat::HWND, plat::UINT message, plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
    return message == kAdd ? 10 * plat::SendMessage(a, kPing, w, 0) : 0;
  });
  b = threadB.Window();
  WindowThread threadA([&](plat::HWND, plat::UINT message, plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
    if (message == kAdd) return 1 + plat::SendMessage(b, kAdd, w, 0);
    if (message == kPing) return static_cast<plat::LRESULT>(w) + 2;
    return 0;
  });
  a = threadA.Window();
  EXPECT_EQ(plat::SendMessage(a, kAdd, 5, 0), 1 + 10 * 7);
}

TEST(SendMessage, TwoThreadsSendingToEachOtherAtOnceBothFinish) {
  constexpr plat::UINT kKick = plat::WM_USER + 9;
  plat::HWND windows[2] = {};
  std::atomic<int> answered = 0;
  plat::Event bothDone(true);
  auto makeHandler = [&](int self) {
    return [&, self](plat::HWND, plat::UINT message, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
      if (message == kPing) return 1;
      if (message == kKick) {
        for (int i = 0; i < 200; ++i) answered += static_cast<int>(plat::SendMessage(windows[1 - self], kPing, 0, 0));
        if (answered == 400) bothDone.Set();
      }
      return 0;
    };
  };
  WindowThread first(makeHandler(0)), second(makeHandler(1));
  windows[0] = first.Window();
  windows[1] = second.Window();
  ASSERT_TRUE(plat::PostMessage(windows[0], kKick, 0, 0));
  ASSERT_TRUE(plat::PostMessage(windows[1], kKick, 0, 0));
  EXPECT_TRUE(bothDone.Wait());
}

TEST(SendMessage, AThrowingProcedureAnswersZeroAndTheThreadKeepsServing) {
  WindowThread receiver([](plat::HWND, plat::UINT message, plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
    if (message == kThrow) throw std::runtime_error("bad record");
    return static_cast<plat::LRESULT>(w);
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(plat::SendMessage(receiver.Window(), kThrow, 5, 0), 0);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("bad record"), std::string::npos) << report;
  EXPECT_EQ(plat::SendMessage(receiver.Window(), kAdd, 6, 0), 6);
}

TEST(SendMessage, ToAWindowWhoseThreadEndedAnswersZeroAtOnce) {
  plat::HWND orphan = nullptr;
  Handler handler = [](plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) -> plat::LRESULT { return 1; };
  plat::Thread owner([&] { orphan = CreateTestWindow(&handler); });
  owner.Join();
  EXPECT_FALSE(plat::IsWindow(orphan));
  EXPECT_EQ(plat::GetWindowThreadId(orphan), 0u);
  EXPECT_EQ(plat::SendMessage(orphan, kAdd, 1, 1), 0);
  EXPECT_EQ(plat::SendMessage(nullptr, kAdd, 1, 1), 0);
}

// A send already queued when the receiving thread ends (without ever serving it) is answered 0.
TEST(SendMessage, BlockedSenderIsReleasedWhenTheReceiverThreadEnds) {
  plat::Event windowMade(true), endNow(true);
  plat::HWND target = nullptr;
  Handler never = [](plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) -> plat::LRESULT { return 99; };
  plat::Thread receiver([&] {
    target = CreateTestWindow(&never);
    windowMade.Set();
    endNow.Wait();  // no message loop: the send is never served
  });
  windowMade.Wait();

  // The sender owns a window too: a send to it is served only inside the sender's own wait, so when
  // the probe returns, the sender's message is known to be queued at the receiver.
  Handler probe = [](plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) -> plat::LRESULT { return 1; };
  plat::HWND senderWindow = nullptr;
  plat::Event senderReady(true);
  std::atomic<plat::LRESULT> answer = -1;
  plat::Thread sender([&] {
    senderWindow = CreateTestWindow(&probe);
    senderReady.Set();
    answer = plat::SendMessage(target, kAdd, 0, 0);
  });
  senderReady.Wait();
  ASSERT_EQ(plat::SendMessage(senderWindow, kPing, 0, 0), 1);
  endNow.Set();
  receiver.Join();
  sender.Join();
  EXPECT_EQ(answer, 0);
}

// Sends from a destructor that runs during its thread's exit, after the thread's own queue ended
// (as the destructors of long-lived objects do when they stop their helper threads at exit).
struct SendsOnExit {
  plat::HWND target = nullptr;
  plat::LRESULT* answer = nullptr;
  ~SendsOnExit() {
    if (target != nullptr) *answer = plat::SendMessage(target, kAdd, 1, 2);
  }
};
thread_local SendsOnExit sendsOnExit;

TEST(SendMessage, WorksFromCodeThatRunsLateInTheThreadsExit) {
  WindowThread receiver([](plat::HWND, plat::UINT message, plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
    return message == kAdd ? static_cast<plat::LRESULT>(w) + l : 0;
  });
  Handler ignore;
  plat::LRESULT answer = -1;
  plat::Thread exiting([&] {
    sendsOnExit.target = receiver.Window();  // constructed before the thread's queue, so destroyed after it
    sendsOnExit.answer = &answer;
    CreateTestWindow(&ignore);
  });
  exiting.Join();
  EXPECT_EQ(answer, 3);
}

}  // namespace
