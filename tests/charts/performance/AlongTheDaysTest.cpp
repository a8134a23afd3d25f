// Along the days the option and position performance charts hold every option at the volatility it
// has now. The chain's volatility model implies the volatility from each option's market price: the
// near expiration is quoted at a 0.25 volatility, the far one at 0.35. Were the volatility worked
// out again at every day, each option would be priced back to its market price and no time would
// pass; each point must be the textbook value with the point's days at the option's own volatility.

#include <gtest/gtest.h>

#include <cmath>

#include "charts/performance/OptionChartView2.h"
#include "charts/performance/PositionChartView.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChartTabSuite.h"
#include "tests/charts/support/PositionLegs.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

constexpr double kFarVolatility = 0.35;

struct Option {
  const char* symbol;
  bool bPut;
  int nStrike;
};
const Option kFarCall = {"XYZ QRC100", false, 100};
const Option kNearPut = {"XYZ QQP95", true, 95};
// A calendar of two legs: one far call bought at 6.00, one near put sold at 2.00.
constexpr double kCalendarCost = kSharesPerContract * (6.0 - 2.0);

class AlongTheDays : public CChartTabSuite {
 protected:
  static void SetUpTestSuite() {
    s_pWindow = std::make_unique<CChartTabWindow>(std::vector<int>{95, 100, 105}, 2);
    ASSERT_TRUE(s_pWindow->Open()) << s_pWindow->Error();
    s_pWindow->Chain().QuoteExpiration(1, kFarVolatility);
    ASSERT_TRUE(Doc().AddPositionByName("Calendar", 0));
    const std::int32_t tToday = s_pWindow->Chain().Today();
    ASSERT_GE(Doc().AddTrade("Calendar", kFarCall.symbol, 1, 6.0, true, tToday), 0);
    ASSERT_GE(Doc().AddTrade("Calendar", kNearPut.symbol, 1, 2.0, false, tToday), 0);
    s_pWindow->Chain().Flush();
  }
  static double ModelVolatility(const Option& option) {
    double dVolatility = 0.0;
    EXPECT_TRUE(Doc().GetOutputDouble(COLUMN_KIND_OPTION, option.symbol, "Model Volatility", "Volatility",
                                      &dVolatility, 0, true));
    return dVolatility;
  }
  static double Value(const Option& option, int nDays) {
    return ZeroRateValue(option.bPut, CChainDocument::kAssetPrice, option.nStrike, nDays, ModelVolatility(option));
  }
  // A chart of the items switched to the days axis by its tab, its sources run.
  template <class TView>
  static TView* OpenAlongTheDays(int nKind, const StringArray& items) {
    TView* pView = s_pWindow->RestoreItems<TView>(nKind, items);
    EXPECT_NE(pView, nullptr);
    if (pView == nullptr) return nullptr;
    EXPECT_TRUE(CChartTabWindow::WaitForSources(*pView));
    CChartTabWindow::ClickTab(pView->AxisTabs(), TView::kDays);
    EXPECT_TRUE(CChartTabWindow::WaitForSources(*pView));
    return pView;
  }
};

TEST_F(AlongTheDays, TheChainImpliesEachExpirationsOwnVolatility) {
  StringArray choices;
  std::string current;
  ASSERT_TRUE(Doc().GetModelChoices(1, choices, current));
  EXPECT_EQ(current, "Series Implied Weighted Avg");
  EXPECT_NEAR(ModelVolatility(kNearPut), CChainDocument::kQuotedVolatility, 1e-4);
  EXPECT_NEAR(ModelVolatility(kFarCall), kFarVolatility, 1e-4);
}

TEST_F(AlongTheDays, AnOptionLosesItsTimeValueAtItsOwnVolatility) {
  auto* pView = OpenAlongTheDays<COptionChartView2>(TAB_KIND_OPTION_PERFORMANCE, {kFarCall.symbol, kNearPut.symbol});
  ASSERT_NE(pView, nullptr);
  for (const Option& option : {kFarCall, kNearPut}) {
    const std::vector<ChartPoint> points =
        CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, option.symbol));
    ASSERT_GT(points.size(), 30u) << option.symbol;
    EXPECT_EQ(points.front().x, 1.0) << option.symbol;
    for (const ChartPoint& p : points)
      EXPECT_NEAR(p.y, Value(option, static_cast<int>(p.x)), 2e-5) << option.symbol << " at " << p.x << " days";
  }
}

TEST_F(AlongTheDays, APositionOfTwoExpirationsValuesEachLegAtItsOwnVolatility) {
  auto* pView = OpenAlongTheDays<CPositionChartView>(TAB_KIND_POSITION_PERFORMANCE, {"Calendar"});
  ASSERT_NE(pView, nullptr);
  const std::vector<ChartPoint> points =
      CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, "Calendar"));
  ASSERT_GT(points.size(), 80u);
  for (const ChartPoint& p : points) {
    const int nDays = static_cast<int>(p.x);
    const double dExpected = kSharesPerContract * (Value(kFarCall, nDays) - Value(kNearPut, nDays)) - kCalendarCost;
    EXPECT_NEAR(p.y, dExpected, 1e-2) << "at " << nDays << " days";
  }
}

}  // namespace
