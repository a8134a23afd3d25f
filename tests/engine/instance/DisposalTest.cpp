// Messages still on their way to an instance when it is destroyed: their heap payloads are freed
// (the sanitizer run reports any leak), and a continuous calculation's sink still gets its End and
// stays alive until then, though its owner let it go.

#include <memory>
#include <string>
#include <vector>

#include "engine/protocol/EngineMessages.h"
#include "tests/engine/instance/InstanceTestSupport.h"

namespace {

class DisposalTest : public InstanceTest {
 protected:
  // Runs work on the engine thread, inside the handling of a message to the instance, and returns
  // once everything that work posted has been handled.
  void OnEngineThread(std::function<void()> work) {
    auto pRunner = std::make_shared<CCountingSink>();
    pRunner->onBegin = std::move(work);
    ASSERT_EQ(m_pInstance->CalculateContinuous(0, u"", u"", pRunner, 0), 1);
    Flush();
    Flush();
  }
};

template <typename T>
plat::WPARAM Heap(T value) {
  return reinterpret_cast<plat::WPARAM>(new T(std::move(value)));
}

TEST_F(DisposalTest, PayloadsQueuedForADestroyedInstanceAreFreedAndItsSinksEnded) {
  CEngineInstance* pDoomed = m_pManager->CreateInstance();
  ASSERT_NE(pDoomed, nullptr);
  const plat::HWND hDoomed = pDoomed->GetWindow();
  std::weak_ptr<CCountingSink> pWatched;
  int nEndsSeen = -1;
  {
    auto pSink = std::make_shared<CCountingSink>();
    pSink->onEnd = [&nEndsSeen, raw = pSink.get()] { nEndsSeen = raw->nEnds + 1; };
    pWatched = pSink;
    CEngineManager* pManager = m_pManager.get();
    OnEngineThread([&, pSink]() mutable {
      // Queued behind this handler, so they arrive once the instance is gone.
      const CEngineCalls doomed(hDoomed);
      ASSERT_EQ(doomed.CalculateContinuous(1, u"IBM", u"Last", std::move(pSink), 4), 1);
      tagLASTBARSPAYLOAD bars;
      bars.vBars.resize(3);
      bars.nCount = 3;
      tagSERIESLIST list;
      list.strSymbol = u"IBM";
      ASSERT_TRUE(plat::PostMessage(hDoomed, WM_ENGINE_DATA, Heap(MakeQuote(u"IBM", 1.0)), 0));
      ASSERT_TRUE(plat::PostMessage(hDoomed, WM_ENGINE_LAST_BARS, Heap(std::u16string(u"IBM")),
                                    static_cast<plat::LPARAM>(Heap(bars))));
      ASSERT_TRUE(plat::PostMessage(hDoomed, WM_ENGINE_SERIES_INFO, Heap(list), 0));
      ASSERT_TRUE(plat::PostMessage(hDoomed, WM_ENGINE_OPTION_SYMBOLS, Heap(std::vector<tagOPTIONSYMBOL>(2)), 2));
      ASSERT_TRUE(plat::PostMessage(hDoomed, WM_ENGINE_CALCULATE, 1, static_cast<plat::LPARAM>(Heap(std::u16string(u"IBM")))));
      ASSERT_TRUE(plat::PostMessage(hDoomed, WM_ENGINE_END_DATA, 0, 0));
      ASSERT_EQ(pManager->DestroyInstance(pDoomed), 1);
    });
  }
  EXPECT_EQ(nEndsSeen, 1) << "the sink's End was not called once";
  EXPECT_TRUE(pWatched.expired()) << "the sink outlived its End";
  EXPECT_EQ(CEngineCalls(hDoomed).GetSymbolKind(u"IBM"), 0);
}

}  // namespace
