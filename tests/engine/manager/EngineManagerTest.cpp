#include "engine/manager/EngineManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/ColumnPrototypes.h"
#include "engine/protocol/EngineMessageDisposal.h"
#include "engine/protocol/EngineMessages.h"
#include "platform/text/Strings.h"
#include "platform/threads/Event.h"
#include "tests/support/FakeDataVendor.h"

namespace {

using plat::U16;
using Clock = std::chrono::steady_clock;

// A heap payload that counts the copies alive, so a test sees whether a disposal freed it.
struct Payload {
  static inline std::atomic<int> s_nLive{0};
  Payload() { ++s_nLive; }
  ~Payload() { --s_nLive; }
};

// Test messages that carry a payload in wparam, with their disposers: a Payload, and a call that
// the disposal runs (a way to run test code on the engine thread).
constexpr plat::UINT WM_TEST_PAYLOAD = plat::WM_USER + 900;
constexpr plat::UINT WM_TEST_RUN = plat::WM_USER + 901;
constexpr plat::UINT WM_TEST_NO_PAYLOAD = plat::WM_USER + 902;

void DisposePayload(plat::WPARAM wParam, plat::LPARAM) { delete reinterpret_cast<Payload*>(wParam); }

void RunAndDispose(plat::WPARAM wParam, plat::LPARAM) {
  std::unique_ptr<std::function<void()>> pCall(reinterpret_cast<std::function<void()>*>(wParam));
  (*pCall)();
}

plat::WPARAM NewPayload() { return reinterpret_cast<plat::WPARAM>(new Payload); }

template <typename Predicate>
bool WaitUntil(Predicate predicate) {
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!predicate()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class EngineManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEngineMessageDisposer(WM_TEST_PAYLOAD, &DisposePayload);
    RegisterEngineMessageDisposer(WM_TEST_RUN, &RunAndDispose);
  }

  void SetUp() override {
    m_pManager = std::make_unique<CEngineManager>();
    ASSERT_EQ(m_pManager->Initialize(), 1);
  }

  void TearDown() override { EXPECT_TRUE(WaitUntil([] { return Payload::s_nLive == 0; })) << "a payload leaked"; }

  // Posts call to run on the engine thread through an instance window and waits until it ran.
  void RunOnEngineThread(CEngineInstance* pThrough, std::function<void()> call) {
    plat::Event done(true, false);
    auto* pCall = new std::function<void()>([&call, &done] {
      call();
      done.Set();
    });
    ASSERT_TRUE(plat::PostMessage(pThrough->GetWindow(), WM_TEST_RUN, reinterpret_cast<plat::WPARAM>(pCall), 0));
    done.Wait();
  }

  std::unique_ptr<CEngineManager> m_pManager;
};

TEST(GetEngineManagerTest, RacingFirstCallsStartOneEngineThatIsReadyOnReturn) {
  constexpr int kCallers = 8;
  struct Seen {
    CEngineManager* pManager = nullptr;
    plat::HWND hWnd = nullptr;
    plat::ThreadId dwThread = 0;
    plat::ThreadId dwWindowOwner = 0;
  };
  std::vector<Seen> vSeen(kCallers);
  std::latch start(kCallers);
  std::vector<std::thread> vCallers;
  for (int i = 0; i < kCallers; ++i) {
    vCallers.emplace_back([&, i] {
      start.arrive_and_wait();
      CEngineManager* pManager = GetEngineManager();
      vSeen[i] = {pManager, pManager->GetWindow(), pManager->GetThreadId(),
                  plat::GetWindowThreadId(pManager->GetWindow())};
    });
  }
  for (std::thread& caller : vCallers) caller.join();

  ASSERT_NE(vSeen[0].pManager, nullptr);
  ASSERT_NE(vSeen[0].hWnd, nullptr);
  ASSERT_NE(vSeen[0].dwThread, 0u);
  for (const Seen& seen : vSeen) {
    EXPECT_EQ(seen.pManager, vSeen[0].pManager);
    EXPECT_EQ(seen.hWnd, vSeen[0].hWnd);
    EXPECT_EQ(seen.dwThread, vSeen[0].dwThread);
    EXPECT_EQ(seen.dwWindowOwner, seen.dwThread) << "the manager window must exist on the engine thread on return";
  }

  CEngineInstance* pInstance = GetEngineManager()->CreateInstance();
  ASSERT_NE(pInstance, nullptr);
  EXPECT_EQ(GetEngineManager()->DestroyInstance(pInstance), 1);
}

// The engine knows no column class: each engine start runs the registration routine the program
// entered, on the process's prototype registry; a start of a running engine does not run it again,
// and without a routine a start registers nothing.
std::atomic<int> g_nColumnRegistrations{0};
std::atomic<CColumnPrototypeRegistry*> g_pRegisteredInto{nullptr};

void CountColumnRegistration(CColumnPrototypeRegistry& registry) {
  g_pRegisteredInto = &registry;
  ++g_nColumnRegistrations;
}

TEST(EngineStartTest, EachStartRunsTheEnteredColumnRegistrationOnTheProcessRegistry) {
  const ColumnPrototypeRegistration entered = GetColumnPrototypeRegistration();
  SetColumnPrototypeRegistration(CountColumnRegistration);
  {
    CEngineManager first;
    ASSERT_EQ(first.Initialize(), 1);
    EXPECT_EQ(first.Initialize(), 1);
    EXPECT_EQ(g_nColumnRegistrations, 1);
    EXPECT_EQ(g_pRegisteredInto, &GetColumnPrototypeRegistry());
  }
  {
    CEngineManager second;
    ASSERT_EQ(second.Initialize(), 1);
    EXPECT_EQ(g_nColumnRegistrations, 2);
  }
  SetColumnPrototypeRegistration(nullptr);
  {
    CEngineManager unregistered;
    ASSERT_EQ(unregistered.Initialize(), 1);
    EXPECT_EQ(g_nColumnRegistrations, 2);
  }
  SetColumnPrototypeRegistration(entered);
}

TEST_F(EngineManagerTest, DataSourcesAreFoundByNameIgnoringCaseAndNamesAreUnique) {
  FakeDataVendor korvane(u"Korvane");
  FakeDataVendor korvaneShouting(u"KORVANE");
  FakeDataVendor brisklane(u"Brisklane");
  EXPECT_EQ(m_pManager->RegisterDataSource(&korvane), 1);
  EXPECT_EQ(m_pManager->RegisterDataSource(&korvaneShouting), 0);
  EXPECT_EQ(m_pManager->RegisterDataSource(&brisklane), 1);
  EXPECT_EQ(m_pManager->RegisterDataSource(&korvane), 0);
  EXPECT_EQ(m_pManager->RegisterDataSource(nullptr), 0);

  struct Lookup {
    const char* szName;
    IDataVendor* pExpected;
  };
  const Lookup lookups[] = {
      {"Korvane", &korvane},  {"korvane", &korvane},     {"kOrVaNe", &korvane},  {"BRISKLANE", &brisklane},
      {"Korvan", nullptr},    {"Korvane ", nullptr},     {"", nullptr},          {"dalmux", nullptr},
  };
  for (const Lookup& lookup : lookups) {
    EXPECT_EQ(m_pManager->FindDataSource(U16(lookup.szName)), lookup.pExpected) << lookup.szName;
  }
}

TEST_F(EngineManagerTest, UnregisteredSourceIsNeverCalledAgainAndFreesItsName) {
  FakeDataVendor korvane(u"Korvane");
  FakeDataVendor replacement(u"korvane");
  ASSERT_EQ(m_pManager->RegisterDataSource(&korvane), 1);
  m_pManager->UnregisterDataSource(&korvane);
  const int nGetInfoCalls = korvane.CountCalls("GetInfo");

  EXPECT_EQ(m_pManager->FindDataSource(u"Korvane"), nullptr);
  EXPECT_EQ(m_pManager->RegisterDataSource(&replacement), 1);
  EXPECT_EQ(m_pManager->FindDataSource(u"KORVANE"), &replacement);
  EXPECT_EQ(korvane.CountCalls("GetInfo"), nGetInfoCalls);
}

TEST_F(EngineManagerTest, ConcurrentRegistrationsAllLand) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5;
  std::vector<std::unique_ptr<FakeDataVendor>> vSources;
  for (int i = 0; i < kThreads * kPerThread; ++i) {
    vSources.push_back(std::make_unique<FakeDataVendor>(U16("Source" + std::to_string(i))));
  }
  std::latch start(kThreads);
  std::vector<std::thread> vThreads;
  for (int t = 0; t < kThreads; ++t) {
    vThreads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
        EXPECT_EQ(m_pManager->RegisterDataSource(vSources[i].get()), 1);
        EXPECT_EQ(m_pManager->FindDataSource(U16("SOURCE" + std::to_string(i))), vSources[i].get());
      }
    });
  }
  for (std::thread& thread : vThreads) thread.join();
  for (int i = 0; i < kThreads * kPerThread; ++i) {
    EXPECT_EQ(m_pManager->FindDataSource(U16("source" + std::to_string(i))), vSources[i].get());
  }
}

TEST_F(EngineManagerTest, InstancesLiveOnTheEngineThreadAndAreDestroyedOnce) {
  CEngineInstance* pFirst = m_pManager->CreateInstance();
  CEngineInstance* pSecond = m_pManager->CreateInstance();
  ASSERT_NE(pFirst, nullptr);
  ASSERT_NE(pSecond, nullptr);
  EXPECT_NE(pFirst, pSecond);
  EXPECT_NE(pFirst->GetWindow(), pSecond->GetWindow());
  EXPECT_EQ(plat::GetWindowThreadId(pFirst->GetWindow()), m_pManager->GetThreadId());
  EXPECT_EQ(CEngineManager::FromWindow(pFirst->GetWindow()), m_pManager.get());
  EXPECT_EQ(CEngineManager::FromWindow(m_pManager->GetWindow()), m_pManager.get());

  plat::HWND hFirst = pFirst->GetWindow();
  EXPECT_EQ(m_pManager->DestroyInstance(pFirst), 1);
  EXPECT_EQ(m_pManager->DestroyInstance(pFirst), 0);  // already destroyed: never read again
  EXPECT_EQ(m_pManager->DestroyInstance(nullptr), 0);
  EXPECT_TRUE(WaitUntil([&] { return !plat::IsWindow(hFirst); })) << "the destroyed instance's window stays";

  EXPECT_TRUE(plat::IsWindow(pSecond->GetWindow()));
  EXPECT_EQ(m_pManager->DestroyInstance(pSecond), 1);
}

TEST_F(EngineManagerTest, DestroyingAnInstanceStopsItsRefreshTimer) {
  CEngineInstance* pInstance = m_pManager->CreateInstance();
  CEngineInstance* pOther = m_pManager->CreateInstance();
  ASSERT_NE(pInstance, nullptr);
  ASSERT_NE(pOther, nullptr);
  plat::HWND hWnd = pInstance->GetWindow();
  ASSERT_EQ(plat::SetTimer(hWnd, ENGINE_REFRESH_TIMER, 1000), ENGINE_REFRESH_TIMER);

  bool bTimerWasRunning = true;
  RunOnEngineThread(pOther, [&] {
    EXPECT_EQ(m_pManager->DestroyInstance(pInstance), 1);
    bTimerWasRunning = plat::KillTimer(hWnd, ENGINE_REFRESH_TIMER);
  });
  EXPECT_FALSE(bTimerWasRunning);
  EXPECT_EQ(m_pManager->DestroyInstance(pOther), 1);
}

TEST_F(EngineManagerTest, MessagesToADestroyedInstanceAnswerZeroAndFreeTheirPayload) {
  CEngineInstance* pInstance = m_pManager->CreateInstance();
  CEngineInstance* pOther = m_pManager->CreateInstance();
  ASSERT_NE(pInstance, nullptr);
  ASSERT_NE(pOther, nullptr);
  plat::HWND hWnd = pInstance->GetWindow();

  // On the engine thread, so the destroyed instance's window is certainly still there: payloads
  // posted before and after the destruction are handled after it (the earlier one reaches the
  // window and finds no instance; the later one, queued behind the window's removal, is dropped with
  // the window and freed by its class's discard procedure), one sent afterwards is answered at once.
  plat::LRESULT nSentPayload = -1;
  plat::LRESULT nSentPlain = -1;
  RunOnEngineThread(pOther, [&] {
    ASSERT_TRUE(plat::PostMessage(hWnd, WM_TEST_PAYLOAD, NewPayload(), 0));
    ASSERT_EQ(m_pManager->DestroyInstance(pInstance), 1);
    ASSERT_TRUE(plat::PostMessage(hWnd, WM_TEST_PAYLOAD, NewPayload(), 0));
    nSentPayload = plat::SendMessage(hWnd, WM_TEST_PAYLOAD, NewPayload(), 0);
    nSentPlain = plat::SendMessage(hWnd, WM_TEST_NO_PAYLOAD, 7, 9);
  });
  EXPECT_EQ(nSentPayload, 0);
  EXPECT_EQ(nSentPlain, 0);
  EXPECT_TRUE(WaitUntil([] { return Payload::s_nLive == 0; }));

  // From another thread afterwards: either the window still takes the message and the payload is
  // disposed of, or the window is gone, the post fails and the payload stays with the poster.
  plat::WPARAM late = NewPayload();
  if (!plat::PostMessage(hWnd, WM_TEST_PAYLOAD, late, 0)) DisposePayload(late, 0);
  EXPECT_TRUE(WaitUntil([] { return Payload::s_nLive == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return !plat::IsWindow(hWnd); }));
  EXPECT_EQ(m_pManager->DestroyInstance(pOther), 1);
}

TEST_F(EngineManagerTest, UnknownMessagesGetTheDefaultResult) {
  CEngineInstance* pInstance = m_pManager->CreateInstance();
  ASSERT_NE(pInstance, nullptr);
  // WM_USER+24 and +25 are numbers the engine protocol leaves unused.
  const plat::UINT messages[] = {plat::WM_USER + 24, plat::WM_USER + 25, WM_TEST_NO_PAYLOAD, plat::WM_NULL};
  for (plat::UINT nMessage : messages) {
    EXPECT_EQ(plat::SendMessage(m_pManager->GetWindow(), nMessage, 1, 2), 0) << nMessage;
    EXPECT_EQ(plat::SendMessage(pInstance->GetWindow(), nMessage, 1, 2), 0) << nMessage;
  }
  EXPECT_EQ(m_pManager->DestroyInstance(pInstance), 1);
}

TEST_F(EngineManagerTest, ShutDownWithAHungEngineThreadGivesUpAfterFiveSeconds) {
  CEngineInstance* pHung = m_pManager->CreateInstance();
  CEngineInstance* pOther = m_pManager->CreateInstance();
  ASSERT_NE(pHung, nullptr);
  ASSERT_NE(pOther, nullptr);
  plat::HWND hManagerWindow = m_pManager->GetWindow();
  // Outlive the test: the engine thread is left running with them.
  static auto* pEntered = new plat::Event(true, false);
  static auto* pRelease = new plat::Event(true, false);
  static auto* pLeft = new plat::Event(true, false);

  // The engine thread hangs in the disposal of a message to a destroyed instance, after it has
  // destroyed the last instance, so nothing is left to its owners.
  auto* pHang = new std::function<void()>([this, pOther] {
    m_pManager->DestroyInstance(pOther);
    pEntered->Set();
    pRelease->Wait();
    pLeft->Set();
  });
  plat::HWND hHung = pHung->GetWindow();
  RunOnEngineThread(pOther, [&] {
    ASSERT_EQ(m_pManager->DestroyInstance(pHung), 1);
    ASSERT_TRUE(plat::PostMessage(hHung, WM_TEST_RUN, reinterpret_cast<plat::WPARAM>(pHang), 0));
  });
  ASSERT_TRUE(pEntered->Wait(20000));

  Clock::time_point started = Clock::now();
  m_pManager.reset();
  double dSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_GE(dSeconds, 4.5);
  EXPECT_LT(dSeconds, 30.0);

  pRelease->Set();
  ASSERT_TRUE(pLeft->Wait(20000));
  // The thread, left on its own, finds no manager behind its windows and ends at its quit message.
  EXPECT_TRUE(WaitUntil([&] { return !plat::IsWindow(hManagerWindow); }));
}

}  // namespace
