// The option analytics on a running engine: an instance on its own thread with the quote field
// columns and the option analytics registered, an asset and its options fed by a fake data source,
// and the user's choice of model sent as WM_ENGINE_SELECT_COLUMN_CHOICE.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "columns/fields/QuoteFieldCatalogue.h"
#include "columns/models/ModelColumnRegistration.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/events/CalcContinuousSink.h"
#include "engine/events/EventQueue.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "platform/threads/Event.h"
#include "tests/support/ColumnsScope.h"
#include "tests/support/FakeDataVendor.h"

namespace {

constexpr std::int32_t kToday = 1767571200;  // 2026-01-05 00:00 UTC
// The expiration falls forty days plus twenty hours after kToday.
constexpr std::int32_t kExpiration = kToday + 40 * 86400 + 20 * 3600;

// Discards every event the instance posts, so nothing is left for the test to consume.
class CQuietQueue final : public CEventQueue {
 protected:
  void Deliver(int) override {}
};

// Runs some work on the engine thread, inside the Begin of a continuous calculation that
// reaches no group, and signals when it is over.
class CEngineThreadWork final : public ICalcContinuousSink {
 public:
  explicit CEngineThreadWork(std::function<void()> work) : m_work(std::move(work)) {}
  // Runs the work on the engine thread. Returning false ends the calculation there, so no group is
  // reached.
  bool Begin(int) override {
    m_work();
    return false;
  }
  bool OnValue(int, CValueRecord*, bool) override { return false; }
  // Signals the waiting test thread once the work has run.
  void End(int) override { done.Set(); }
  plat::Event done{true, false};

 private:
  std::function<void()> m_work;
};

const std::vector<std::u16string> kShownColumns = {u"Theoretical Value", u"Delta", u"Volatility Value",
                                                   u"Implied Volatility Close", u"Days To Expiration"};

class ModelEngine : public testing::Test {
 protected:
  // The column prototypes are registered once for the whole suite and dropped in
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    s_pColumns = std::make_unique<CColumnsScope>([](CColumnPrototypeRegistry& registry) {
      RegisterQuoteFieldColumns(registry);
      RegisterModelColumns(registry);
    });
  }
  static void TearDownTestSuite() { s_pColumns.reset(); }

  // The steps run in order: start the thread, register the data source, create the instance,
  // attach the event sink, select the source and set the asset. A return value of 1 means success.
  void SetUp() override {
    m_pManager = std::make_unique<CEngineManager>();
    ASSERT_EQ(m_pManager->StartThread(), 1);
    ASSERT_EQ(m_pManager->RegisterDataSource(&m_source), 1);
    m_pInstance = m_pManager->CreateInstance();
    ASSERT_NE(m_pInstance, nullptr);
    m_pInstance->SetEventSink(&m_queue);
    ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
    ASSERT_EQ(m_pInstance->SetAsset(u"XYZ", RES_DAILY, 1, 1.0), 1);
    BuildChain();
  }

  void TearDown() override {
    // The guard covers a SetUp that failed before the instance existed. The data source is
    // released, and the vendor has gone idle, before the instance is destroyed.
    if (m_pInstance != nullptr) {
      m_pInstance->ReleaseDataSource();
      m_source.WaitIdle();
      EXPECT_EQ(m_pManager->DestroyInstance(m_pInstance), 1);
    }
    m_pManager->UnregisterDataSource(&m_source);
    m_pManager.reset();
  }

  void OnEngineThread(std::function<void()> work) {
    auto pWork = std::make_shared<CEngineThreadWork>(std::move(work));
    // The work is posted like any other request, so it runs after everything posted earlier. The
    // assertion fails if done is not set within the 10000 timeout.
    ASSERT_EQ(m_pInstance->CalculateContinuous(0, u"", u"", pWork, 0), 1);
    ASSERT_TRUE(pWork->done.Wait(10000));
  }
  // Everything posted to the instance before has been handled once this returns.
  void Flush() {
    OnEngineThread([] {});
  }
  void Deliver(const std::function<void(FakeDataVendor&)>& raise) {
    // Events are raised on the most recent clone the fake source made.
    FakeDataVendor* pClone = m_source.LastClone();
    ASSERT_NE(pClone, nullptr);
    raise(*pClone);
    // Waiting for the clone to go idle and then flushing makes sure the engine has handled the
    // raised data before the test reads anything.
    pClone->WaitIdle();
    Flush();
  }

  void BuildChain() {
    std::vector<tagBAR> bars;
    // The bars are newest first: bar i is dated i days before kToday, and the newest close is 100.
    for (int i = 0; i < 30; ++i) {  // newest first
      tagBAR bar;
      bar.tTime = kToday - i * 86400;
      bar.dOpen = bar.dHigh = bar.dLow = bar.dClose = 100.0 + 1.5 * std::sin(i * 0.8);
      if (i == 0) bar.dOpen = bar.dHigh = bar.dLow = bar.dClose = 100.0;
      bars.push_back(bar);
    }
    Deliver([&](FakeDataVendor& clone) { clone.RaiseLastBars(u"XYZ", bars); });
    // The option rows are added on the engine thread, directly through the options group.
    OnEngineThread([this] {
      CQXIndicatorsGroup* pOptions = m_pInstance->GetIndicatorsGroup(COLUMN_KIND_OPTION);
      for (const auto& [name, type, strike] : Options()) {
        pOptions->AddOptionSymbol(name.c_str(), RES_DAILY, 1, u"XYZ", kExpiration, type, true, false, 0, 1.0, strike);
      }
    });
    Deliver([&](FakeDataVendor& clone) {
      // Options are priced 6.0, 5.1, 4.2 and 3.3 in Options() order, with bid and ask 0.1 below
      // and above each price.
      double price = 6.0;
      for (const auto& [name, type, strike] : Options()) {
        tagsFundamentalData quote;
        quote.strSymbol = name;
        quote.tTime = kToday;
        quote.dBid = price - 0.1;
        quote.dAsk = price + 0.1;
        quote.dLast = price;
        quote.dwMask = FD_TIME | FD_BID | FD_ASK | FD_LAST;
        clone.RaiseData(quote);
        price -= 0.9;
      }
      // Ends the data batch.
      clone.RaiseEndData();
    });
    EngineNameList names;
    for (const auto& option : Options()) names.push_back(std::get<0>(option));
    // The rows are activated before the shown columns, and Flush waits until both requests are
    // handled.
    ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_OPTION, &names), 1);
    EngineNameList columns(kShownColumns.begin(), kShownColumns.end());
    ASSERT_EQ(m_pInstance->SetActiveIndicators(COLUMN_KIND_OPTION, &columns), 1);
    Flush();
  }

  // Each tuple holds the name, the type (0 for a call, 1 for a put) and the strike.
  static std::vector<std::tuple<std::u16string, int, double>> Options() {
    return {{u"XYZ C95", 0, 95.0}, {u"XYZ C100", 0, 100.0}, {u"XYZ C105", 0, 105.0}, {u"XYZ P100", 1, 100.0}};
  }

  // The stored record, as the grid reads it: nothing is calculated by the read.
  CValueRecord Shown(const char16_t* pszSymbol, const char16_t* pszColumn) {
    CValueRecord record;
    // Passing 0 reads the stored record without calculating it.
    m_pInstance->GetFieldValue(COLUMN_KIND_OPTION, pszSymbol, pszColumn, &record, 0, -1);
    return record;
  }
  double Calculated(const char16_t* pszSymbol, const char16_t* pszColumn) {
    CValueRecord record;
    m_pInstance->GetFieldValue(COLUMN_KIND_OPTION, pszSymbol, pszColumn, &record, 1, -1);
    // Returns NaN when the record is not current.
    return record.IsCurrent() ? record.Values().GetAt(0).DoubleValue() : std::nan("");
  }

  std::unique_ptr<CEngineManager> m_pManager;
  FakeDataVendor m_source{u"Fake"};
  CQuietQueue m_queue;
  CEngineInstance* m_pInstance = nullptr;
  static inline std::unique_ptr<CColumnsScope> s_pColumns;
};

TEST_F(ModelEngine, TheShownColumnsAreCalculatedForEveryOption) {
  for (const auto& option : Options()) {
    for (const std::u16string& column : kShownColumns) {
      EXPECT_TRUE(Shown(std::get<0>(option).c_str(), column.c_str()).IsCurrent());
    }
  }
  EngineNameList choices;
  std::u16string current;
  ASSERT_EQ(m_pInstance->GetColumnChoices(COLUMN_KIND_OPTION, u"Model Price", &choices, &current), 1);
  EXPECT_EQ(current, u"Black-Scholes Model");
  // Model Price offers four choices, and the default is Black-Scholes.
  EXPECT_EQ(choices.size(), 4u);
}

TEST_F(ModelEngine, ChoosingAModelRecalculatesWhatDependsOnIt) {
  const double blackScholes = Shown(u"XYZ P100", u"Theoretical Value").Values().GetAt(0).DoubleValue();
  // The Binomial Model column is calculated directly, before it is selected, so the switch can be
  // compared against it.
  const double binomial = Calculated(u"XYZ P100", u"Binomial Model");
  ASSERT_NE(blackScholes, binomial);

  // The choice is matched regardless of case, so the lower-case name selects Binomial Model.
  ASSERT_EQ(m_pInstance->SelectColumnChoice(COLUMN_KIND_OPTION, u"Model Price", u"binomial model", 1), 1);
  Flush();
  const CValueRecord shown = Shown(u"XYZ P100", u"Theoretical Value");
  EXPECT_TRUE(shown.IsCurrent());
  // After the switch, the shown theoretical value equals the binomial value exactly.
  EXPECT_EQ(shown.Values().GetAt(0).DoubleValue(), binomial);
  EngineNameList choices;
  std::u16string current;
  ASSERT_EQ(m_pInstance->GetColumnChoices(COLUMN_KIND_OPTION, u"Model Price", &choices, &current), 1);
  EXPECT_EQ(current, u"Binomial Model");

  // The volatility: every row of the chain now shows the statistical volatility of the asset.
  ASSERT_EQ(m_pInstance->SelectColumnChoice(COLUMN_KIND_OPTION, u"Model Volatility", u"Statistical Extreme Value", 1),
            1);
  Flush();
  const double extreme = Shown(u"XYZ C95", u"Volatility Value").Values().GetAt(0).DoubleValue();
  // Volatility Value equals the Statistical Extreme Value column, and every row shows the same
  // value.
  EXPECT_EQ(extreme, Calculated(u"XYZ C95", u"Statistical Extreme Value"));
  for (const auto& option : Options()) {
    EXPECT_EQ(Shown(std::get<0>(option).c_str(), u"Volatility Value").Values().GetAt(0).DoubleValue(), extreme);
  }
  // A name the selector does not offer changes nothing.
  EXPECT_EQ(m_pInstance->SelectColumnChoice(COLUMN_KIND_OPTION, u"Model Price", u"Nothing", 1), 0);
}

TEST_F(ModelEngine, AQuoteOfTheAssetRepricesTheChain) {
  const double before = Shown(u"XYZ C100", u"Theoretical Value").Values().GetAt(0).DoubleValue();
  Deliver([](FakeDataVendor& clone) {
    tagsFundamentalData quote;
    quote.strSymbol = u"XYZ";
    // The quote lands one hour into the newest bar's day, at a price of 103.
    quote.tTime = kToday + 3600;
    quote.dLast = 103.0;
    quote.dwMask = FD_TIME | FD_LAST;
    clone.RaiseData(quote);
    clone.RaiseEndData();
  });
  Flush();
  const CValueRecord after = Shown(u"XYZ C100", u"Theoretical Value");
  EXPECT_TRUE(after.IsCurrent());
  // The call's theoretical value rises with the asset.
  EXPECT_GT(after.Values().GetAt(0).DoubleValue(), before);
  // The Asset column reads the new last price.
  EXPECT_EQ(Calculated(u"XYZ C100", u"Asset"), 103.0);
}

}  // namespace
