// A symbol nobody watched while the simulated market moved, opened afterwards through the real data
// manager, the data source and the engine: its first price is the market's price now (the close of
// its newest minute bar), and its first chain is centred on the price its row shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "columns/base/ColumnKinds.h"
#include "tests/integration/LiveEngineFixture.h"

using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace {

constexpr double kStartPrice = 152.40;  // IBM's price when the market starts
constexpr double kStrikeStep = 5.0;     // between the strikes of IBM's nearest month
constexpr int kStrikesEachSide = 2;

// IBM as the default market has it, but as volatile as a market may be: it moves two strikes within
// seconds, while a tick comes only every fifth of a second, long after a new chain was planned.
constexpr const char* kUniverse =
    "underlying IBM equity 152.40 3 International Business Machines Corp\n"
    "root IBM 5 17 1-6\n";

class FirstQuote : public LiveEngine {
 protected:
  FirstQuote() { m_nTickMilliseconds = 200; }
  void SetUp() override {
    LiveEngine::SetUp();
    UseUniverse("volatile.universe", kUniverse);
  }

  // The price of IBM now, as its newest minute bar closes (asking bars subscribes to nothing).
  std::optional<double> MarketPrice() {
    const auto bars = HistoryBars(u"IBM", RES_MINUTE, 1, 1);
    if (!bars || bars->empty()) return std::nullopt;
    return bars->front().dClose;
  }
};

TEST_F(FirstQuote, ASymbolOpenedAfterTheMarketMovedShowsThePriceNowAndAChainAroundIt) {
  ASSERT_TRUE(StartConnectedShowing({{COLUMN_KIND_ASSET, {u"Last"}}, {COLUMN_KIND_OPTION, {u"Strike"}}}));

  // Nobody subscribes IBM until it has moved two strikes from where it started.
  std::optional<double> before;
  ASSERT_TRUE(WaitUntil([&] {
    before = MarketPrice();
    if (before && std::fabs(*before - kStartPrice) > 2 * kStrikeStep) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return false;
  }, std::chrono::seconds(120))) << "IBM stayed near its start: " << (before ? *before : 0.0);

  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 0, 1.0), 1);
  ASSERT_EQ(m_pInstance->RequestOptionChain(kStrikesEachSide, 1), 1);
  const EngineNameList vAsset{u"IBM"};
  ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_ASSET, &vAsset), 1);
  const EngineNameList vOptions = ActiveOptionRows(kStrikesEachSide);
  ASSERT_GE(vOptions.size(), 4u * kStrikesEachSide) << "option rows: " << vOptions.size();

  const std::vector<double> vStrikes = ValuesOnEveryRow(COLUMN_KIND_OPTION, vOptions, u"Strike");
  ASSERT_FALSE(vStrikes.empty());
  const auto last = Value(COLUMN_KIND_ASSET, u"IBM", u"Last");
  ASSERT_TRUE(last);
  // The chain is centred on the price IBM had when it was opened (a tick or two may have come since),
  // not on the one it started at, two strikes away.
  const auto [lowest, highest] = std::minmax_element(vStrikes.begin(), vStrikes.end());
  const double centre = (*lowest + *highest) / 2;
  EXPECT_LE(std::fabs(centre - *before), kStrikeStep)
      << "strikes " << *lowest << " to " << *highest << " for IBM at " << *before << " when opened (it started at "
      << kStartPrice << ", shows " << *last << ")";
  EXPECT_LE(std::fabs(centre - *last), kStrikeStep) << "the row shows " << *last;
}

}  // namespace
