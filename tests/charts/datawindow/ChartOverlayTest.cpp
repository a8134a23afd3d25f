// The value bar and the state tip over a 3D chart window (recording control): the window keeps them
// above its surface and has them refit when it is resized, so a chart made shorter shortens the bar.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "charts/chart3d/3DChart.h"
#include "charts/datawindow/ValueBar.h"
#include "tests/charts/support/RecordingChartControl.h"

namespace {

TEST(ChartOverlay, AShorterThreeDChartShortensItsValueBarAndKeepsItsTipInside) {
  QWidget parent;
  parent.resize(700, 700);
  std::vector<std::string> log;
  auto* pChart = new C3DChart(RecordingChartControl::Factory3D(&log));
  ASSERT_TRUE(pChart->Create(QStringLiteral("TChartWnd"), QRect(0, 0, 650, 650), &parent, 1013));
  parent.show();

  CChartStateTip tip;
  tip.Create(QStringLiteral("Floating Tip"), QRect(10, 10, 220, 20), nullptr, false);
  CValueBar bar;
  bar.Create(QStringLiteral("Value Bar"), QRect(10, 10, 220, 20), nullptr, false);
  pChart->SetTipWindow(&tip);
  pChart->SetValueBarWindow(&bar);
  ASSERT_EQ(bar.parentWidget(), pChart);
  ASSERT_TRUE(tip.SetText(QStringLiteral("Please wait, calculation in process..."), 0));
  bar.Show(true);
  bar.SetColors(0x0000FF, 0xFF0000);
  bar.SetRange(0.0, 1.0);
  QCoreApplication::processEvents();
  const int nFull = static_cast<int>(bar.Labels().size());

  pChart->resize(650, 120);
  QCoreApplication::processEvents();
  EXPECT_LE(bar.height(), 120);
  EXPECT_LT(static_cast<int>(bar.Labels().size()), nFull);
  EXPECT_GE(bar.Labels().size(), 1u);
  EXPECT_LE(tip.geometry().bottom(), 119) << "the tip stays inside the chart";
}

}  // namespace
