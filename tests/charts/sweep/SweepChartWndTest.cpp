// A 2D chart window showing the points of a real sweep, driven with the mouse: a left drag pans the
// axes as the control's right drag does; a right click reaches the active view as "Properties...".

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QTest>

#include "app/document/CommandIds.h"
#include "charts/control/QtChartControl.h"
#include "charts/whatif/OptionSources.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/ChartTestApp.h"

namespace {

// Runs a real sweep, copies its points into a Qt chart, and then drives that chart with the mouse.
TEST(SweepChartWnd, ALeftDragPansARealSweepsChartAndARightClickAsksTheViewForProperties) {
  CChainDocument chain({95, 100, 105});
  ASSERT_TRUE(chain.Build()) << chain.Error();
  // Sweeps the price from 80 to 120 in steps of 1 at a what-if volatility of 0.3.
  auto pSource = std::make_shared<COptionAssetSource>("XYZ QQC100", "XYZ QQC100", "Theoretical Value", true, 80.0, 120.0,
                                                      1.0);
  pSource->SetWhatIfVolatility(0.3);
  CSweepRunner runner;
  std::shared_ptr<IChartDataSource> pDone = runner.Run(chain.Doc(), pSource);
  ASSERT_NE(pDone, nullptr);
  // Forty points, which the chart's bottom axis later shows running from 81 to 120.
  ASSERT_EQ(pDone->GetPointCount(0), 40);

  // The view counts each command on the given list in its commands map, so the right click can be
  // observed through that count.
  ChartTestApp app(MakeQtChartControl, {ID_CHART_PROPERTIES});
  ChartTestView* pView = app.View();
  ASSERT_NE(pView, nullptr);
  IChartControl* pChart = pView->Chart().Control();
  const int nSeries = pChart->AddSeries(pDone->GetSeriesClass());
  std::string title;
  pChart->SetSeriesTitle(nSeries, QString::fromStdString(pDone->GetSeriesTitle(title, 0, true)));
  // Adds each point with an empty label and an invalid colour.
  for (int i = 0; i < pDone->GetPointCount(0); ++i) {
    double x = 0.0, y = 0.0;
    ASSERT_TRUE(pDone->GetPoint(0, i, &x, &y));
    pChart->AddPoint(nSeries, x, y, QString(), QColor());
  }
  // Lets queued events run before the axis ranges are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(pChart->AxisMinimum(EChartAxis::Bottom), 81.0);
  EXPECT_EQ(pChart->AxisMaximum(EChartAxis::Bottom), 120.0);

  QWidget* pInput = pChart->MouseWidget();
  const QPoint centre = pInput->rect().center();
  // Recorded so the test can show that a horizontal drag leaves the vertical axis alone.
  const double dLeftMin = pChart->AxisMinimum(EChartAxis::Left);
  QTest::mousePress(pInput, Qt::LeftButton, {}, centre);
  // Moves 80 pixels to the right with the left button still held down.
  QTest::mouseMove(pInput, centre + QPoint(80, 0));
  QTest::mouseRelease(pInput, Qt::LeftButton, {}, centre + QPoint(80, 0));
  const double dMin = pChart->AxisMinimum(EChartAxis::Bottom);
  const double dMax = pChart->AxisMaximum(EChartAxis::Bottom);
  EXPECT_LT(dMin, 81.0) << "dragged right: the prices shown move down";
  // The span before the drag is 120 − 81 = 39, and a pan must keep it.
  EXPECT_NEAR(dMax - dMin, 39.0, 1e-9) << "a pan keeps the span";
  EXPECT_EQ(pChart->AxisMinimum(EChartAxis::Left), dLeftMin);
  // A left drag must not count as a Properties request.
  EXPECT_EQ(pView->commands[ID_CHART_PROPERTIES], 0);

  QTest::mouseClick(pInput, Qt::RightButton, {}, centre);
  EXPECT_EQ(pView->commands[ID_CHART_PROPERTIES], 1);
  // An unchanged bottom range shows the click was handled as a command and not as a chart gesture.
  EXPECT_EQ(pChart->AxisMinimum(EChartAxis::Bottom), dMin) << "the right click never reached the chart";
  EXPECT_EQ(pChart->AxisMaximum(EChartAxis::Bottom), dMax);
}

}  // namespace
