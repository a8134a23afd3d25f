// The what-if grid's volatility row on the option and on the position performance chart reads and
// takes percent, the unit of the chart's "Volatility (%)" axis and of its Data Window: the "Real"
// column shows the model volatility in percent, and 30 typed into the "What if" cell means 30%. The
// curve along the price is then the textbook value at a volatility of 0.3, and along the volatility
// the what-if value is marked at 30 on the axis and in the Data Window, not at 3000.

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QScatterSeries>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/document/CommandIds.h"
#include "charts/datawindow/ChartDataWindow.h"
#include "charts/performance/OptionChartView2.h"
#include "charts/performance/PositionChartView.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChartTabSuite.h"
#include "tests/charts/support/PositionLegs.h"
#include "tests/charts/support/ShownUnits.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

constexpr double kTypedPercent = 30.0;
constexpr double kTypedFraction = 0.3;

// A call bought and a put sold, of the one expiration: the grid takes a volatility for a position
// only while its options share one.
const std::vector<TestLeg> kPair = {
    {"XYZ QQC100", true, false, 100, 1, 4.0, true},
    {"XYZ QQP95", true, true, 95, 1, 1.5, false},
};

struct Chart {
  const char* name;
  int nKind;
  std::string item;
  // The textbook value the chart plots at an underlying price, the option's days and a volatility.
  std::function<double(double dAsset, int nDays, double dVolatility)> value;
  double tolerance;
};

const std::vector<Chart>& Charts() {
  static const std::vector<Chart> charts = {
      {"option performance", TAB_KIND_OPTION_PERFORMANCE, "XYZ QQC100",
       [](double dAsset, int nDays, double dVolatility) { return ZeroRateValue(false, dAsset, 100, nDays, dVolatility); },
       2e-5},
      {"position performance", TAB_KIND_POSITION_PERFORMANCE, "Pair",
       [](double dAsset, int nDays, double dVolatility) { return LegsPL(kPair, dAsset, nDays, dVolatility); }, 1e-2},
  };
  return charts;
}

class WhatIfVolatility : public CChartTabSuite {
 protected:
  static void SetUpTestSuite() {
    s_pWindow = std::make_unique<CChartTabWindow>(std::vector<int>{90, 95, 100, 105, 110}, 1);
    ASSERT_TRUE(s_pWindow->Open()) << s_pWindow->Error();
    ASSERT_TRUE(AddLegsPosition(Doc(), "Pair", kPair, s_pWindow->Chain().Today()));
    s_pWindow->Chain().Flush();
  }

  static CCommonChartView* Open(const Chart& chart) {
    CCommonChartView* pView = nullptr;
    if (chart.nKind == TAB_KIND_OPTION_PERFORMANCE) {
      pView = s_pWindow->RestoreItems<COptionChartView2>(chart.nKind, {chart.item});
    } else {
      pView = s_pWindow->RestoreItems<CPositionChartView>(chart.nKind, {chart.item});
    }
    if (pView == nullptr || !CChartTabWindow::WaitForSources(*pView)) return nullptr;
    return pView;
  }
  static double ModelVolatility(const char* pszOption) {
    double dVolatility = 0.0;
    EXPECT_TRUE(Doc().GetOutputDouble(COLUMN_KIND_OPTION, pszOption, "Model Volatility", "Volatility", &dVolatility,
                                      0, true));
    return dVolatility;
  }
  static int Days(const char* pszOption) {
    int nDays = 0;
    EXPECT_TRUE(Doc().GetOutputInt(COLUMN_KIND_OPTION, pszOption, "Days To Expiration", "Days To Expiration", &nDays,
                                   0, true));
    return nDays;
  }
  // What the Data Window reads with the mouse over a point of the chart.
  static QString DataWindowXAt(CCommonChartView& view, const QPointF& point) {
    if (!view.IsDataWindowShown()) view.RouteCommand(ID_CHART_DATA_WINDOW);
    auto* pChartView = view.ChartWnd()->findChild<QChartView*>();
    const QPointF at = pChartView->chart()->mapToPosition(point, pChartView->chart()->series().front());
    QTest::mouseMove(view.Chart()->MouseWidget(), at.toPoint());
    return view.DataWindow()->XValueText();
  }
};

TEST_F(WhatIfVolatility, TheGridReadsAndTakesPercentAndTheEngineGetsTheFraction) {
  const double dVolatility = ModelVolatility("XYZ QQC100");
  ASSERT_NEAR(ModelVolatility("XYZ QQP95"), dVolatility, 1e-9) << "the pair's options share one volatility";
  const int nDays = Days("XYZ QQC100");
  for (const Chart& chart : Charts()) {
    SCOPED_TRACE(chart.name);
    CCommonChartView* pView = Open(chart);
    ASSERT_NE(pView, nullptr);
    const int nVolatility = CPerformanceChartView::kVolatility;
    EXPECT_NEAR(CChartTabWindow::RealCell(*pView, nVolatility).toDouble(), 100.0 * dVolatility, 5e-3)
        << "Real reads " << CChartTabWindow::RealCell(*pView, nVolatility).toStdString();

    // Along the price: the what-if curve at a volatility of 0.3, point by point.
    CChartTabWindow::TypeWhatIf(*pView, nVolatility, QString::number(kTypedPercent));
    ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
    EXPECT_EQ(pView->ParameterGrid()->GetValueRowCol(nVolatility + CGridWnd::kHeaderRows, 1), QStringLiteral("30"));
    const std::vector<ChartPoint> curve =
        CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, chart.item + " - what if"));
    ASSERT_FALSE(curve.empty());
    for (const ChartPoint& p : curve) {
      EXPECT_NEAR(p.y, chart.value(p.x, nDays, kTypedFraction), chart.tolerance) << "at " << p.x;
    }

    // Along the volatility: the what-if value marked on the real curve at 30 on the axis and in the
    // Data Window.
    CChartTabWindow::ClickTab(pView->AxisTabs(), nVolatility);
    ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
    const std::vector<QPointF> marks = CChartTabWindow::Marks(*pView, chart.item, QScatterSeries::MarkerShapeCircle);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0].x(), kTypedFraction, 1e-12);
    EXPECT_NEAR(marks[0].y(), chart.value(100.0, nDays, kTypedFraction), chart.tolerance);
    ExpectAxisReadsInItsUnit(*pView, Qt::Horizontal, {QStringLiteral("Volatility (%)"), 100.0, 0.0, 200.0, 100.0});
    const QString shown = DataWindowXAt(*pView, marks[0]);
    EXPECT_NEAR(shown.toDouble(), kTypedPercent, 0.5) << "the Data Window reads " << shown.toStdString();
    Doc().CloseTabView(pView, true);
  }
}

}  // namespace
