// The position columns on a running engine: the engine start registers every column class, and the
// positions grid's "Summary" row is asked of the engine thread with WM_ENGINE_AGGREGATE_COLUMN.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string_view>
#include <vector>

#include "columns/descriptions/ColumnDescriptions.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/events/EventQueue.h"
#include "engine/instance/EngineCalls.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "engine/positions/Trade.h"
#include "tests/support/ColumnsScope.h"
#include "tests/support/TestTrades.h"

namespace {

// Deliver does nothing, so events from the engine are dropped. The test reads only the answers to
// its calls.
class CQuietQueue final : public CEventQueue {
 protected:
  void Deliver(int) override {}
};

// m_columns is declared before the manager, so it is built first and destroyed after it. TearDown
// also resets the manager explicitly, and Initialize answers 1 on success.
class PositionColumnsEngine : public testing::Test {
 protected:
  void SetUp() override {
    m_pManager = std::make_unique<CEngineManager>();
    ASSERT_EQ(m_pManager->Initialize(), 1);
  }
  void TearDown() override { m_pManager.reset(); }

  CColumnsScope m_columns;
  std::unique_ptr<CEngineManager> m_pManager;
};

}  // namespace

// Each kind's prototype count must match exactly, and each prototype's description must match the
// description table for its kind and id. The 18 position classes are the same ones listed in the
// position column tests.
TEST_F(PositionColumnsEngine, TheEngineStartRegistersEveryColumnClassWithItsDescription) {
  const struct {
    int kind;
    std::size_t count;
  } kKinds[] = {{COLUMN_KIND_ASSET, 41}, {COLUMN_KIND_OPTION, 41}, {COLUMN_KIND_POSITION, 18}};
  for (const auto& k : kKinds) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind);
    std::vector<IIndicatorColumn*> vColumns;
    GetColumnPrototypeRegistry().GetPrototypes(k.kind, vColumns);
    EXPECT_EQ(vColumns.size(), k.count);
    for (IIndicatorColumn* pColumn : vColumns) {
      const auto& column = *static_cast<const CIndicatorColumnBase*>(pColumn);
      EXPECT_EQ(std::u16string_view(column.GetDescription()), LookupColumnDescription(k.kind, column.GetId()))
          << "id " << column.GetId();
    }
  }
}

TEST_F(PositionColumnsEngine, SummaryRowThroughTheEngineThread) {
  CEngineInstance* pInstance = m_pManager->CreateInstance();
  ASSERT_NE(pInstance, nullptr);
  CQuietQueue queue;
  pInstance->SetEventSink(&queue);
  const CEngineCalls calls(pInstance->GetWindow());
  // AddTrade answers 0 on success here, while SetAsset and AddPosition answer 1.
  ASSERT_EQ(calls.SetAsset(u"XYZ", 3, 0, 1.0), 1);  // with Pos1
  ASSERT_EQ(calls.AddPosition(u"Pos2", 0), 1);
  ASSERT_EQ(calls.AddPosition(u"Pos3", 0), 1);
  const tagTRADE kFirst = Buy(u"XYZ", 100, 40.0);
  const tagTRADE kSecond = Buy(u"XYZ", 10, 45.0);
  ASSERT_EQ(calls.AddTrade(u"Pos1", &kFirst), 0);
  ASSERT_EQ(calls.AddTrade(u"Pos2", &kSecond), 0);

  // Paid 4000 and 450; Pos3 has no trades and so no value.
  CValueRecord record;
  ASSERT_EQ(calls.AggregateColumn(COLUMN_KIND_POSITION, u"Gross In Actual", &record, 0), 1);
  // The two trades pay 100 x 40 and 10 x 45: -4000 - 450 = -4450. Pos3 adds nothing, and the same
  // sum is the maximum loss.
  EXPECT_DOUBLE_EQ(record.Values().GetAt(0).DoubleValue(), -4450.0);
  ASSERT_EQ(calls.AggregateColumn(COLUMN_KIND_POSITION, u"Max Gain-Loss", &record, 0), 1);
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), DBL_MAX);
  EXPECT_DOUBLE_EQ(record.Values().GetAt(1).DoubleValue(), -4450.0);
  // Shares alone have no expiration; a column without a summary answers 0.
  EXPECT_EQ(calls.AggregateColumn(COLUMN_KIND_POSITION, u"Days to Near Expiration", &record, 0), 0);
  EXPECT_EQ(calls.AggregateColumn(COLUMN_KIND_POSITION, u"Position Status", &record, 0), 0);

  // The instance is destroyed before TearDown resets the manager.
  EXPECT_EQ(m_pManager->DestroyInstance(pInstance), 1);
}
