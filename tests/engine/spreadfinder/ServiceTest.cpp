/*
 * Drives CPositionIDKeeper end to end through FakeWindow. Each request goes to a worker that
 * searches a candidate chain strategy by strategy and posts results, progress and an end marker to
 * the window. The tests check the content and order of the messages, and resubmits and cancels
 * from inside handlers on either threading mode. They also cover windows that hold or drop
 * messages, stopping the keeper, catalogue walking, position identification, the process-wide
 * entry points and the critical-error path. Each Service test owns a fresh keeper built from the
 * catalogue text, and destroying the keeper ends its worker.
 */
#include "engine/spreadfinder/PositionIDKeeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <latch>
#include <thread>

#include "FakeWindow.h"
#include "engine/spreadfinder/SpreadfinderApi.h"
#include "platform/text/Strings.h"
#include "resources/strategies/StrategyCatalogue.h"

namespace {

using namespace spreadfinder_test;
using PositionIndicatorID::CPositionIDKeeper;
using Messages = std::vector<ReceivedMessage>;

// Bid, ask and last all get the same price; the default expiry key gives every option of
// SmallChain the same expiration.
tagSPREADFINDERCANDIDATE Option(const char* symbol, bool put, double strike, double price, std::int32_t expiryKey = 30) {
  tagSPREADFINDERCANDIDATE c;
  c.symbol.Assign(plat::U16(symbol));
  c.isPut = put;
  c.strike = strike;
  c.bid = c.ask = c.last = price;
  c.expiryKey = expiryKey;
  return c;
}

// Calls and puts at 40, 45, 50 and 55, one expiration, priced 1 each.
SpreadfinderCandidateList SmallChain() {
  SpreadfinderCandidateList list;
  for (double strike : {40.0, 45.0, 50.0, 55.0}) {
    // Symbols are formed from the integer strike, such as C40 and P40.
    const std::string k = std::to_string(static_cast<int>(strike));
    list.push_back(Option(("C" + k).c_str(), false, strike, 1.0));
    list.push_back(Option(("P" + k).c_str(), true, strike, 1.0));
  }
  return list;
}

// A chain large enough that a four-leg search takes a while.
SpreadfinderCandidateList LargeChain() {
  // The chain holds 8 expirations × 40 strikes × 2 sides = 640 options, with strikes 20 to 59,
  // prices rising from 0.50 to 0.89, and expiry keys 30 to 240.
  SpreadfinderCandidateList list;
  for (int expiry = 0; expiry < 8; ++expiry)
    for (int i = 0; i < 40; ++i)
      for (bool put : {false, true})
        list.push_back(Option(((put ? "P" : "C") + std::to_string(expiry) + "_" + std::to_string(i)).c_str(), put,
                              20.0 + i, 0.5 + 0.01 * i, 30 * (expiry + 1)));
  return list;
}

std::vector<std::u16string> Names(std::initializer_list<const char*> names) {
  std::vector<std::u16string> result;
  for (const char* name : names) result.push_back(plat::U16(name));
  return result;
}

bool EndedFor(const Messages& messages, unsigned id) {
  for (const ReceivedMessage& m : messages)
    if (m.IsEnd() && m.RequestId() == id) return true;
  return false;
}

std::vector<std::string> ResultsFor(const Messages& messages, unsigned id) {
  std::vector<std::string> results;
  for (const ReceivedMessage& m : messages)
    if (m.IsResult() && m.RequestId() == id) results.push_back(m.match);
  return results;
}

void WaitUntilIdle(const CPositionIDKeeper& keeper) {
  // Polls for up to about 20 seconds, one millisecond at a time, and returns without failing if
  // the keeper is still busy.
  for (int i = 0; i < 20000 && keeper.IsBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class Service : public ::testing::Test {
 protected:
  std::unique_ptr<CPositionIDKeeper> m_keeper = std::make_unique<CPositionIDKeeper>(StrategyCatalogueText());
};

TEST_F(Service, RequestWithoutStrategiesYieldsOnlyTheEndMarker) {
  auto window = std::make_shared<FakeWindow>();
  // An empty strategy list searches nothing, so the only message is the end marker.
  m_keeper->SubmitRequest(window, 7, SmallChain(), {}, 10000);
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 7); }));
  const Messages messages = window->Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The end marker carries the request id 7 in the low 16 bits that RequestId reads, with the
  // upper bits set, and it has no match pointer.
  EXPECT_EQ(messages[0].wParam, 0xFFFF0007u);
  EXPECT_EQ(messages[0].lParam, 0);
}

TEST_F(Service, StrategiesThatFindNothingSendNoResultAndNoProgress) {
  auto window = std::make_shared<FakeWindow>();
  // SmallChain has no stock and one expiration, so neither the covered call nor the calendar can
  // match, and the unknown name is skipped without a message.
  m_keeper->SubmitRequest(window, 1, SmallChain(), Names({"Covered Call Write", "Calendar Call Long", "No Such Strategy"}), 10000);
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 1); }));
  EXPECT_EQ(window->Messages().size(), 1u);
}

// One strategy with three matches: the first report sends no progress (0 is not above 0), then 25
// and 50 before the second and third match; the end marker follows.
TEST_F(Service, ResultsComeWithRisingProgressAndAnEndMarker) {
  auto window = std::make_shared<FakeWindow>();
  // The quantity of each match is the amount divided by the leg's price: 1000 / 2.0 = 500, 1000 /
  // 1.0 = 1000, and 1000 / 0.5 = 2000.
  SpreadfinderCandidateList calls = {Option("C40", false, 40, 2.0), Option("C45", false, 45, 1.0), Option("C50", false, 50, 0.5)};
  m_keeper->SubmitRequest(window, 3, calls, Names({"Call Long"}), 1000);
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 3); }));
  std::vector<std::string> seen;
  for (const ReceivedMessage& m : window->Messages()) {
    EXPECT_EQ(m.RequestId(), 3u);
    if (m.IsProgress()) {
      // The high 16 bits of lParam carry 100, and the low 16 bits carry the progress value.
      EXPECT_EQ(m.lParam >> 16, 100);
      seen.push_back("progress " + std::to_string(m.lParam & 0xFFFF));
    } else {
      seen.push_back(m.IsEnd() ? "end" : m.match);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Call Long: C40 500", "progress 25", "Call Long: C45 1000", "progress 50",
                                            "Call Long: C50 2000", "end"}));
}

TEST_F(Service, EverySearchedStrategyReportsItsMatches) {
  auto window = std::make_shared<FakeWindow>();
  // Every leg in SmallChain costs 1, so a two-leg match of 100000 gets 100000 / 2 = 50000 of each
  // leg; the straddle matches once per strike, and the spread matches C40/C45 and C50/C55.
  m_keeper->SubmitRequest(window, 9, SmallChain(), Names({"Bull Call Spread", "Straddle Long"}), 100000);
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 9); }));
  EXPECT_EQ(ResultsFor(window->Messages(), 9),
            (std::vector<std::string>{"Bull Call Spread: C40 50000 C45 50000", "Bull Call Spread: C50 50000 C55 50000",
                                      "Straddle Long: C40 50000 P40 50000", "Straddle Long: C45 50000 P45 50000",
                                      "Straddle Long: C50 50000 P50 50000", "Straddle Long: C55 50000 P55 50000"}));
}

// A second submit while a strategy is being searched abandons that search; the new request starts
// from its first strategy and runs to its end.
TEST_F(Service, ResubmitDuringASearchStartsTheNewRequestAfresh) {
  auto window = std::make_shared<FakeWindow>();
  m_keeper->SubmitRequest(window, 1, LargeChain(), Names({"Jelly Roll", "Condor Long Put", "Call Long"}), 100000);
  // Waits until the worker is busy so that the second submit arrives while the first search is
  // running.
  for (int i = 0; i < 20000 && !m_keeper->IsBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m_keeper->SubmitRequest(window, 2, SmallChain(), Names({"Bull Call Spread", "Straddle Long"}), 100000);
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 2); }));
  // The replaced request never receives its end marker.
  EXPECT_FALSE(EndedFor(window->Messages(), 1));
  EXPECT_EQ(ResultsFor(window->Messages(), 2).size(), 6u);
}

// The window submits again from inside its handler, on its own thread and on the worker's.
TEST_F(Service, ResubmitFromTheHandlerReplacesTheRunningRequest) {
  for (auto threading : {FakeWindow::Threading::kOwnThread, FakeWindow::Threading::kWorkerThread}) {
    auto window = std::make_shared<FakeWindow>(threading);
    std::atomic<bool> resubmitted{false};
    // The reaction holds only a weak reference so the window does not own itself through it, and
    // exchange makes the resubmit happen once even if several results arrive.
    window->SetReaction([&, weak = std::weak_ptr<FakeWindow>(window)](const ReceivedMessage& m) {
      if (m.RequestId() == 1 && m.IsResult() && !resubmitted.exchange(true))
        m_keeper->SubmitRequest(weak.lock(), 2, SmallChain(), Names({"Bull Call Spread"}), 100000);
    });
    m_keeper->SubmitRequest(window, 1, SmallChain(), Names({"Call Long", "Put Long", "Straddle Long"}), 100000);
    ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 2); }));
    const Messages messages = window->Messages();
    EXPECT_FALSE(EndedFor(messages, 1));
    // Only the result that triggered the resubmit arrives for request 1.
    EXPECT_EQ(ResultsFor(messages, 1).size(), 1u) << "nothing of the old request after the resubmit";
    EXPECT_EQ(ResultsFor(messages, 2).size(), 2u);
    // Clears the reaction so it cannot run after this round's locals are gone.
    window->SetReaction(nullptr);
  }
}

TEST_F(Service, CancelFromTheHandlerStopsEverythingOfTheRequest) {
  auto window = std::make_shared<FakeWindow>();
  // The request is cancelled by the window's raw pointer from inside the handler of its first
  // result.
  window->SetReaction([&, raw = window.get()](const ReceivedMessage& m) {
    if (m.IsResult()) m_keeper->CancelRequest(raw);
  });
  m_keeper->SubmitRequest(window, 4, SmallChain(), Names({"Call Long", "Put Long"}), 100000);
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return !m.empty(); }));
  // After the keeper is idle and destroyed, no late message can arrive, so the single recorded
  // result is final.
  WaitUntilIdle(*m_keeper);
  m_keeper.reset();  // the worker has ended: nothing more can arrive
  EXPECT_EQ(window->Messages().size(), 1u);
}

// A window whose thread is busy elsewhere leaves the message queued; cancelling from that thread's
// side withdraws it, so the worker goes on at once and the window later finds it abandoned.
TEST_F(Service, CancelWithdrawsAMessageTheWindowHasNotHandled) {
  auto held = std::make_shared<FakeWindow>();
  // While held, the window leaves the first delivery queued and unrun, and WaitForQueued confirms
  // that the worker posted it.
  held->Hold();
  m_keeper->SubmitRequest(held, 5, SmallChain(), Names({"Call Long"}), 100000);
  ASSERT_TRUE(held->WaitForQueued(1));
  m_keeper->CancelRequest(held.get());

  auto other = std::make_shared<FakeWindow>();
  m_keeper->SubmitRequest(other, 6, SmallChain(), Names({"Put Long"}), 100000);
  // The other window is served while the held window's delivery is still waiting in its queue.
  ASSERT_TRUE(other->WaitFor([](const Messages& m) { return EndedFor(m, 6); })) << "the worker is not stuck";

  held->Release();
  // Once released, the withdrawn delivery is found abandoned and records no message.
  ASSERT_TRUE(held->WaitForAbandoned(1));
  EXPECT_EQ(held->DeliveriesFoundAbandoned(), 1);
  EXPECT_TRUE(held->Messages().empty());
}

// The handler blocks; the window's side cancels and resubmits meanwhile without waiting for the
// worker, and the new request is served once the handler returns.
TEST_F(Service, BlockedHandlerDoesNotBlockSubmitOrCancel) {
  auto window = std::make_shared<FakeWindow>();
  // The entered latch signals that the handler of request 1 is running, and the release latch
  // keeps it blocked until the test lets it go.
  std::latch entered(1), release(1);
  window->SetReaction([&](const ReceivedMessage& m) {
    if (m.RequestId() == 1) {
      entered.count_down();
      release.wait();
    }
  });
  m_keeper->SubmitRequest(window, 1, SmallChain(), Names({"Call Long"}), 100000);
  entered.wait();
  // These calls run on the test thread while the window's thread is blocked in the handler, and
  // none of them waits for the handler to return.
  m_keeper->CancelRequest(window.get());
  m_keeper->SubmitRequest(window, 2, SmallChain(), Names({"Put Long"}), 100000);
  m_keeper->CancelRequest(window.get());
  m_keeper->SubmitRequest(window, 3, SmallChain(), Names({"Put Long"}), 100000);
  release.count_down();
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 3); }));
  // Request 1 delivered one result before the handler blocked, request 2 was cancelled before any
  // result, and request 3 gets a Put Long result for each of the four puts.
  EXPECT_EQ(ResultsFor(window->Messages(), 1).size(), 1u);
  EXPECT_TRUE(ResultsFor(window->Messages(), 2).empty());
  EXPECT_EQ(ResultsFor(window->Messages(), 3).size(), 4u);
}

// A new request submitted from the handler of the end marker must survive the end of the old one.
TEST_F(Service, RequestSubmittedWhileThePreviousOneFinishesIsNotLost) {
  for (auto threading : {FakeWindow::Threading::kOwnThread, FakeWindow::Threading::kWorkerThread}) {
    auto window = std::make_shared<FakeWindow>(threading);
    window->SetReaction([&, weak = std::weak_ptr<FakeWindow>(window)](const ReceivedMessage& m) {
      // The end marker of each id from 1 to 4 submits the next id, so a lost submit would stop the
      // chain before id 5 ends.
      if (m.IsEnd() && m.RequestId() < 5)
        m_keeper->SubmitRequest(weak.lock(), static_cast<std::uint16_t>(m.RequestId() + 1), SmallChain(),
                                Names({"Call Long"}), 100000);
    });
    m_keeper->SubmitRequest(window, 1, SmallChain(), Names({"Call Long"}), 100000);
    ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 5); }));
    // Call Long matches each of the four calls of SmallChain, so every id in the chain needs four
    // results.
    for (unsigned id = 1; id <= 5; ++id) EXPECT_EQ(ResultsFor(window->Messages(), id).size(), 4u) << id;
    window->SetReaction(nullptr);
  }
}

// While one window submits and cancels over and over, another window's search loses nothing.
TEST_F(Service, OneWindowsCancelNeverSkipsAnotherWindowsStrategy) {
  auto steady = std::make_shared<FakeWindow>();
  auto restless = std::make_shared<FakeWindow>();
  const auto strategies = Names({"Call Long", "Put Long", "Bull Call Spread", "Straddle Long", "Bear Put Spread",
                                 "Call Short", "Put Short", "Straddle Short"});
  m_keeper->SubmitRequest(steady, 1, SmallChain(), strategies, 100000);
  // Runs at most 300 submit and cancel rounds and stops early once the steady request has ended.
  for (int i = 0; i < 300 && !EndedFor(steady->Messages(), 1); ++i) {
    m_keeper->SubmitRequest(restless, static_cast<std::uint16_t>(i), SmallChain(), strategies, 100000);
    std::this_thread::yield();
    m_keeper->CancelRequest(restless.get());
  }
  ASSERT_TRUE(steady->WaitFor([](const Messages& m) { return EndedFor(m, 1); }));
  // 4 + 4 + 2 + 4 + 2 + 4 + 4 + 4 matches on the small chain.
  EXPECT_EQ(ResultsFor(steady->Messages(), 1).size(), 28u);
}

// Windows that vanish without cancelling: nothing reaches them, their requests still run out, and
// other windows are served.
TEST_F(Service, WindowDestroyedMidSearch) {
  for (auto threading : {FakeWindow::Threading::kOwnThread, FakeWindow::Threading::kWorkerThread}) {
    auto doomed = std::make_shared<FakeWindow>(threading);
    // The large chain keeps the search running when the window is dropped.
    m_keeper->SubmitRequest(doomed, 1, LargeChain(), Names({"Call Long", "Put Long", "Bull Call Spread"}), 100000);
    ASSERT_TRUE(doomed->WaitFor([](const Messages& m) { return !m.empty(); }));
    // Drops the test's reference mid-search without cancelling.
    doomed.reset();

    auto held = std::make_shared<FakeWindow>();
    held->Hold();
    m_keeper->SubmitRequest(held, 2, SmallChain(), Names({"Call Long"}), 100000);
    ASSERT_TRUE(held->WaitForQueued(1));
    held.reset();  // destroyed with a message queued and unhandled

    auto survivor = std::make_shared<FakeWindow>();
    m_keeper->SubmitRequest(survivor, 3, SmallChain(), Names({"Put Long"}), 100000);
    ASSERT_TRUE(survivor->WaitFor([](const Messages& m) { return EndedFor(m, 3); }));
    // Put Long matches each of the four puts, so the survivor gets all four results.
    EXPECT_EQ(ResultsFor(survivor->Messages(), 3).size(), 4u);
  }
}

// Stopping ends the worker while it searches, and while it waits on a message nobody handles.
TEST_F(Service, StopEndsARunningSearchAndAPendingDelivery) {
  auto searching = std::make_shared<FakeWindow>();
  m_keeper->SubmitRequest(searching, 1, LargeChain(), Names({"Condor Long Call", "Condor Long Put", "Box Spread"}), 100000);
  // Waits until the worker is searching, then destroys the keeper in the middle of the search.
  for (int i = 0; i < 20000 && !m_keeper->IsBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m_keeper.reset();

  auto keeper = std::make_unique<CPositionIDKeeper>(StrategyCatalogueText());
  auto held = std::make_shared<FakeWindow>();
  held->Hold();
  keeper->SubmitRequest(held, 2, SmallChain(), Names({"Call Long"}), 100000);
  ASSERT_TRUE(held->WaitForQueued(1));
  // The keeper is destroyed while its delivery waits unhandled, and after the release the window
  // finds that delivery abandoned.
  keeper.reset();
  held->Release();
  ASSERT_TRUE(held->WaitForAbandoned(1));
  EXPECT_EQ(held->DeliveriesFoundAbandoned(), 1);
}

TEST_F(Service, RequestsAfterStopAreAcceptedButNotServed) {
  // After StopWorker, submit and cancel still return 0, whether or not the window has a request.
  m_keeper->StopWorker();
  auto window = std::make_shared<FakeWindow>();
  EXPECT_EQ(m_keeper->SubmitRequest(window, 1, SmallChain(), Names({"Call Long"}), 100000), 0);
  EXPECT_EQ(m_keeper->CancelRequest(window.get()), 0);
  EXPECT_EQ(m_keeper->CancelRequest(window.get()), 0) << "a window without a request changes nothing";
}

TEST_F(Service, NextStrategyWalksTheCatalogueInTextOrder) {
  int position = -3;
  // The second argument true limits the walk to exact definitions; from -3, the first call yields
  // Bear Call Spread and leaves the position at 1.
  const CHashedString* first = m_keeper->NextStrategy(&position, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->View(), u"Bear Call Spread");
  EXPECT_EQ(position, 1);

  position = 0;
  std::vector<std::u16string> names;
  // The 46 calls yield 45 names and then nullptr, and the position stays at 45 once the walk runs
  // out.
  for (int call = 0; call < 46; ++call) {
    const CHashedString* name = m_keeper->NextStrategy(&position, true);
    if (call < 45) {
      ASSERT_NE(name, nullptr) << call;
      names.emplace_back(name->View());
    } else {
      EXPECT_EQ(name, nullptr);
    }
  }
  EXPECT_EQ(position, 45);
  EXPECT_EQ(names[44], u"Put Ratio Back-Spread 1-3");
  EXPECT_EQ(names[32], u"Jelly Roll");
}

TEST_F(Service, DescriptionsAndIdentification) {
  // Descriptions are looked up by exact name, and an unknown name gives nullptr.
  ASSERT_NE(m_keeper->GetDescription(u"Call Long"), nullptr);
  EXPECT_NE(m_keeper->GetDescription(u"Call Long")->View().find(u"unlimited reward"), std::u16string_view::npos);
  EXPECT_EQ(m_keeper->GetDescription(u"Call long"), nullptr) << "names are exact";

  CTradeLeg bought, sold;
  bought.isBuy = 1;
  bought.quantity = sold.quantity = 100;
  bought.strike = 40;
  sold.strike = 45;
  // The legs are given sold first and bought second and are still identified as a Bull Call
  // Spread; five legs identify nothing, as in the match table.
  ASSERT_NE(m_keeper->IdentifyPosition({sold, bought}), nullptr);
  EXPECT_EQ(m_keeper->IdentifyPosition({sold, bought})->View(), u"Bull Call Spread");
  EXPECT_EQ(m_keeper->IdentifyPosition({bought, bought, bought, bought, bought}), nullptr);
}

// Definitions with looser quantity tests are tried first; among equals the text order holds.
TEST(ServiceCatalogue, IdentificationTriesLooserDefinitionsFirst) {
  // The third line has only two separators and is dropped, which leaves two definitions.
  const std::string text =
      "Spread Exact | buy 1 call & sell 2 call | str2 > str1 | same exp | exact\r\n"
      "Spread Loose | buy n calls & sell >n calls | str1 < str2 | same exp | loose\r\n"
      "broken line | without | enough separators\r\n";
  CPositionIDKeeper keeper(text);
  EXPECT_EQ(keeper.DefinitionCount(), 2u);
  CTradeLeg bought, sold;
  bought.isBuy = 1;
  bought.quantity = 100;
  sold.quantity = 200;
  bought.strike = 40;
  sold.strike = 45;
  ASSERT_NE(keeper.IdentifyPosition({bought, sold}), nullptr);
  // Both definitions fit 100 bought at 40 and 200 sold at 45, and the loose one wins although it
  // comes second in the text.
  EXPECT_EQ(keeper.IdentifyPosition({bought, sold})->View(), u"Spread Loose");

  int position = 0;
  // The exact walk sees only Spread Exact; from position 1 with false, the loose definition is
  // returned.
  EXPECT_EQ(keeper.NextStrategy(&position, true)->View(), u"Spread Exact");
  EXPECT_EQ(keeper.NextStrategy(&position, true), nullptr) << "the loose one is not exact";
  position = 1;
  EXPECT_EQ(keeper.NextStrategy(&position, false)->View(), u"Spread Loose");
}

TEST(ServiceCatalogue, WithoutDefinitionsSearchesFindNothing) {
  // A catalogue of only a comment line loads no definitions.
  CPositionIDKeeper keeper("' nothing but a comment\r\n");
  EXPECT_EQ(keeper.DefinitionCount(), 0u);
  auto window = std::make_shared<FakeWindow>();
  keeper.SubmitRequest(window, 1, SmallChain(), Names({"Call Long"}), 100000);
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 1); }));
  EXPECT_EQ(window->Messages().size(), 1u);
  // With no definitions, identification returns nullptr.
  EXPECT_EQ(keeper.IdentifyPosition({CTradeLeg{}}), nullptr);
}

TEST(ServiceEntryPoints, UseTheOneServiceOfTheProcess) {
  // Four threads call Instance at the same time, and all of them must get the same address.
  std::vector<CPositionIDKeeper*> seen(4);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &CPositionIDKeeper::Instance(); });
  for (auto& thread : threads) thread.join();
  for (CPositionIDKeeper* keeper : seen) EXPECT_EQ(keeper, seen[0]);

  int position = -3;
  // The first call from -3 is only checked for non-null; the second call gives the next exact
  // strategy.
  ASSERT_NE(SpreadfinderNextStrategy(&position), nullptr);
  EXPECT_EQ(std::u16string_view(SpreadfinderNextStrategy(&position)), u"Bear Put Spread");
  // The entry points return fallback text where the keeper gives nullptr.
  EXPECT_EQ(SpreadfinderGetDescription(u"Not A Strategy"), u"No Description Available");
  EXPECT_EQ(SpreadfinderIdentify({CTradeLeg{}, CTradeLeg{}, CTradeLeg{}, CTradeLeg{}, CTradeLeg{}}), u"complex");

  auto window = std::make_shared<FakeWindow>();
  // SpreadfinderSubmit returns 0 and serves the request like SubmitRequest.
  EXPECT_EQ(SpreadfinderSubmit(window, 11, SmallChain(), Names({"Bull Call Spread"}), 100000), 0);
  ASSERT_TRUE(window->WaitFor([](const Messages& m) { return EndedFor(m, 11); }));
  EXPECT_EQ(ResultsFor(window->Messages(), 11).size(), 2u);
  EXPECT_EQ(SpreadfinderCancel(window.get()), 0);
}

// A failure other than a cancellation ends the worker with the critical error; requests are still
// accepted afterwards.
TEST_F(Service, UnexpectedFailureEndsTheWorkerWithACriticalError) {
  // Queue throws on the first delivery, which is a failure other than a cancellation.
  struct ThrowingWindow : ISpreadfinderWindow {
    void Queue(CSpreadfinderDelivery) override { throw std::runtime_error("window broke"); }
  };
  std::mutex mutex;
  std::condition_variable reported;
  std::vector<std::u16string> texts;
  // The reporter is called from the worker, so the texts are guarded by the mutex and waited on
  // through the condition variable.
  m_keeper->SetErrorReporter([&](std::u16string_view title, std::u16string_view text) {
    std::lock_guard lock(mutex);
    texts.emplace_back(title);
    texts.emplace_back(text);
    reported.notify_all();
  });
  auto broken = std::make_shared<ThrowingWindow>();
  // The empty strategy list makes the end marker the first delivery, and queuing it throws.
  m_keeper->SubmitRequest(broken, 1, SmallChain(), {}, 100000);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(reported.wait_for(lock, std::chrono::seconds(30), [&] { return !texts.empty(); }));
  }
  EXPECT_EQ(texts.at(0), u"Spreadfinder");
  EXPECT_EQ(texts.at(1), u"Critical Error. Spreadfinder Service stopped.\nPlease re-launch application to get Spreadfinder Service running.");
  auto window = std::make_shared<FakeWindow>();
  // After the failure, submit still returns 0, but the window receives nothing, even after the
  // keeper is destroyed.
  EXPECT_EQ(m_keeper->SubmitRequest(window, 2, SmallChain(), {}, 100000), 0);
  m_keeper.reset();
  EXPECT_TRUE(window->Messages().empty());
}

}  // namespace
