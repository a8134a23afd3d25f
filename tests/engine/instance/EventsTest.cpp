// What reaches the owner's event queue: one code per kind of change, each waiting at most once,
// nothing before the owner set its queue, and nothing for a batch that changes nothing.

#include <algorithm>
#include <set>
#include <vector>

#include "engine/protocol/EngineEvents.h"
#include "tests/engine/instance/InstanceTestSupport.h"

namespace {

bool NoDuplicates(const std::vector<int>& vCodes) {
  return std::set<int>(vCodes.begin(), vCodes.end()).size() == vCodes.size();
}

std::set<int> AsSet(const std::vector<int>& vCodes) { return {vCodes.begin(), vCodes.end()}; }

class EventsTest : public InstanceTest {};

TEST_F(EventsTest, ChangesReachTheQueueOnceEachWhateverTheirNumber) {
  EXPECT_TRUE(m_queue.Drain().empty()) << "the columns added before the queue was set were reported";

  // An instance without rows: an end of batch schedules nothing and raises nothing.
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  Deliver([](FakeDataVendor& clone) { clone.RaiseEndData(); });
  Flush();
  EXPECT_TRUE(m_queue.Drain().empty());

  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
  std::vector<int> vCodes = m_queue.Drain();
  EXPECT_TRUE(NoDuplicates(vCodes));
  EXPECT_EQ(AsSet(vCodes), (std::set<int>{ENGINE_EVENT_ASSET_SYMBOLS, ENGINE_EVENT_POSITION_SYMBOLS}));

  // Many quotes in many batches, the asset's columns shown: its values change, reported once.
  const EngineNameList active{u"Last", u"Scaled Last"};
  ASSERT_EQ(m_pInstance->SetActiveIndicators(1, &active), 1);
  const EngineNameList rows{u"IBM"};
  ASSERT_EQ(m_pInstance->SetActiveSymbols(1, &rows), 1);
  const int nPostsBefore = m_queue.PostCount();
  Deliver([](FakeDataVendor& clone) {
    for (int i = 0; i < 50; ++i) {
      clone.RaiseData(MakeQuote(u"IBM", 100.0 + i));
      clone.RaiseEndData();
    }
  });
  Flush();  // the calculations the batches asked for
  vCodes = m_queue.Drain();
  EXPECT_EQ(vCodes, std::vector<int>{ENGINE_EVENT_ASSET_VALUES});
  EXPECT_GT(m_queue.PostCount() - nPostsBefore, 1) << "the queue, not the instance, folds repeated codes";

  ASSERT_EQ(m_pInstance->AddPosition(nullptr, 0), 1);
  ASSERT_EQ(m_pInstance->RemovePosition(u"Pos2"), 1);
  EXPECT_EQ(m_queue.Drain(), std::vector<int>{ENGINE_EVENT_POSITION_SYMBOLS});
}

TEST_F(EventsTest, DestroyingTheInstanceReportsItsRowsAndColumnsGoing) {
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
  m_queue.Drain();
  ASSERT_EQ(m_pManager->DestroyInstance(m_pInstance), 1);
  m_pInstance = nullptr;
  const std::vector<int> vCodes = m_queue.Drain();
  EXPECT_TRUE(NoDuplicates(vCodes));
  EXPECT_EQ(AsSet(vCodes), (std::set<int>{ENGINE_EVENT_ASSET_SYMBOLS, ENGINE_EVENT_ASSET_COLUMNS,
                                          ENGINE_EVENT_OPTION_COLUMNS, ENGINE_EVENT_POSITION_SYMBOLS,
                                          ENGINE_EVENT_POSITION_COLUMNS}));
}

}  // namespace
