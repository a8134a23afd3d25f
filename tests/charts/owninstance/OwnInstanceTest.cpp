// The own engine instance of a chart view: made through the document's provider on the source the
// document uses and given back whole; its event queue hands codes to the view as queued calls; a
// burst of option codes gives one replot once it has been quiet for the view's delay.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "charts/owninstance/ChartOwnInstance.h"
#include "engine/protocol/EngineEvents.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

TEST(ChartEventQueue, CodesReachTheViewAfterTheDrainOnceEachInOrder) {
  QObject view;
  std::vector<int> seen;
  CChartEventQueue queue(&view, [&](int nCode) { seen.push_back(nCode); });
  for (const int nCode : {5, 6, 5}) queue.Post(nCode);
  while (queue.DeliverNext()) {
  }
  EXPECT_TRUE(seen.empty()) << "a delivery is a queued call, not a call under the drain";
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, (std::vector<int>{5, 6}));
}

TEST(ChartEventQueue, ACodeStillQueuedWhenTheViewGoesIsDropped) {
  auto pView = std::make_unique<QObject>();
  std::vector<int> seen;
  CChartEventQueue queue(pView.get(), [&](int nCode) { seen.push_back(nCode); });
  queue.Post(6);
  queue.DeliverAll();
  pView.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(seen.empty());
}

class OwnInstance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pChain = std::make_unique<CChainDocument>(std::vector<int>{95, 100, 105});
    ASSERT_TRUE(s_pChain->Build()) << s_pChain->Error();
  }
  static void TearDownTestSuite() { s_pChain.reset(); }
  CChainDocument& Chain() { return *s_pChain; }

  QObject m_view;
  std::vector<qint64> m_replots;
  QElapsedTimer m_clock;
  CChartOwnInstance m_instance{&m_view, 200, [this] { m_replots.push_back(m_clock.elapsed()); }};

  static std::unique_ptr<CChainDocument> s_pChain;
};
std::unique_ptr<CChainDocument> OwnInstance::s_pChain;

TEST_F(OwnInstance, IsMadeOnTheDocumentsSourceAndGivenBackWhole) {
  const int nClones = Chain().Source().LiveClones();
  ASSERT_TRUE(m_instance.Create(Chain().Doc()));
  ASSERT_NE(m_instance.Engine(), nullptr);
  EXPECT_NE(m_instance.Engine(), Chain().Doc().Engine());
  EXPECT_TRUE(m_instance.IsDraining());
  EXPECT_EQ(Chain().Source().LiveClones(), nClones + 1) << "the instance selects the document's source";

  ASSERT_TRUE(m_instance.Load("XYZ", RES_DAILY, 1, {}));
  FakeDataVendor* pClone = Chain().Source().LastClone();
  ASSERT_NE(pClone, nullptr);
  pClone->WaitIdle();
  EXPECT_EQ(pClone->CountCalls("AdviseSymbol"), 1);
  std::u16string asset;
  EXPECT_EQ(m_instance.Engine()->GetAssetName(asset), 1);
  EXPECT_EQ(asset, u"XYZ");
  std::u16string docAsset;
  Chain().Doc().Engine()->GetAssetName(docAsset);
  EXPECT_EQ(docAsset, u"XYZ") << "the document keeps its own";

  m_instance.Release();
  EXPECT_EQ(m_instance.Engine(), nullptr);
  EXPECT_FALSE(m_instance.IsDraining());
  EXPECT_EQ(Chain().Source().LiveClones(), nClones);
}

TEST_F(OwnInstance, ABurstOfTenOptionCodesGivesOneReplotNoSoonerThan200msAfterTheLast) {
  ASSERT_TRUE(m_instance.Create(Chain().Doc()));
  m_clock.start();
  qint64 nLast = 0;
  // At least 15 ms apart, so the burst lasts most of the delay, and with the event loop still
  // meanwhile: however slowly a loaded machine runs the test, no quiet 200 ms falls inside it.
  for (int i = 0; i < 10; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    m_instance.OnEngineEvent(i % 2 == 0 ? ENGINE_EVENT_OPTION_SYMBOLS : ENGINE_EVENT_OPTION_VALUES);
    nLast = m_clock.elapsed();
  }
  // The replot's timer fires no sooner than its delay, and later on a busy machine: the test waits
  // for it, then long enough for a second one to have come.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_replots.empty(); }, 30000)) << "no replot";
  EXPECT_GE(m_replots[0] - nLast, 195);
  QTest::qWait(400);
  EXPECT_EQ(m_replots.size(), 1u);
}

TEST_F(OwnInstance, OnlyOptionCodesReplotAndTheyComeThroughTheQueue) {
  ASSERT_TRUE(m_instance.Create(Chain().Doc()));
  m_clock.start();
  for (const int nCode : {ENGINE_EVENT_ASSET_VALUES, ENGINE_EVENT_POSITION_VALUES, ENGINE_EVENT_OPTION_COLUMNS}) {
    m_instance.OnEngineEvent(nCode);
  }
  QTest::qWait(300);
  EXPECT_TRUE(m_replots.empty());

  m_instance.Queue().Post(ENGINE_EVENT_OPTION_VALUES);  // as the engine thread does
  m_instance.DrainEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_instance.IsReplotPending());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !m_replots.empty(); }, 30000)) << "no replot";
  EXPECT_EQ(m_replots.size(), 1u);
}

TEST_F(OwnInstance, ADocumentWithoutEngineMakesNone) {
  CVelmoraDoc doc(nullptr);
  EXPECT_FALSE(m_instance.Create(doc));
  EXPECT_EQ(m_instance.Engine(), nullptr);
  EXPECT_FALSE(m_instance.IsDraining());
}

}  // namespace
