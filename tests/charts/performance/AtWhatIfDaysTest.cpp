// Along the price at a what-if number of days typed in their grids, the option and position
// performance charts hold every option at the volatility it has now, as the 3D price-by-days surface
// does. The chain's volatility model implies the volatility from each option's market price: worked
// out again at the what-if days, it would price each option back towards its market price, and the
// 2D chart and the surface would give two answers to one question. Each point must be the textbook
// value at the what-if days and the option's own volatility, and the position's value at a price the
// surface computes must be the surface's point there.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/document/TabKindTable.h"
#include "charts/performance/OptionChartView2.h"
#include "charts/performance/PositionChartView.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/whatif/WhatIfSurfaceRow.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChartTabSuite.h"
#include "tests/charts/support/PositionLegs.h"
#include "tests/charts/support/RecordingChartControl.h"
#include "tests/charts/support/SavedTab.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

constexpr int kWhatIfDays = 10;
// A price the surface's rows compute: they run from 0.01 x 100 in steps of 0.05 x (2 - 0.01) x 100.
constexpr double kSurfacePrice = 100.5;
constexpr double kHeldOptionTolerance = 2e-5;
constexpr double kHeldPositionTolerance = 1e-2;  // contracts of 100 shares carry the engine's 1e-7 as 1e-5 each

// Two option legs of the one expiration and a stock leg.
const std::vector<TestLeg> kHeldLegs = {
    {"XYZ QQC100", true, false, 100, 2, 5.0, true},
    {"XYZ QQP95", true, true, 95, 1, 2.0, false},
    {"XYZ", false, false, 0, 100, 99.0, true},
};

// The computed points of the surface's price row at the what-if days, as the last such row brought them.
std::vector<ChartPoint> g_surfaceRow;

class CRowKeepingPositionView final : public C3DPositionChartView {
 protected:
  void OnChartDataReady(const std::shared_ptr<IChartDataSource>& pSource) override {
    const auto* pRow = dynamic_cast<const CWhatIfSurfaceRow<EWhatIfField::Asset, int>*>(pSource.get());
    if (pRow != nullptr && pRow->ZValue().GetValue() == kWhatIfDays && pRow->GetPointCount(0) > 0) {
      g_surfaceRow.clear();
      double dX = 0.0, dY = 0.0;
      for (int i = 0; pRow->GetPoint(0, i, &dX, &dY); ++i) g_surfaceRow.push_back({dX, dY, {}, {}});
    }
    C3DPositionChartView::OnChartDataReady(pSource);
  }
};

// The point of the points at x, if one is there.
const ChartPoint* PointAt(const std::vector<ChartPoint>& points, double dX) {
  for (const ChartPoint& p : points) {
    if (std::abs(p.x - dX) < 1e-9) return &p;
  }
  return nullptr;
}

class AtWhatIfDays : public CChartTabSuite {
 protected:
  static void SetUpTestSuite() {
    s_pWindow = std::make_unique<CChartTabWindow>(std::vector<int>{90, 95, 100, 105, 110}, 1);
    ASSERT_TRUE(s_pWindow->Open()) << s_pWindow->Error();
    ASSERT_TRUE(AddLegsPosition(Doc(), "Spread", kHeldLegs, s_pWindow->Chain().Today()));
    s_pWindow->Chain().Flush();
  }
  void SetUp() override {
    CCommon3DChartView::SetControlFactory(RecordingChartControl::Factory3D(&m_log));
    g_surfaceRow.clear();
  }
  void TearDown() override {
    CChartTabSuite::TearDown();
    CCommon3DChartView::SetControlFactory({});
  }

  static double ModelVolatility(const char* pszOption) {
    double dVolatility = 0.0;
    EXPECT_TRUE(Doc().GetOutputDouble(COLUMN_KIND_OPTION, pszOption, "Model Volatility", "Volatility", &dVolatility,
                                      0, true));
    return dVolatility;
  }
  // The chart of the item along the price, with the what-if values typed into its grid, in order.
  template <class TView>
  static TView* OpenWithWhatIf(int nKind, const std::string& item, const std::vector<std::pair<int, QString>>& typed) {
    TView* pView = s_pWindow->RestoreItems<TView>(nKind, {item});
    EXPECT_NE(pView, nullptr);
    if (pView == nullptr || !CChartTabWindow::WaitForSources(*pView)) return nullptr;
    for (const auto& [nParameter, text] : typed) {
      CChartTabWindow::TypeWhatIf(*pView, nParameter, text);
      if (!CChartTabWindow::WaitForSources(*pView)) return nullptr;
    }
    return pView;
  }
  static std::vector<ChartPoint> WhatIfCurve(CCommonChartView& view, const std::string& item) {
    return CChartTabWindow::Points(view, CChartTabWindow::SeriesIndex(view, item + " - what if"));
  }

  CTabKindRegistration m_kind{TAB_KIND_3D_POSITION, CRuntimeClass::Of<CRowKeepingPositionView>("C3DPositionChartView")};
  std::vector<std::string> m_log;
};

TEST_F(AtWhatIfDays, TheChainImpliesOneVolatilityForTheExpiration) {
  StringArray choices;
  std::string current;
  ASSERT_TRUE(Doc().GetModelChoices(1, choices, current));
  EXPECT_EQ(current, "Series Implied Weighted Avg");
  EXPECT_NEAR(ModelVolatility("XYZ QQC100"), CChainDocument::kQuotedVolatility, 1e-4);
  EXPECT_NEAR(ModelVolatility("XYZ QQP95"), ModelVolatility("XYZ QQC100"), 1e-9);
}

TEST_F(AtWhatIfDays, AnOptionAlongThePriceKeepsItsOwnVolatility) {
  auto* pView = OpenWithWhatIf<COptionChartView2>(TAB_KIND_OPTION_PERFORMANCE, "XYZ QQC100",
                                                  {{COptionChartView2::kDays, QString::number(kWhatIfDays)}});
  ASSERT_NE(pView, nullptr);
  const double dVolatility = ModelVolatility("XYZ QQC100");
  const std::vector<ChartPoint> points = WhatIfCurve(*pView, "XYZ QQC100");
  ASSERT_EQ(points.size(), 100u);
  for (const ChartPoint& p : points) {
    EXPECT_NEAR(p.y, ZeroRateValue(false, p.x, 100, kWhatIfDays, dVolatility), kHeldOptionTolerance) << "at " << p.x;
  }
}

TEST_F(AtWhatIfDays, APositionAlongThePriceIsTheSurfacesPointAtTheSamePriceAndDays) {
  auto* p3D = RestoreKeyedTab<C3DPositionChartView>(Doc(), TAB_KIND_3D_POSITION, "Spread");
  ASSERT_NE(p3D, nullptr);
  ASSERT_TRUE(CSweepRunner::WaitUntil(
      [&] { return !p3D->IsReplotPending() && p3D->PendingCount() == 0 && p3D->State() == CCommon3DChartView::kShown; }));
  const ChartPoint* pSurface = PointAt(g_surfaceRow, kSurfacePrice);
  ASSERT_NE(pSurface, nullptr) << "the price-by-days surface computes " << kSurfacePrice;

  auto* pView = OpenWithWhatIf<CPositionChartView>(
      TAB_KIND_POSITION_PERFORMANCE, "Spread",
      {{CPositionChartView::kDays, QString::number(kWhatIfDays)}, {CPositionChartView::kPrice, QStringLiteral("100.5")}});
  ASSERT_NE(pView, nullptr);
  const double dVolatility = ModelVolatility("XYZ QQC100");
  const std::vector<ChartPoint> points = WhatIfCurve(*pView, "Spread");
  ASSERT_EQ(points.size(), 101u) << "a hundred prices and the what-if one";
  for (const ChartPoint& p : points) {
    EXPECT_NEAR(p.y, LegsPL(kHeldLegs, p.x, kWhatIfDays, dVolatility), kHeldPositionTolerance) << "at " << p.x;
  }
  const ChartPoint* pChart = PointAt(points, kSurfacePrice);
  ASSERT_NE(pChart, nullptr);
  EXPECT_NEAR(pChart->y, pSurface->y, 1e-6);
}

}  // namespace
