// The quote field columns in a running engine: quotes from a data source reach an engine instance,
// its groups calculate the columns on the engine thread, and the client reads the values and their
// change flags with the engine's messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "engine/events/EventQueue.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "engine/protocol/EngineEvents.h"
#include "engine/protocol/EngineMessageDisposal.h"
#include "engine/values/ValueRecord.h"
#include "platform/registry/Registry.h"
#include "platform/threads/Event.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FakeDataVendor.h"

namespace {

using Clock = std::chrono::steady_clock;
using Names = std::vector<std::u16string>;

// The client's queue: remembers every code delivered.
class RecordingQueue final : public CEventQueue {
 public:
  // Delivers anything still queued first, so a code raised before this call is counted. Returns
  // true if any delivered code equals nCode; a code seen more than once counts the same as once.
  bool Seen(int nCode) {
    DeliverAll();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const int nSeen : m_vCodes) {
      if (nSeen == nCode) return true;
    }
    return false;
  }
  // Drains the queue before clearing, so codes raised by earlier steps cannot show up later. A
  // following Seen then answers only for what the test did after this call.
  void Forget() {
    DeliverAll();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vCodes.clear();
  }

 protected:
  // Each delivered code is appended under the mutex that Seen and Forget also hold, so a read
  // never sees the vector while it grows.
  void Deliver(int nCode) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vCodes.push_back(nCode);
  }

 private:
  std::mutex m_mutex;
  std::vector<int> m_vCodes;
};

// Polls until the predicate holds; false when it still does not after a generous deadline, which a
// working engine never comes near.
template <typename Predicate>
bool WaitUntil(Predicate predicate) {
  // The predicate is checked before the first sleep, so a condition that already holds returns at
  // once. Otherwise it is polled about every millisecond until it holds or 20 seconds have passed.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!predicate()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A message the instance does not handle: its disposal runs the call it carries, on the engine thread.
constexpr plat::UINT WM_TEST_RUN = plat::WM_USER + 901;

// Takes back ownership of the heap std::function whose address AddOption put in wParam. The
// unique_ptr deletes it after the call, and also if the call throws. The LPARAM is not used.
void RunAndDispose(plat::WPARAM wParam, plat::LPARAM) {
  std::unique_ptr<std::function<void()>> pCall(reinterpret_cast<std::function<void()>*>(wParam));
  (*pCall)();
}

constexpr std::int32_t kQuoteTime = 1781179200;  // 2026-06-11 12:00:00 UTC
constexpr std::int32_t kExpiration = 1784246400;  // 2026-07-17 00:00:00 UTC

// Bid and ask sit half a point either side of the last price. For example, 101.5 gives 101.0 and
// 102.0, the numbers the first test expects.
tagsFundamentalData AssetQuote(double dLast) {
  tagsFundamentalData quote;
  quote.strSymbol = u"IBM";
  quote.tTime = kQuoteTime;
  quote.dLast = dLast;
  quote.dBid = dLast - 0.5;
  quote.dAsk = dLast + 0.5;
  quote.nTotalVolume = 1200;
  quote.nOpenInterest = 0;  // none: the column has nothing to show
  quote.nAskSize = 300;
  quote.nBidSize = 700;
  // The mask says which fields the quote carries. Open interest is included, so its zero is
  // delivered rather than left out. Tests clear bits to send a quote without some fields.
  quote.dwMask = FD_TIME | FD_LAST | FD_BID | FD_ASK | FD_TOTAL_VOLUME | FD_OPEN_INTEREST | FD_ASK_SIZE | FD_BID_SIZE;
  return quote;
}

// The spread is 0.05 each side, so 2.5 gives 2.45 and 2.55. Unlike the asset, the option carries a
// nonzero open interest, 2500, which its column reports.
tagsFundamentalData OptionQuote(const char16_t* pszSymbol, double dLast) {
  tagsFundamentalData quote;
  quote.strSymbol = pszSymbol;
  quote.tTime = kQuoteTime;
  quote.dLast = dLast;
  quote.dBid = dLast - 0.05;
  quote.dAsk = dLast + 0.05;
  quote.nTotalVolume = 40;
  quote.nOpenInterest = 2500;
  quote.nAskSize = 300;
  quote.nBidSize = 20;
  quote.dwMask = FD_TIME | FD_LAST | FD_BID | FD_ASK | FD_TOTAL_VOLUME | FD_OPEN_INTEREST | FD_ASK_SIZE | FD_BID_SIZE;
  return quote;
}

class QuoteFieldEngine : public ::testing::Test {
 protected:
  // The disposer is registered once for the whole suite, so every WM_TEST_RUN that AddOption posts
  // runs its call. Teardown unregisters it by passing nullptr.
  static void SetUpTestSuite() { RegisterEngineMessageDisposer(WM_TEST_RUN, &RunAndDispose); }
  static void TearDownTestSuite() { RegisterEngineMessageDisposer(WM_TEST_RUN, nullptr); }

  // The order matters. The registry folder is set before the manager initialises. The source is
  // registered before the instance selects it by the name it was built with. The sink is attached
  // before any quote can raise an event. Every asset column the instance reports is made active,
  // so each quote field is calculated.
  void SetUp() override {
    plat::SetRegistryFolder(m_registryFolder.Path());
    ASSERT_EQ(m_manager.Initialize(), 1);
    ASSERT_EQ(m_manager.RegisterDataSource(&m_source), 1);
    m_pInstance = m_manager.CreateInstance();
    ASSERT_NE(m_pInstance, nullptr);
    m_pInstance->SetEventSink(&m_queue);
    ASSERT_EQ(m_pInstance->SelectDataSource(u"Korvane"), 1);
    ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
    const Names columns = ColumnNames(COLUMN_KIND_ASSET);
    ASSERT_EQ(m_pInstance->SetActiveIndicators(COLUMN_KIND_ASSET, &columns), 1);
  }

  // The null check covers a SetUp that failed before the instance existed. The instance is
  // destroyed before the source is waited on and unregistered, and the registry folder is reset
  // last.
  void TearDown() override {
    if (m_pInstance != nullptr) m_manager.DestroyInstance(m_pInstance);
    m_source.WaitIdle();
    m_manager.UnregisterDataSource(&m_source);
    plat::SetRegistryFolder({});
  }

  Names ColumnNames(int nKind) {
    Names names;
    m_pInstance->GetColumnNames(nKind, &names, 1);
    return names;
  }

  // A batch of quotes, as the data source delivers it on its own thread.
  void Deliver(const std::vector<tagsFundamentalData>& quotes) {
    // Quotes are raised on the vendor's latest clone. If there is none, the ASSERT returns from
    // this helper only and the caller carries on.
    FakeDataVendor* pClone = m_source.LastClone();
    ASSERT_NE(pClone, nullptr);
    for (const tagsFundamentalData& quote : quotes) pClone->RaiseData(quote);
    pClone->RaiseEndData();
    // The wait covers the vendor's side only. The engine still calculates afterwards, which is why
    // callers poll with WaitUntil.
    pClone->WaitIdle();
  }
  void Deliver(const tagsFundamentalData& quote) { Deliver(std::vector<tagsFundamentalData>{quote}); }

  // Adds and subscribes an option row on the engine thread, as the option chain does with each
  // option it chooses, and waits until it is there.
  void AddOption(const char16_t* pszName, int nOptionType, double dStrike) {
    // The posted call captures done and pszName by reference. The wait below keeps them in scope
    // while the engine thread runs it.
    plat::Event done(true, false);
    auto* pCall = new std::function<void()>([&] {
      CQXIndicatorsGroup* pOptions = m_pInstance->GetIndicatorsGroup(COLUMN_KIND_OPTION);
      // The symbol is subscribed only when the group accepts the row. The third test counts these
      // subscriptions.
      if (pOptions->AddOptionSymbol(pszName, RES_DAILY, 1, u"IBM", kExpiration, nOptionType, true, true, 0, 100.0,
                                    dStrike)) {
        m_pInstance->GetDataSource()->AdviseSymbol(pszName, 0);
      }
      done.Set();
    });
    // Ownership of pCall travels in wParam and ends in RunAndDispose, which runs the call on the
    // engine thread that owns the window.
    ASSERT_TRUE(plat::PostMessage(m_pInstance->GetWindow(), WM_TEST_RUN, reinterpret_cast<plat::WPARAM>(pCall), 0));
    ASSERT_TRUE(done.Wait(20000));
  }

  // A row's record of the column as the engine holds it, nothing calculated for the reading.
  CValueRecord Read(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn) {
    CValueRecord record;
    // This uses EXPECT rather than ASSERT, so a failed read is reported and the caller receives
    // the default record.
    EXPECT_EQ(m_pInstance->GetFieldValue(nKind, pszSymbol, pszColumn, &record, 0, 0), 1);
    return record;
  }
  CValueRecord Read(const char16_t* pszColumn) { return Read(COLUMN_KIND_ASSET, u"IBM", pszColumn); }
  double Number(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn) {
    // Takes the first value of the record as a double, whatever the record's state.
    return Read(nKind, pszSymbol, pszColumn).Values().GetAt(0).DoubleValue();
  }

  // The price must be both current and exactly equal. Exact comparison works for the prices used
  // here, 101.5 and 100.75, because both are exact binary fractions.
  bool LastIs(double dLast) {
    const CValueRecord record = Read(u"Last");
    return record.IsCurrent() && record.Values().GetAt(0).DoubleValue() == dLast;
  }

  // Members are destroyed in reverse order, so the temporary folder outlives the manager and the
  // queue is gone before the manager.
  TempFolder m_registryFolder;
  CEngineManager m_manager;
  // This name must match the one passed to SelectDataSource in SetUp.
  FakeDataVendor m_source{u"Korvane"};
  RecordingQueue m_queue;
  CEngineInstance* m_pInstance = nullptr;
};

TEST_F(QuoteFieldEngine, AQuoteOfTheAssetReachesEveryFieldWithItsChangeFlags) {
  Deliver(AssetQuote(101.5));
  ASSERT_TRUE(WaitUntil([&] { return LastIs(101.5); }));
  // The first quote has to raise the asset-values event, and the test checks it only after the
  // values are current.
  EXPECT_TRUE(m_queue.Seen(ENGINE_EVENT_ASSET_VALUES));

  struct Case {
    const char16_t* column;
    int type;
    double number;
  };
  // Both Trade Date and Trade Time carry the raw quote time as an int. Asset on the asset row
  // equals its own last price. Here the sizes are doubles, but on option rows they are ints.
  const Case cases[] = {
      {u"Last", FIELD_TYPE_DOUBLE, 101.5},      {u"Bid", FIELD_TYPE_DOUBLE, 101.0},
      {u"Ask", FIELD_TYPE_DOUBLE, 102.0},       {u"Volume", FIELD_TYPE_INT, 1200},
      {u"Trade Date", FIELD_TYPE_INT, kQuoteTime}, {u"Trade Time", FIELD_TYPE_INT, kQuoteTime},
      {u"Asset", FIELD_TYPE_DOUBLE, 101.5},     {u"Ask Size", FIELD_TYPE_DOUBLE, 300.0},
      {u"Bid Size", FIELD_TYPE_DOUBLE, 700.0},
  };
  for (const Case& c : cases) {
    // The trace narrows each char16_t to a char, which is enough for these ASCII names.
    SCOPED_TRACE(std::string(c.column, c.column + std::char_traits<char16_t>::length(c.column)));
    const CValueRecord record = Read(c.column);
    EXPECT_TRUE(record.IsCurrent());
    const CFieldValue& value = record.Values().GetAt(0);
    ASSERT_EQ(value.Type(), c.type);
    // A first value is compared with nothing.
    EXPECT_EQ(value.Flags(), FIELD_FLAG_HAS_VALUE);
    if (c.type == FIELD_TYPE_INT) {
      EXPECT_EQ(value.IntValue(), static_cast<int>(c.number));
    } else {
      EXPECT_EQ(value.DoubleValue(), c.number);
    }
  }
  // No open interest arrived: failed, without a value.
  const CValueRecord openInterest = Read(u"Open Interest");
  // A zero open interest yields a record marked failed, not a zero value.
  EXPECT_TRUE(openInterest.HasFlag(RECORD_FLAG_FAILED));
  EXPECT_FALSE(openInterest.HasFlag(RECORD_FLAG_HAS_VALUE));

  // The price falls, the sizes stay: the flags tell the grid which cells went down or kept their value.
  m_queue.Forget();
  tagsFundamentalData lower = AssetQuote(100.75);
  // Removes the sizes from the second quote, so their fields are not recalculated and keep their
  // first flags.
  lower.dwMask &= ~(FD_ASK_SIZE | FD_BID_SIZE);
  Deliver(lower);
  ASSERT_TRUE(WaitUntil([&] { return LastIs(100.75); }));
  EXPECT_TRUE(m_queue.Seen(ENGINE_EVENT_ASSET_VALUES));
  for (const char16_t* pszColumn : {u"Last", u"Asset", u"Bid", u"Ask"}) {
    const CFieldValue value = Read(pszColumn).Values().GetAt(0);
    // From 101.5 to 100.75, Last and Asset fall. Bid falls from 101.0 to 100.25 and Ask from 102.0
    // to 101.25, so each gets COMPARED and WENT_DOWN.
    EXPECT_EQ(value.Flags(), FIELD_FLAG_HAS_VALUE | FIELD_FLAG_COMPARED | FIELD_FLAG_WENT_DOWN)
        << std::string(pszColumn, pszColumn + std::char_traits<char16_t>::length(pszColumn));
  }
  EXPECT_EQ(Read(u"Asset").Values().GetAt(0).DoubleValue(), 100.75);
  EXPECT_EQ(Read(u"Ask Size").Values().GetAt(0).Flags(), FIELD_FLAG_HAS_VALUE);  // not calculated again
}

// OpType has a description but is not listed among the option columns. Symbol answers success with
// an empty description.
TEST_F(QuoteFieldEngine, TheGroupsReportTheQuoteColumnsWithTheirDescriptionsAndLeaveOpTypeOut) {
  const Names asset = ColumnNames(COLUMN_KIND_ASSET);
  for (const char16_t* pszName : {u"Last", u"Bid", u"Ask", u"Volume", u"Open Interest", u"Trade Date", u"Trade Time",
                                  u"Asset", u"Ask Size", u"Bid Size"}) {
    EXPECT_NE(std::find(asset.begin(), asset.end(), pszName), asset.end());
  }
  const Names options = ColumnNames(COLUMN_KIND_OPTION);
  for (const char16_t* pszName : {u"Symbol", u"Last", u"Strike", u"Expiration Date", u"Option Type", u"Asset"}) {
    EXPECT_NE(std::find(options.begin(), options.end(), pszName), options.end());
  }
  EXPECT_EQ(std::find(options.begin(), options.end(), u"OpType"), options.end());

  std::u16string strText;
  EXPECT_EQ(m_pInstance->GetColumnDescription(COLUMN_KIND_OPTION, u"OpType", &strText), 1);
  EXPECT_EQ(strText, u"Option type (put/call).");
  EXPECT_EQ(m_pInstance->GetColumnDescription(COLUMN_KIND_OPTION, u"Symbol", &strText), 1);
  EXPECT_EQ(strText, u"");
  EXPECT_EQ(m_pInstance->GetColumnDescription(COLUMN_KIND_ASSET, u"Ask", &strText), 1);
  EXPECT_EQ(strText, u"Price at which a security, futures, or other financial instrument is offered for sale.");
}

TEST_F(QuoteFieldEngine, QuotesOfTheAssetAndTwoOptionsReachTheOptionRowsAndTheAssetsMovesFollow) {
  const Names options = ColumnNames(COLUMN_KIND_OPTION);
  // The option columns must be active before the rows are added, so the rows are calculated when
  // quotes arrive.
  ASSERT_EQ(m_pInstance->SetActiveIndicators(COLUMN_KIND_OPTION, &options), 1);
  AddOption(u"IBM 2607C105", 0, 105.5);
  AddOption(u"IBM 2607P95", 1, 95.0);
  // The count is three: one subscription for the asset from SetAsset and one for each option that
  // AddOption added.
  EXPECT_EQ(m_source.LastClone()->CountCalls("AdviseSymbol"), 3);

  m_queue.Forget();
  // The asset quote and both option quotes go out in one batch, with the asset first.
  Deliver({AssetQuote(101.5), OptionQuote(u"IBM 2607C105", 2.5), OptionQuote(u"IBM 2607P95", 1.25)});
  // The rows calculate in scheduled passes: wait until the last of them (the "Asset" column that the
  // asset's quote invalidated) has run, not only the options' own quote fields.
  ASSERT_TRUE(WaitUntil([&] {
    for (const char16_t* pszOption : {u"IBM 2607C105", u"IBM 2607P95"}) {
      if (!Read(COLUMN_KIND_OPTION, pszOption, u"Last").IsCurrent() ||
          !Read(COLUMN_KIND_OPTION, pszOption, u"Asset").IsCurrent()) {
        return false;
      }
    }
    return true;
  }));
  EXPECT_TRUE(m_queue.Seen(ENGINE_EVENT_OPTION_VALUES));
  EXPECT_TRUE(m_queue.Seen(ENGINE_EVENT_ASSET_VALUES));

  struct Case {
    const char16_t* symbol;
    const char16_t* column;
    int type;
    double number;
  };
  // Option sizes are ints, unlike on the asset row. OpType is 0 for the call and 1 for the put, as
  // passed to AddOption. The bid 2.45 comes from 2.5 minus 0.05 and may not be exact, hence
  // EXPECT_DOUBLE_EQ below.
  const Case numbers[] = {
      {u"IBM 2607C105", u"Last", FIELD_TYPE_DOUBLE, 2.5},
      {u"IBM 2607C105", u"Bid", FIELD_TYPE_DOUBLE, 2.45},
      {u"IBM 2607C105", u"Ask", FIELD_TYPE_DOUBLE, 2.55},
      {u"IBM 2607C105", u"Volume", FIELD_TYPE_INT, 40},
      {u"IBM 2607C105", u"Open Interest", FIELD_TYPE_INT, 2500},
      {u"IBM 2607C105", u"Trade Date", FIELD_TYPE_INT, kQuoteTime},
      {u"IBM 2607C105", u"Trade Time", FIELD_TYPE_INT, kQuoteTime},
      {u"IBM 2607C105", u"Strike", FIELD_TYPE_DOUBLE, 105.5},
      {u"IBM 2607C105", u"Expiration Date", FIELD_TYPE_INT, kExpiration},
      {u"IBM 2607C105", u"OpType", FIELD_TYPE_INT, 0},
      {u"IBM 2607C105", u"Asset", FIELD_TYPE_DOUBLE, 101.5},
      {u"IBM 2607C105", u"Ask Size", FIELD_TYPE_INT, 300},
      {u"IBM 2607C105", u"Bid Size", FIELD_TYPE_INT, 20},
      {u"IBM 2607P95", u"Last", FIELD_TYPE_DOUBLE, 1.25},
      {u"IBM 2607P95", u"Strike", FIELD_TYPE_DOUBLE, 95.0},
      {u"IBM 2607P95", u"OpType", FIELD_TYPE_INT, 1},
      {u"IBM 2607P95", u"Asset", FIELD_TYPE_DOUBLE, 101.5},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(std::string(c.column, c.column + std::char_traits<char16_t>::length(c.column)));
    const CValueRecord record = Read(COLUMN_KIND_OPTION, c.symbol, c.column);
    EXPECT_TRUE(record.IsCurrent());
    const CFieldValue& value = record.Values().GetAt(0);
    ASSERT_EQ(value.Type(), c.type);
    // This is the first value of every field, so none of them has been compared with anything yet.
    EXPECT_EQ(value.Flags(), FIELD_FLAG_HAS_VALUE);
    if (c.type == FIELD_TYPE_INT) {
      EXPECT_EQ(value.IntValue(), static_cast<int>(c.number));
    } else {
      EXPECT_DOUBLE_EQ(value.DoubleValue(), c.number);
    }
  }
  EXPECT_EQ(Read(COLUMN_KIND_OPTION, u"IBM 2607C105", u"Symbol").Values().GetAt(0).Text(), u"IBM 2607C105");
  EXPECT_EQ(Read(COLUMN_KIND_OPTION, u"IBM 2607C105", u"Option Type").Values().GetAt(0).Text(), u"Call");
  EXPECT_EQ(Read(COLUMN_KIND_OPTION, u"IBM 2607P95", u"Option Type").Values().GetAt(0).Text(), u"Put");

  // Only the asset's price moves; every option's "Asset" follows it.
  Deliver(AssetQuote(100.75));
  // Only the asset moves. The wait ends when both options' Asset column shows the new price.
  ASSERT_TRUE(WaitUntil([&] {
    return Number(COLUMN_KIND_OPTION, u"IBM 2607C105", u"Asset") == 100.75 &&
           Number(COLUMN_KIND_OPTION, u"IBM 2607P95", u"Asset") == 100.75;
  }));
  EXPECT_EQ(Number(COLUMN_KIND_ASSET, u"IBM", u"Last"), 100.75);
  for (const char16_t* pszOption : {u"IBM 2607C105", u"IBM 2607P95"}) {
    const CValueRecord asset = Read(COLUMN_KIND_OPTION, pszOption, u"Asset");
    EXPECT_TRUE(asset.IsCurrent());
    // The asset went from 101.5 to 100.75, so each option's Asset is compared and went down.
    EXPECT_EQ(asset.Values().GetAt(0).Flags(), FIELD_FLAG_HAS_VALUE | FIELD_FLAG_COMPARED | FIELD_FLAG_WENT_DOWN);
    // The option's own fields were not calculated again.
    EXPECT_EQ(Read(COLUMN_KIND_OPTION, pszOption, u"Last").Values().GetAt(0).Flags(), FIELD_FLAG_HAS_VALUE);
  }
}

}  // namespace
