/*
 * Tests the message layer's posting, sending, dispatching, window destruction and window creation.
 * Each test either builds a WindowThread, which owns windows and runs their handler on its own
 * thread, or runs its steps on a fresh thread through OnFreshThread. The tests check delivery
 * order, who owns a posted payload, and that calls fail on targets that are gone. Events hold a
 * receiver inside its handler so that later messages queue behind it, and vectors the handler
 * writes are read only once the test has waited for the handler's thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/messages/Window.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"
#include "tests/platform/messages/WindowThread.h"

namespace {

using testing_support::CreateTestWindow;
using testing_support::Handler;
using testing_support::OnFreshThread;
using testing_support::WindowThread;
// kQuote carries a heap string in its wParam in two tests; in another it is the cue for the
// receiver to destroy its own window.
constexpr plat::UINT kPosted = plat::WM_USER + 1;
constexpr plat::UINT kSent = plat::WM_USER + 2;
constexpr plat::UINT kProbe = plat::WM_USER + 3;
constexpr plat::UINT kQuote = plat::WM_USER + 4;

// The receiver is held inside the first posted message while more posts and one send queue up; the
// send must be served before the waiting posts, and the posts to its two windows in posting order.
TEST(PostMessage, SentMessagesGoFirstAndPostsKeepTheirOrderAcrossWindows) {
  // holdFirst keeps the receiver inside post 0 until every other message is queued; inFirst tells
  // the test that it got there.
  plat::Event holdFirst(true);
  plat::Event inFirst(true);
  std::vector<std::string> order;  // written on the receiver thread, read after it ended
  WindowThread receiver(
      [&](plat::HWND hwnd, plat::UINT message, plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
        if (message != kPosted && message != kSent) return 0;
        // The low 16 bits of the handle tell the two windows apart, so each entry reads like
        // "post1@" plus that tag; the tag lambda below must build the same text.
        order.push_back((message == kSent ? "send" : "post") + std::to_string(w) + "@" +
                        std::to_string(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFF));
        // Only post 0 blocks; every later message is recorded and returns at once.
        if (message == kPosted && w == 0) {
          inFirst.Set();
          holdFirst.Wait();
        }
        return 0;
      },
      2);
  const plat::HWND w0 = receiver.Window(0), w1 = receiver.Window(1);
  auto tag = [](plat::HWND hwnd) { return "@" + std::to_string(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFF); };

  ASSERT_TRUE(plat::PostMessage(w0, kPosted, 0, 0));
  ASSERT_TRUE(plat::PostMessage(w1, kPosted, 1, 0));
  ASSERT_TRUE(plat::PostMessage(w0, kPosted, 2, 0));
  inFirst.Wait();  // the receiver is inside the first post, so what follows queues behind it

  // The sender's own window answers 1, so the test can learn when the sender has reached its
  // SendMessage.
  Handler probe = [](plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) -> plat::LRESULT { return 1; };
  plat::HWND senderWindow = nullptr;
  plat::Event senderReady(true);
  plat::Thread sender([&] {
    senderWindow = CreateTestWindow(&probe);
    senderReady.Set();
    plat::SendMessage(w1, kSent, 3, 0);
  });
  senderReady.Wait();
  // The sender thread runs no loop of its own, so it can answer this probe only while waiting
  // inside its SendMessage to w1; a reply of 1 therefore proves send3 is already queued.
  ASSERT_EQ(plat::SendMessage(senderWindow, kProbe, 0, 0), 1);  // the send is queued now
  // Post 4 is queued after send3 yet must come after it, behind posts 1 and 2.
  ASSERT_TRUE(plat::PostMessage(w1, kPosted, 4, 0));
  holdFirst.Set();
  // The sender's SendMessage returns only after the receiver has handled send3; Quit then ends the
  // loop, so order is complete when it is read.
  sender.Join();
  receiver.Quit(0);

  // Post 0 was being handled; send3 jumps ahead of the waiting posts, which then run in posting
  // order across both windows.
  const std::vector<std::string> expected = {"post0" + tag(w0), "send3" + tag(w1), "post1" + tag(w1),
                                             "post2" + tag(w0), "post4" + tag(w1)};
  EXPECT_EQ(order, expected);
}

TEST(PostMessage, APostedPayloadIsFreedByTheHandler) {
  plat::Event handled(true);
  std::string seen;
  WindowThread receiver([&](plat::HWND, plat::UINT message, plat::WPARAM w, plat::LPARAM) -> plat::LRESULT {
    if (message != kQuote) return 0;
    // The handler adopts the pointer, so the string is freed when the handler returns.
    std::unique_ptr<std::string> quote(reinterpret_cast<std::string*>(w));
    seen = *quote;
    handled.Set();
    return 0;
  });
  auto quote = std::make_unique<std::string>("IBM 101.25");
  ASSERT_TRUE(plat::PostMessage(receiver.Window(), kQuote, reinterpret_cast<plat::WPARAM>(quote.get()), 0));
  // Released only after the post succeeded; had the ASSERT failed, the unique_ptr would still free
  // it.
  quote.release();  // the message owns it now
  handled.Wait();
  EXPECT_EQ(seen, "IBM 101.25");
}

// Every way a target can be invalid: the post fails and the poster still owns (and frees) its payload.
TEST(PostMessage, AFailedPostLeavesThePayloadWithThePoster) {
  Handler ignore;
  plat::HWND destroyed = CreateTestWindow(&ignore);
  ASSERT_TRUE(plat::DestroyWindow(destroyed));
  plat::HWND ofEndedThread = nullptr;
  // This thread ends without destroying its window.
  plat::Thread owner([&] { ofEndedThread = CreateTestWindow(&ignore); });
  owner.Join();

  const struct {
    const char* name;
    plat::HWND hwnd;
  } targets[] = {{"no window", nullptr},
                 {"destroyed window", destroyed},
                 {"window of an ended thread", ofEndedThread},
                 {"never issued", reinterpret_cast<plat::HWND>(~std::uintptr_t{0} - 7)}};
  for (const auto& target : targets) {
    auto* payload = new std::string("payload");
    const bool posted = plat::PostMessage(target.hwnd, kQuote, reinterpret_cast<plat::WPARAM>(payload), 0);
    // The poster deletes the payload only when the post failed; the test expects every target to
    // fail.
    if (!posted) delete payload;
    EXPECT_FALSE(posted) << target.name;
  }
  plat::ThreadId withoutQueue = 0;
  // This thread created no window and has ended, so no queue exists for PostThreadMessage to
  // reach.
  plat::Thread plain([&] { withoutQueue = plat::GetCurrentThreadId(); });
  plain.Join();
  EXPECT_FALSE(plat::PostThreadMessage(withoutQueue, kQuote, 0, 0));
}

// The poster remembers the window it last used; that must not let a message through once the
// window is destroyed or its thread has ended.
TEST(PostMessage, FailsRightAfterASuccessfulPostOnceTheWindowWentAway) {
  // Atomic, since the receiver thread increments it while the test thread reads it.
  std::atomic<int> handled = 0;
  plat::Event windowDestroyed(true);
  auto windowThread = std::make_unique<WindowThread>(
      [&](plat::HWND hwnd, plat::UINT message, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
        if (message == kPosted) ++handled;
        if (message == kQuote) {
          plat::DestroyWindow(hwnd);
          windowDestroyed.Set();
        }
        return 1;
      },
      2);
  const plat::HWND destroyed = windowThread->Window(0), ofEndedThread = windowThread->Window(1);

  ASSERT_TRUE(plat::PostMessage(destroyed, kPosted, 0, 0));
  // The window is destroyed by its own thread, since DestroyWindow refuses callers from other
  // threads.
  ASSERT_TRUE(plat::PostMessage(destroyed, kQuote, 0, 0));  // destroys it on its own thread
  windowDestroyed.Wait();
  EXPECT_FALSE(plat::PostMessage(destroyed, kPosted, 0, 0));
  // A send to a gone window answers 0, not the handler's 1.
  EXPECT_EQ(plat::SendMessage(destroyed, kProbe, 0, 0), 0);

  ASSERT_TRUE(plat::PostMessage(ofEndedThread, kPosted, 0, 0));
  // Ends the receiver's thread while window 1 still exists.
  windowThread.reset();
  EXPECT_FALSE(plat::PostMessage(ofEndedThread, kPosted, 0, 0));
  EXPECT_EQ(plat::SendMessage(ofEndedThread, kProbe, 0, 0), 0);
  // Two: the post before the destroying kQuote, and the post to window 1 before reset; none after
  // either went through.
  EXPECT_EQ(handled, 2);
}

TEST(PostThreadMessage, QuitEndsTheLoopWithItsCodeAfterEarlierPosts) {
  std::atomic<int> handled = 0;
  WindowThread receiver([&](plat::HWND, plat::UINT message, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    if (message == kPosted) ++handled;
    return 0;
  });
  ASSERT_TRUE(plat::PostMessage(receiver.Window(), kPosted, 0, 0));
  ASSERT_TRUE(plat::PostMessage(receiver.Window(), kPosted, 0, 0));
  // The quit code comes back only after both earlier posts were handled.
  EXPECT_EQ(receiver.Quit(7), 7u);
  EXPECT_EQ(handled, 2);
}

TEST(PostThreadMessage, GetMessageReturnsZeroForQuitAndFillsTheCode) {
  OnFreshThread([&] {
    EXPECT_FALSE(plat::PostThreadMessage(plat::GetCurrentThreadId(), kPosted, 1, 2));  // no queue yet
    plat::PostQuitMessage(3);
    plat::MSG msg;
    // WM_QUIT makes GetMessage return 0, and the quit code arrives in wParam.
    EXPECT_EQ(plat::GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, plat::WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // A null MSG is refused with -1 rather than consumed.
    EXPECT_EQ(plat::GetMessage(nullptr, nullptr, 0, 0), -1);
  });
}

TEST(DispatchMessage, AThrowingProcedureAnswersZero) {
  OnFreshThread([&] {
    Handler thrower = [](plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
      // The layer must catch even a thrown non-std::exception, answer 0 and report the failure on
      // standard error.
      throw 42;  // not even a std::exception
    };
    plat::HWND hwnd = CreateTestWindow(&thrower);
    ASSERT_TRUE(plat::PostMessage(hwnd, kPosted, 0, 0));
    plat::MSG msg;
    ASSERT_EQ(plat::GetMessage(&msg, nullptr, 0, 0), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::DispatchMessage(&msg), 0);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    plat::DestroyWindow(hwnd);
  });
}

TEST(DestroyWindow, OnlyTheOwnerDestroysAndQueuedPostsGoWithTheWindow) {
  OnFreshThread([&] {
    std::vector<plat::UINT> seen;
    Handler record = [&](plat::HWND, plat::UINT message, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
      seen.push_back(message);
      return 0;
    };
    plat::HWND doomed = CreateTestWindow(&record);
    plat::HWND keeper = CreateTestWindow(&record);
    // Starts true, so the check fails if the other thread's DestroyWindow never ran.
    bool destroyedElsewhere = true;
    plat::Thread other([&] { destroyedElsewhere = plat::DestroyWindow(doomed); });
    other.Join();
    EXPECT_FALSE(destroyedElsewhere);

    ASSERT_TRUE(plat::PostMessage(doomed, kPosted, 0, 0));
    ASSERT_TRUE(plat::PostMessage(keeper, kQuote, 0, 0));
    EXPECT_TRUE(plat::DestroyWindow(doomed));
    // DestroyWindow delivered WM_DESTROY directly, and the doomed window's queued kPosted was
    // dropped without reaching its handler.
    EXPECT_EQ(seen, std::vector<plat::UINT>{plat::WM_DESTROY});
    plat::MSG msg;
    ASSERT_TRUE(plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.hwnd, keeper);  // the doomed window's post is gone
    EXPECT_FALSE(plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE));
    // A second destroy of the same handle fails.
    EXPECT_FALSE(plat::DestroyWindow(doomed));
    plat::DestroyWindow(keeper);
  });
}

TEST(CreateWindow, HandlesAreNeverReusedAndClassesMustExist) {
  OnFreshThread([&] {
    Handler ignore;
    std::set<plat::HWND> handles;
    // Each window is destroyed before the next is created, so a reused handle would show up as a
    // duplicate in the set.
    for (int i = 0; i < 20; ++i) {
      plat::HWND hwnd = CreateTestWindow(&ignore);
      ASSERT_NE(hwnd, nullptr);
      EXPECT_TRUE(handles.insert(hwnd).second);
      plat::DestroyWindow(hwnd);
    }
    EXPECT_EQ(plat::CreateWindow("NoSuchClass"), nullptr);
    EXPECT_EQ(plat::RegisterClass("velmoratestwindow", testing_support::TestWindowProc), 0);  // names ignore case
  });
}

}  // namespace
