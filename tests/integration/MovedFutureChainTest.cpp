// A future whose price moved far from where the simulated market started it, through the real data
// manager, the data source and the engine: a chain asked for then is centred on the price, with
// strikes on both sides, not held to the strikes its contracts were first listed with.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "tests/integration/LiveEngineFixture.h"

using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace {

// ES as the default market has it (strikes 25 apart, 17 a contract), but as volatile as a market may be,
// so its price soon leaves the strikes its contracts started with.
constexpr const char* kVolatileFuture =
    "underlying ES future 5230.00 3 E-mini S and P 500 Future\n"
    "contracts 2 25 17\n";
constexpr double kFutureStrikeStep = 25.0;
constexpr int kFutureStrikesAtStart = 17;

class MovedFuture : public LiveEngine {
 protected:
  MovedFuture() { m_nTickMilliseconds = 100; }
  void SetUp() override {
    LiveEngine::SetUp();
    UseUniverse("future.universe", kVolatileFuture);
  }
};

TEST_F(MovedFuture, ANewChainOfAFutureThatLeftItsFirstStrikesHasStrikesOnBothSidesOfItsPrice) {
  ASSERT_TRUE(StartConnectedShowing({{COLUMN_KIND_ASSET, {u"Last"}}, {COLUMN_KIND_OPTION, {u"Strike"}}}));
  ASSERT_EQ(m_pInstance->SetAsset(u"ES", RES_DAILY, 0, 1.0), 1);
  const EngineNameList vAsset{u"ES"};
  ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_ASSET, &vAsset), 1);

  // The first strikes lie within half their span of where the contract started; no chain is asked
  // for until the price is twice as far.
  std::optional<double> start;
  ASSERT_TRUE(WaitUntil([&] { return (start = Value(COLUMN_KIND_ASSET, u"ES", u"Last")).has_value(); }));
  const double halfSpan = (kFutureStrikesAtStart / 2 + 1) * kFutureStrikeStep;
  std::optional<double> before;
  ASSERT_TRUE(WaitUntil([&] {
    before = Value(COLUMN_KIND_ASSET, u"ES", u"Last");
    if (before && std::fabs(*before - *start) > 2 * halfSpan) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return false;
  }, std::chrono::seconds(120))) << "ES stayed near its start: " << (before ? *before : 0.0);

  // The chain is centred on the price the engine has when the strikes arrive, and this future moves
  // tens of points a tick, so every price seen from the request until the rows come is kept.
  double lowestSeen = *before;
  double highestSeen = *before;
  const auto notePrice = [&] {
    if (const auto last = Value(COLUMN_KIND_ASSET, u"ES", u"Last")) {
      lowestSeen = std::min(lowestSeen, *last);
      highestSeen = std::max(highestSeen, *last);
    }
  };
  constexpr int kEachSide = 3;
  ASSERT_EQ(m_pInstance->RequestOptionChain(kEachSide, 1), 1);
  EngineNameList vOptions;
  WaitUntil([&] {
    notePrice();
    vOptions = Rows(COLUMN_KIND_OPTION);
    return vOptions.size() >= 4u * kEachSide;
  });
  notePrice();
  ASSERT_GE(vOptions.size(), 4u * kEachSide)
      << "option rows: " << vOptions.size() << " for ES at " << *before << " (it started at " << *start << ")";
  ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_OPTION, &vOptions), 1);
  const std::vector<double> vStrikes = ValuesOnEveryRow(COLUMN_KIND_OPTION, vOptions, u"Strike");
  ASSERT_FALSE(vStrikes.empty());
  const auto [lowest, highest] = std::minmax_element(vStrikes.begin(), vStrikes.end());
  const double centre = (*lowest + *highest) / 2;
  EXPECT_LT(*lowest, highestSeen) << "no strike below ES at " << lowestSeen << " to " << highestSeen;
  EXPECT_GT(*highest, lowestSeen) << "no strike above ES at " << lowestSeen << " to " << highestSeen;
  EXPECT_GE(centre, lowestSeen - 2 * kFutureStrikeStep);
  EXPECT_LE(centre, highestSeen + 2 * kFutureStrikeStep)
      << "strikes " << *lowest << " to " << *highest << " for ES at " << lowestSeen << " to " << highestSeen
      << " (it started at " << *start << ")";
}

}  // namespace
