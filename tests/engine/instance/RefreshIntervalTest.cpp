// When raw-field changes reach the columns: at once in real time (interval 0), at the next tick of
// the refresh timer otherwise. The 15-second case is driven by delivering the timer's message
// itself (the instance handles every WM_TIMER of its window as a tick), so the test need not wait
// 15 seconds; a one-second interval shows that the armed timer really ticks on the engine thread.

#include <chrono>
#include <thread>

#include "engine/protocol/EngineMessages.h"
#include "tests/engine/instance/InstanceTestSupport.h"

namespace {

constexpr int kRefreshedAsset = 1;

class RefreshIntervalTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
    ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
    ASSERT_EQ(m_pInstance->AddPosition(u"Hedge", 0), 1);
    Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"IBM", 100.0)); });
    ASSERT_TRUE(FieldRecord(kRefreshedAsset, u"IBM", u"Last").IsCurrent());
  }

  // Whether the asset's "Last" waits for a calculation, read without calculating it.
  bool LastIsPending() const { return FieldRecord(kRefreshedAsset, u"IBM", u"Last", 0).HasFlag(RECORD_FLAG_PENDING); }

  void Tick() const {
    ASSERT_TRUE(plat::PostMessage(m_pInstance->GetWindow(), plat::WM_TIMER, ENGINE_REFRESH_TIMER, 0));
    Flush();
  }
};

TEST_F(RefreshIntervalTest, InRealTimeAQuoteInvalidatesAtOnce) {
  ASSERT_EQ(m_pInstance->SetRefreshInterval(0), 1);
  Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"IBM", 101.0)); });
  EXPECT_TRUE(LastIsPending());
  EXPECT_DOUBLE_EQ(FieldRecord(kRefreshedAsset, u"IBM", u"Last").Values().GetAt(0).DoubleValue(), 101.0);
}

TEST_F(RefreshIntervalTest, EveryFifteenSecondsAQuoteWaitsForTheNextTick) {
  ASSERT_EQ(m_pInstance->SetRefreshInterval(15), 1);
  Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"IBM", 101.0)); });
  EXPECT_FALSE(LastIsPending());
  EXPECT_DOUBLE_EQ(FieldRecord(kRefreshedAsset, u"IBM", u"Last", 0).Values().GetAt(0).DoubleValue(), 100.0);

  Tick();
  EXPECT_TRUE(LastIsPending());
  EXPECT_DOUBLE_EQ(FieldRecord(kRefreshedAsset, u"IBM", u"Last").Values().GetAt(0).DoubleValue(), 101.0);

  // Back to real time: the next quote spreads without a tick.
  ASSERT_EQ(m_pInstance->SetRefreshInterval(0), 1);
  Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"IBM", 102.0)); });
  EXPECT_TRUE(LastIsPending());
}

TEST_F(RefreshIntervalTest, TheArmedTimerTicksOnTheEngineThread) {
  ASSERT_EQ(m_pInstance->SetRefreshInterval(1), 1);
  Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"IBM", 103.0)); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!LastIsPending() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(LastIsPending()) << "no tick of the refresh timer arrived";
}

}  // namespace
