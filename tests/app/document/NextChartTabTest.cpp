// A 2D chart tab shown because the chart before it closed draws its axes as a clicked one does.

#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include "charts/control/2DChartWnd.h"
#include "charts/view2d/CommonChartView.h"
#include "tests/app/document/NextChartTab.h"

namespace {

class NextPlaneChartTab : public NextChartTab, public ::testing::WithParamInterface<NextTabCase> {
 protected:
  int TabKind() const override { return TAB_KIND_POSITION_PERFORMANCE; }
  std::vector<std::uint8_t> TabState() const override {
    CMemFile file;
    {
      CArchive ar(file, CArchive::store);
      ar.WriteStringArray({"Pos1"});
    }
    return file.Bytes();
  }
  // The chart's picture, once it has visible axes.
  int DrawnColours(CView& view) override {
    auto* chart = dynamic_cast<CCommonChartView*>(&view);
    if (chart == nullptr || chart->ChartWnd() == nullptr || !chart->ChartWnd()->isVisible()) return 0;
    auto* qtView = chart->ChartWnd()->findChild<QChartView*>();
    if (qtView == nullptr || qtView->chart()->axes().isEmpty()) return 0;
    for (const QAbstractAxis* axis : qtView->chart()->axes())
      if (!axis->isVisible()) return 0;
    return ColourCount(chart->ChartWnd()->grab().toImage());
  }
};

TEST_P(NextPlaneChartTab, DrawsAsAClickedOneDoes) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Routes, NextPlaneChartTab, ::testing::ValuesIn(kNextTabCases));

}  // namespace
