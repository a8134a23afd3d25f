// The position messages of an engine instance, sent from the test thread to the engine thread: the
// trades change there, the owner hears of it through its queue, and the positions stream goes back
// and forth through the document's stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/events/EventQueue.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "engine/positions/Holding.h"
#include "engine/protocol/EngineEvents.h"
#include "platform/system/MemoryStream.h"
#include "tests/engine/positions/PositionsTestSupport.h"
#include "tests/support/ColumnsScope.h"

namespace {

// Keeps what the engine thread posted; the test thread drains it after each send returned.
class CCodeQueue final : public CEventQueue {
 public:
  std::vector<int> Drain() {
    // The list is cleared first, so each result holds only the codes this call delivered.
    m_vDelivered.clear();
    DeliverAll();
    return m_vDelivered;
  }

 protected:
  // DeliverAll calls Deliver on the test thread, once per posted code.
  void Deliver(int nCode) override { m_vDelivered.push_back(nCode); }

 private:
  std::vector<int> m_vDelivered;
};

// Tests check only whether an event code is present, not its order or count.
bool Holds(const std::vector<int>& vCodes, int nCode) {
  return std::find(vCodes.begin(), vCodes.end(), nCode) != vCodes.end();
}

class EnginePositions : public testing::Test {
 protected:
  // The test columns stay registered for the whole suite, not per test.
  static void SetUpTestSuite() { s_pColumns = std::make_unique<CColumnsScope>(RegisterPositionTestColumns); }
  static void TearDownTestSuite() { s_pColumns.reset(); }
  void SetUp() override {
    m_pManager = std::make_unique<CEngineManager>();
    ASSERT_EQ(m_pManager->StartThread(), 1);
    m_pInstance = m_pManager->CreateInstance();
    ASSERT_NE(m_pInstance, nullptr);
    // The sink is set before any call, so every event the engine posts reaches m_queue.
    m_pInstance->SetEventSink(&m_queue);
    m_calls = std::make_unique<CEngineCalls>(m_pInstance->GetWindow());
    ASSERT_EQ(m_calls->SetAsset(u"SPX", 3, 0, 1.0), 1);  // a new underlying starts with Pos1
    // Drops the events from SetAsset, so each test starts with an empty queue.
    m_queue.Drain();
  }
  void TearDown() override {
    // m_pInstance stays null when CreateInstance failed in SetUp, and then there is nothing to
    // destroy.
    if (m_pInstance != nullptr) {
      EXPECT_EQ(m_pManager->DestroyInstance(m_pInstance), 1);
    }
    m_pManager.reset();
  }

  // Expects the query to succeed; when it does not, the test fails and gets an empty list.
  std::vector<tagTRADE> Trades(const char16_t* pszPosition) {
    std::vector<tagTRADE> vTrades;
    EXPECT_EQ(m_calls->GetPositionTrades(pszPosition, &vTrades), 1);
    return vTrades;
  }

  std::unique_ptr<CEngineManager> m_pManager;
  CCodeQueue m_queue;
  CEngineInstance* m_pInstance = nullptr;
  std::unique_ptr<CEngineCalls> m_calls;
  static inline std::unique_ptr<CColumnsScope> s_pColumns;
};

}  // namespace

TEST_F(EnginePositions, TradesChangeOnTheEngineThreadAndTheOwnerHearsOfIt) {
  const tagTRADE kBuy = Buy(u"SPX", 100, 4000.0, 10);
  const tagTRADE kSell = Sell(u"SPX", 30, 4010.0, 20);
  // AddTrade accepts both trades, answering 0 for the first and 1 for the second; -1 means
  // refused.
  EXPECT_EQ(m_calls->AddTrade(u"Pos1", &kBuy), 0);
  EXPECT_TRUE(Holds(m_queue.Drain(), ENGINE_EVENT_POSITION_VALUES));
  EXPECT_EQ(m_calls->AddTrade(u"Pos1", &kSell), 1);
  EXPECT_EQ(Trades(u"Pos1"), (std::vector<tagTRADE>{kBuy, kSell}));

  CHolding holding;
  EXPECT_EQ(m_calls->GetHolding(u"Pos1", u"SPX", &holding), 1);
  // Buying 100 and then selling 30 first-in first-out leaves one long lot of 70 at the buy's
  // price, carrying the buy's last field 10.
  EXPECT_EQ(holding.GetLots(), (std::vector<tagTRADELOT>{{70, 4000.0, 1, 10}}));
  std::vector<std::u16string> vLegs;
  EXPECT_EQ(m_calls->GetPositionSymbols(u"Pos1", &vLegs), 1);
  EXPECT_EQ(vLegs, std::vector<std::u16string>{u"SPX"});

  EXPECT_EQ(m_calls->RemoveTrade(u"Pos1", 0), 1);
  // Index 5 is past the single remaining trade, so nothing is removed and the call answers 0.
  EXPECT_EQ(m_calls->RemoveTrade(u"Pos1", 5), 0);
  EXPECT_EQ(Trades(u"Pos1"), std::vector<tagTRADE>{kSell});
  const std::vector<tagTRADE> kSet{kBuy, kBuy};
  // The whole list is replaced, and the same trade may appear twice.
  EXPECT_EQ(m_calls->SetPositionTrades(u"Pos1", &kSet), 1);
  EXPECT_EQ(Trades(u"Pos1"), kSet);
  // Emptying the queue first means the next check sees only ClosePosition's events.
  m_queue.Drain();
  EXPECT_EQ(m_calls->ClosePosition(u"Pos1"), 1);
  EXPECT_TRUE(Holds(m_queue.Drain(), ENGINE_EVENT_POSITION_VALUES));
  // Closing clears the trades but keeps the position, since Trades still succeeds; with no trades,
  // GetHolding answers 0.
  EXPECT_TRUE(Trades(u"Pos1").empty());
  EXPECT_EQ(m_calls->GetHolding(u"Pos1", u"SPX", &holding), 0);
}

TEST_F(EnginePositions, RefusedTradesAndMissingPositionsChangeNothing) {
  const tagTRADE kBuy = Buy(u"SPX", 100, 4000.0);
  ASSERT_EQ(m_calls->AddTrade(u"Pos1", &kBuy), 0);
  m_queue.Drain();
  // Zero units, negative units, an empty symbol and a zero price are each refused. AddTrade
  // answers -1, and SetPositionTrades answers 0 for a list containing the trade, leaving the
  // trades and the queue unchanged.
  for (const tagTRADE& trade : {Buy(u"SPX", 0, 1.0), Sell(u"SPX", -10, 1.0), Buy(u"", 1, 1.0), Buy(u"SPX", 1, 0.0)}) {
    EXPECT_EQ(m_calls->AddTrade(u"Pos1", &trade), -1);
    const std::vector<tagTRADE> kWithIt{kBuy, trade};
    EXPECT_EQ(m_calls->SetPositionTrades(u"Pos1", &kWithIt), 0);
  }
  EXPECT_EQ(Trades(u"Pos1"), std::vector<tagTRADE>{kBuy});
  EXPECT_FALSE(Holds(m_queue.Drain(), ENGINE_EVENT_POSITION_VALUES));

  // An unknown position answers -1 to AddTrade and 0 to ClosePosition and GetPositionTrades.
  EXPECT_EQ(m_calls->AddTrade(u"Nowhere", &kBuy), -1);
  EXPECT_EQ(m_calls->ClosePosition(u"Nowhere"), 0);
  std::vector<tagTRADE> vTrades;
  EXPECT_EQ(m_calls->GetPositionTrades(u"Nowhere", &vTrades), 0);
}

TEST_F(EnginePositions, DefaultNamesAndTheStreamThroughTheEngine) {
  // With no name given, the position takes the next number from the counter.
  EXPECT_EQ(m_calls->AddPosition(nullptr, 0), 1);  // Pos2
  EXPECT_EQ(m_calls->AddPosition(u"Pos3", 4), 1);
  EXPECT_EQ(m_calls->AddPosition(nullptr, 0), 0);  // Pos3 is taken; the counter moves on to 4
  const tagTRADE kTrade = Sell(u"SPX C4000", 2, 12.5, 99);
  ASSERT_EQ(m_calls->AddTrade(u"Pos3", &kTrade), 0);

  plat::MemoryStream saved;
  ASSERT_EQ(m_calls->SavePositions(&saved), 1);
  const std::vector<std::uint8_t> kHeader = CBytes().I32(4).I32(3).bytes;  // counter 4; Pos1, Pos2, Pos3
  ASSERT_GE(saved.Bytes().size(), kHeader.size());
  EXPECT_TRUE(std::equal(kHeader.begin(), kHeader.end(), saved.Bytes().begin()));

  // A damaged stream leaves the positions as they were.
  plat::MemoryStream damaged(std::vector<std::uint8_t>(saved.Bytes().begin(), saved.Bytes().end() - 1));
  EXPECT_EQ(m_calls->LoadPositions(&damaged), 0);
  EXPECT_EQ(Trades(u"Pos3"), std::vector<tagTRADE>{kTrade});

  // A new underlying starts afresh; the saved stream brings everything back.
  ASSERT_EQ(m_calls->SetAsset(u"QQQ", 3, 0, 1.0), 1);
  std::vector<tagTRADE> vTrades;
  // After a new underlying, Pos3 no longer exists.
  EXPECT_EQ(m_calls->GetPositionTrades(u"Pos3", &vTrades), 0);
  m_queue.Drain();
  // Saving left the stream at its end, so it is rewound before loading.
  ASSERT_TRUE(saved.Seek(0, plat::SeekOrigin::Begin));
  EXPECT_EQ(m_calls->LoadPositions(&saved), 1);
  EXPECT_TRUE(Holds(m_queue.Drain(), ENGINE_EVENT_POSITION_SYMBOLS));
  EXPECT_EQ(Trades(u"Pos3"), std::vector<tagTRADE>{kTrade});
  EXPECT_TRUE(Trades(u"Pos2").empty());
  EXPECT_EQ(m_calls->AddPosition(nullptr, 0), 1);  // Pos4: the counter came back
  EXPECT_EQ(m_calls->RemovePosition(u"Pos4"), 1);
  // A null stream is refused with 0.
  EXPECT_EQ(m_calls->LoadPositions(nullptr), 0);
}
