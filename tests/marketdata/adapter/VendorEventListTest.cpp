// The event multicaster: forwarding to every sink once, in order, and what removal guarantees while
// deliveries run on other threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "marketdata/adapter/VendorEventList.h"
#include "platform/messages/Window.h"
#include "tests/marketdata/adapter/AdapterTestSupport.h"

using adaptertest::RecordingSink;
using adaptertest::Signal;

namespace {

// Flattens each recorded event into "Kind:Text", so a whole delivery sequence compares as one
// vector; an event with empty text gives "Kind:", as in "EndData:".
std::vector<std::string> Kinds(const RecordingSink& sink) {
  std::vector<std::string> vKinds;
  for (const auto& event : sink.Events()) vKinds.push_back(event.strKind + ":" + event.strText);
  return vKinds;
}

}  // namespace

TEST(VendorEventList, ForwardsEachCallWithItsArgumentsToEverySinkInOrderOfAdding) {
  CVendorEventList list;
  RecordingSink first("first"), second("second");
  std::vector<std::string> vOrder;
  first.onEvent = [&](const adaptertest::SinkEvent&) { vOrder.push_back("first"); };
  second.onEvent = [&](const adaptertest::SinkEvent&) { vOrder.push_back("second"); };
  ASSERT_TRUE(list.Add(&second));
  // The sinks are added second then first, so "order of adding" means second's callback runs
  // before first's on every call.
  ASSERT_TRUE(list.Add(&first));

  tagsFundamentalData quote;
  quote.strSymbol = u"IBM";
  quote.dwMask = FD_LAST;
  const tagBAR bars[2] = {};
  tagSERIESLIST series;
  series.strSymbol = u"MSFT";
  tagOPTIONSYMBOL options[1];
  options[0].strSymbol = u"IBM AB";
  list.OnVendorData(&quote);
  list.OnVendorLastBars(u"SPX", bars, 2);
  list.OnVendorEndData();
  list.OnVendorNotify(2, nullptr);
  list.OnVendorSeriesInfo(&series);
  list.OnVendorOptionSymbols(options, 1);

  const std::vector<std::string> vExpected = {"Data:IBM",       "LastBars:SPX",       "EndData:",
                                              "Notify:2",       "SeriesInfo:MSFT",    "OptionSymbols:IBM AB"};
  EXPECT_EQ(Kinds(first), vExpected);
  EXPECT_EQ(Kinds(second), vExpected);
  // There are 6 calls to 2 sinks, so 12 entries. Second sits at each even index and first at each
  // odd one. This shows each call reaches every sink before the next call starts, rather than one
  // sink getting all calls first.
  ASSERT_EQ(vOrder.size(), 12u);
  for (std::size_t i = 0; i < vOrder.size(); i += 2) {
    EXPECT_EQ(vOrder[i], "second");
    EXPECT_EQ(vOrder[i + 1], "first");
  }
}

TEST(VendorEventList, ASinkAddedTwiceIsCalledOnceAndRemovedOnce) {
  CVendorEventList list;
  RecordingSink sink;
  EXPECT_TRUE(list.Add(&sink));
  // Adding a sink twice or adding null answers false, and neither adds an entry; that is why
  // EndData counts 1.
  EXPECT_FALSE(list.Add(&sink));
  EXPECT_FALSE(list.Add(nullptr));
  list.OnVendorEndData();
  EXPECT_EQ(sink.Count("EndData"), 1);

  EXPECT_TRUE(list.Remove(&sink));
  // Removing a sink that is no longer in the list answers false.
  EXPECT_FALSE(list.Remove(&sink));
  list.OnVendorEndData();
  EXPECT_EQ(sink.Count("EndData"), 1);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(VendorEventList, ASinkRemovedDuringADeliveryIsNotCalledAfterwards) {
  CVendorEventList list;
  RecordingSink remover("remover"), removed("removed"), self("self");
  int nRemoverCalls = 0;
  remover.onEvent = [&](const adaptertest::SinkEvent&) {
    // Remove answers true only on the remover's first call and false on its second. Removed was
    // added after the remover, so even the first delivery never reaches it.
    EXPECT_EQ(list.Remove(&removed), ++nRemoverCalls == 1);
  };
  // The sink removes itself from inside its own call. Remove must not wait for that running call
  // on the same thread, or it would wait on itself forever.
  self.onEvent = [&](const adaptertest::SinkEvent&) { EXPECT_TRUE(list.Remove(&self)); };
  list.Add(&remover);
  list.Add(&self);
  list.Add(&removed);

  list.OnVendorEndData();
  list.OnVendorEndData();

  EXPECT_EQ(remover.Count("EndData"), 2);
  EXPECT_EQ(self.Count("EndData"), 1);  // removed itself inside its first call, without waiting for itself
  EXPECT_EQ(removed.Count("EndData"), 0);
}

TEST(VendorEventList, RemovalFromAnotherThreadWaitsForTheRunningCallOfThatSink) {
  CVendorEventList list;
  RecordingSink sink;
  Signal entered, removing;
  std::atomic<bool> bCallReturned{false};
  sink.onEvent = [&](const adaptertest::SinkEvent&) {
    entered.Set();
    // The call holds on until the main thread is about to remove it, then sleeps 50 ms so Remove
    // starts while the call still runs. If Remove did not wait, bCallReturned would still be false
    // below.
    removing.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bCallReturned = true;
  };
  list.Add(&sink);

  std::thread delivery([&] { list.OnVendorEndData(); });
  ASSERT_TRUE(entered.Wait());
  removing.Set();
  EXPECT_TRUE(list.Remove(&sink));
  EXPECT_TRUE(bCallReturned) << "Remove returned while the sink was still running";
  delivery.join();

  // A delivery after the removal no longer reaches the sink, so the count stays at the 1 from the
  // first delivery.
  list.OnVendorEndData();
  EXPECT_EQ(sink.Count("EndData"), 1);
}

TEST(VendorEventList, ARemoverServesTheMessagesTheRunningSinkSendsIt) {
  // The sink sends a message to a window of the thread that removes it, and waits for the answer:
  // the removal must serve that message while it waits, or both threads would wait forever.
  static std::atomic<int> nServed{0};
  const auto pfnProc = [](plat::HWND, plat::UINT message, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    // The count is static because a captureless lambda is needed to convert to a window procedure.
    // The first WM_USER served answers 1.
    if (message == plat::WM_USER) return ++nServed;
    return 0;
  };
  ASSERT_NE(plat::RegisterClass(std::string_view("VendorEventListRemover"), pfnProc), 0);
  plat::HWND hwnd = plat::CreateWindow(std::string_view("VendorEventListRemover"));
  ASSERT_NE(hwnd, nullptr);

  CVendorEventList list;
  RecordingSink sink;
  Signal entered;
  plat::LRESULT answer = 0;
  sink.onEvent = [&](const adaptertest::SinkEvent&) {
    entered.Set();
    // SendMessage blocks the delivery thread until the window's thread serves the message. That
    // thread is the main thread, which is inside Remove at that point.
    answer = plat::SendMessage(hwnd, plat::WM_USER, 0, 0);
  };
  list.Add(&sink);

  std::thread delivery([&] { list.OnVendorEndData(); });
  ASSERT_TRUE(entered.Wait());
  // Remove returns only after the sink's call returns, and that call returns only once its message
  // is served. So this line passes only if Remove serves messages while it waits.
  EXPECT_TRUE(list.Remove(&sink));
  delivery.join();
  EXPECT_EQ(answer, 1);
  plat::DestroyWindow(hwnd);
  plat::UnregisterClass(u"VendorEventListRemover");
}

TEST(VendorEventList, NotificationsArriveOnTheThreadThatRaisesThem) {
  CVendorEventList list;
  RecordingSink sink;
  list.Add(&sink);
  plat::ThreadId idRaiser = 0;
  std::thread raiser([&] {
    idRaiser = plat::GetCurrentThreadId();
    list.OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT, nullptr);
  });
  raiser.join();
  const auto vEvents = sink.Events();
  ASSERT_EQ(vEvents.size(), 1u);
  EXPECT_EQ(vEvents[0].idThread, idRaiser);
  // The raiser's id must differ from the test thread's, so the match above cannot pass by chance.
  EXPECT_NE(vEvents[0].idThread, plat::GetCurrentThreadId());
}
