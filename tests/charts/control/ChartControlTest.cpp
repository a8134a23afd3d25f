// The chart control: the Qt Charts control and the recording one answer one script of calls alike,
// and the Qt Charts control draws, fits, zooms and pans as the chart windows rely on.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QValueAxis>
#include <tuple>

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/control/QtChartControl.h"
#include "tests/charts/support/ChartSceneTexts.h"
#include "tests/charts/support/RecordingChartControl.h"

namespace {

using Observations = std::vector<std::string>;

// QString::number prints whole doubles without decimals, so -1.0 and 4.0 show as "-1" and "4" in
// the expected answers.
std::string Show(double value) { return QString::number(value).toStdString(); }

// One script of calls; every read is written down as it is answered.
Observations RunScript(IChartControl& chart) {
  // Both controls must give the same answers, including the ones for bad input: kind 13 gives -1,
  // series 5 gives -1, and a label index past the end gives an empty string.
  Observations seen;
  const auto note = [&](const std::string& what, const std::string& answer) { seen.push_back(what + " = " + answer); };
  note("AddSeries(line)", std::to_string(chart.AddSeries(CHART_SERIES_LINE)));
  note("AddSeries(points)", std::to_string(chart.AddSeries(CHART_SERIES_POINTS)));
  note("AddSeries(13)", std::to_string(chart.AddSeries(13)));
  note("SeriesCount", std::to_string(chart.SeriesCount()));
  // Points are added out of x order. The indexes returned are 0, 1, 2 in the order added, so index
  // 1 is the point labelled "a".
  note("AddPoint(0, 3)", std::to_string(chart.AddPoint(0, 3.0, 30.0, "c", QColor())));
  note("AddPoint(0, 1)", std::to_string(chart.AddPoint(0, 1.0, 10.0, "a", QColor(Qt::red))));
  note("AddPoint(0, 2)", std::to_string(chart.AddPoint(0, 2.0, 20.0, "b", QColor())));
  note("AddPoint(5, 1)", std::to_string(chart.AddPoint(5, 1.0, 1.0, "x", QColor())));
  note("PointCount(0)", std::to_string(chart.PointCount(0)));
  note("PointLabel(0, 1)", chart.PointLabel(0, 1).toStdString());
  note("PointLabel(0, 7)", chart.PointLabel(0, 7).toStdString());
  chart.SetSeriesColor(1, QColor(0, 0, 255));
  note("SeriesColor(1)", chart.SeriesColor(1).name().toStdString());
  chart.SetPenWidth(0, 3);
  note("PenWidth(0)", std::to_string(chart.PenWidth(0)));
  // Series 1 gets one point before series 0 is removed. Series 1 then moves down to index 0,
  // taking with it its point "p" and its blue colour.
  chart.AddPoint(1, 5.0, 50.0, "p", QColor());
  chart.RemoveSeries(0);
  note("SeriesCount", std::to_string(chart.SeriesCount()));
  note("PointCount(0)", std::to_string(chart.PointCount(0)));
  note("PointLabel(0, 0)", chart.PointLabel(0, 0).toStdString());
  note("SeriesColor(0)", chart.SeriesColor(0).name().toStdString());
  chart.ClearSeries(0);
  note("PointCount(0)", std::to_string(chart.PointCount(0)));
  // The left axis is made manual first, so the range set next is not replaced by a fit to the
  // data.
  chart.SetAxisAutomatic(EChartAxis::Left, false);
  chart.SetAxisRange(EChartAxis::Left, -1.0, 4.0);
  note("Left", Show(chart.AxisMinimum(EChartAxis::Left)) + ".." + Show(chart.AxisMaximum(EChartAxis::Left)));
  // Each end is replaced on its own, so the range 0..1 becomes 2..1 and then 2..9.
  chart.SetAxisRange(EChartAxis::Bottom, 0.0, 1.0);
  chart.SetAxisMinimum(EChartAxis::Bottom, 2.0);
  chart.SetAxisMaximum(EChartAxis::Bottom, 9.0);
  note("Bottom", Show(chart.AxisMinimum(EChartAxis::Bottom)) + ".." + Show(chart.AxisMaximum(EChartAxis::Bottom)));
  return seen;
}

const Observations kScriptAnswers = {
    "AddSeries(line) = 0",   "AddSeries(points) = 1", "AddSeries(13) = -1",  "SeriesCount = 2",
    "AddPoint(0, 3) = 0",    "AddPoint(0, 1) = 1",    "AddPoint(0, 2) = 2",  "AddPoint(5, 1) = -1",
    "PointCount(0) = 3",     "PointLabel(0, 1) = a",  "PointLabel(0, 7) = ", "SeriesColor(1) = #0000ff",
    "PenWidth(0) = 3",       "SeriesCount = 1",       "PointCount(0) = 1",   "PointLabel(0, 0) = p",
    "SeriesColor(0) = #0000ff", "PointCount(0) = 0",  "Left = -1..4",        "Bottom = 2..9"};

// The recording control also writes the calls it receives into log. The Qt Charts control has no
// such log.
TEST(ChartControl, TheQtChartsControlAndTheRecordingOneAnswerOneScriptAlike) {
  QWidget parent;
  std::vector<std::string> log;
  const std::vector<std::pair<const char*, ChartControlFactory>> controls = {
      {"Qt Charts", MakeQtChartControl}, {"recording", RecordingChartControl::Factory(&log)}};
  for (const auto& [name, factory] : controls) {
    std::unique_ptr<IChartControl> chart = factory(&parent);
    EXPECT_EQ(RunScript(*chart), kScriptAnswers) << name;
  }
  // The recording log writes the series kind as its number, so a line series shows as 0.
  EXPECT_EQ(log.front(), "AddSeries(0)");
  // Index 4 is the second AddPoint: the three AddSeries calls and the first AddPoint come before
  // it, so the SeriesCount read is not logged. The colour is logged by name.
  EXPECT_EQ(log[4], "AddPoint(0, 1, 10, a, #ff0000)");
}

// Uses the real Qt Charts control in a shown 640 by 480 window, so the plot area has real pixel
// geometry for the drag and mouse tests.
class QtChart : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_ = MakeQtChartControl(&window_);
    window_.resize(640, 480);
    chart_->Widget()->resize(640, 480);
    window_.show();
  }
  // The control's widget is a QChartView, and the cast reaches the QChart behind it.
  QChart* Chart() { return static_cast<QChartView*>(chart_->Widget())->chart(); }
  std::pair<double, double> Range(EChartAxis eAxis) { return {chart_->AxisMinimum(eAxis), chart_->AxisMaximum(eAxis)}; }

  QWidget window_;
  std::unique_ptr<IChartControl> chart_;
};

TEST_F(QtChart, ALineDrawsItsPointsInAscendingXWhileIndexesFollowTheOrderAdded) {
  const int nLine = chart_->AddSeries(CHART_SERIES_LINE);
  // Added in the order 0.5, 0.7, 0.9, 0.6, 0.2; the series is kept sorted by x.
  for (const double x : {0.5, 0.7, 0.9, 0.6, 0.2}) chart_->AddPoint(nLine, x, x * 10.0, QString(), QColor());
  auto* pLine = qobject_cast<QLineSeries*>(Chart()->series().at(0));
  ASSERT_NE(pLine, nullptr);
  std::vector<double> drawn;
  for (const QPointF& point : pLine->points()) drawn.push_back(point.x());
  EXPECT_EQ(drawn, (std::vector<double>{0.2, 0.5, 0.6, 0.7, 0.9}));
  chart_->SetPointColor(nLine, 3, QColor(Qt::green));  // the fourth added, x 0.6, drawn third
  EXPECT_EQ(pLine->pointConfiguration(2).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
            QColor(Qt::green));
  // Drawn index 3 is x 0.7, the second point added, and it got no colour.
  EXPECT_TRUE(pLine->pointConfiguration(3).isEmpty());
}

// The automatic fit has no margin: x spans 90..110 and y spans -4..12. Zoom(200) halves each span
// about its centre, so x centre 100 with span 10 gives 95..105, and y centre 4 with span 8 gives
// 0..8.
TEST_F(QtChart, AutomaticAxesFitTheDataAndZoomKeepsTheCentre) {
  const int nLine = chart_->AddSeries(CHART_SERIES_LINE);
  const int nPoints = chart_->AddSeries(CHART_SERIES_POINTS);
  chart_->AddPoint(nLine, 90.0, 2.0, QString(), QColor());
  chart_->AddPoint(nLine, 110.0, 12.0, QString(), QColor());
  chart_->AddPoint(nPoints, 100.0, -4.0, QString(), QColor());
  EXPECT_EQ(Range(EChartAxis::Bottom), std::make_pair(90.0, 110.0));
  EXPECT_EQ(Range(EChartAxis::Left), std::make_pair(-4.0, 12.0));

  chart_->Zoom(200.0);
  EXPECT_EQ(Range(EChartAxis::Bottom), std::make_pair(95.0, 105.0));
  EXPECT_EQ(Range(EChartAxis::Left), std::make_pair(0.0, 8.0));
  chart_->AddPoint(nLine, 120.0, 1.0, QString(), QColor());  // a zoomed chart stays where the user put it
  EXPECT_EQ(Range(EChartAxis::Bottom), std::make_pair(95.0, 105.0));
  chart_->ResetZoom();
  EXPECT_EQ(Range(EChartAxis::Bottom), std::make_pair(90.0, 120.0));

  // Setting a range makes the axis manual, so the 70 added next is ignored until automatic is
  // turned back on. The refit then covers -4..70.
  chart_->SetAxisRange(EChartAxis::Left, 0.0, 50.0);
  chart_->AddPoint(nLine, 130.0, 70.0, QString(), QColor());
  EXPECT_EQ(Range(EChartAxis::Left), std::make_pair(0.0, 50.0)) << "a set range ignores the data";
  chart_->SetAxisAutomatic(EChartAxis::Left, true);
  EXPECT_EQ(Range(EChartAxis::Left), std::make_pair(-4.0, 70.0));
}

TEST_F(QtChart, AValueRangeThousandsOfTimesWiderIsLaidOutWithAFewRoundTicksAtOnce) {
  const int nLine = chart_->AddSeries(CHART_SERIES_LINE);
  chart_->AddPoint(nLine, 0.0, 0.0, QString(), QColor());
  chart_->AddPoint(nLine, 1.0, 1.0, QString(), QColor());
  auto* pLeft = qobject_cast<QValueAxis*>(Chart()->axes(Qt::Vertical).front());
  ASSERT_NE(pLeft, nullptr);
  EXPECT_EQ(pLeft->tickInterval(), 0.2);
  // Laid out with the old interval first, this range would make 50000 ticks before the new one came.
  QElapsedTimer clock;
  clock.start();
  // The span 9600 gets an interval of 2000 at once, and going back to 0..1 restores 0.2. Both
  // ranges use dynamic ticks.
  for (const auto& [dLow, dHigh, dInterval] : {std::tuple{-4300.0, 5300.0, 2000.0}, std::tuple{0.0, 1.0, 0.2}}) {
    chart_->SetAxisRange(EChartAxis::Left, dLow, dHigh);
    EXPECT_EQ(pLeft->tickInterval(), dInterval) << dHigh;
    EXPECT_EQ(pLeft->tickType(), QValueAxis::TicksDynamic);
  }
  chart_->SetAxisAutomatic(EChartAxis::Left, true);
  // With the axis automatic again, the new point stretches the range to -9000..1, and the interval
  // goes back to 2000.
  chart_->AddPoint(nLine, 2.0, -9000.0, QString(), QColor());
  EXPECT_EQ(pLeft->tickInterval(), 2000.0);
  // A hang guard: tens of thousands of ticks take far longer, a busy machine not.
  EXPECT_LT(clock.elapsed(), 30000);
}

TEST_F(QtChart, ARightDragPansBothAxesByTheDistanceDragged) {
  const int nLine = chart_->AddSeries(CHART_SERIES_LINE);
  chart_->AddPoint(nLine, 0.0, 0.0, QString(), QColor());
  chart_->AddPoint(nLine, 10.0, 10.0, QString(), QColor());
  const QRectF area = Chart()->plotArea();
  ASSERT_GT(area.width(), 100.0);
  QWidget* pInput = chart_->MouseWidget();
  const QPoint from = area.center().toPoint();
  QTest::mousePress(pInput, Qt::RightButton, {}, from);
  QTest::mouseMove(pInput, from + QPoint(50, -30));
  QTest::mouseRelease(pInput, Qt::RightButton, {}, from + QPoint(50, -30));
  // Dragged right and up: the visible values move left and down.
  const double dShiftX = 50.0 * 10.0 / area.width();
  const double dShiftY = 30.0 * 10.0 / area.height();
  EXPECT_NEAR(chart_->AxisMinimum(EChartAxis::Bottom), -dShiftX, 1e-9);
  EXPECT_NEAR(chart_->AxisMaximum(EChartAxis::Bottom), 10.0 - dShiftX, 1e-9);
  EXPECT_NEAR(chart_->AxisMinimum(EChartAxis::Left), -dShiftY, 1e-9);
  EXPECT_NEAR(chart_->AxisMaximum(EChartAxis::Left), 10.0 - dShiftY, 1e-9);
}

TEST_F(QtChart, DrawingFillsTheTargetRectangleOnly) {
  chart_->AddHeaderLine(QStringLiteral("Header"));
  const int nLine = chart_->AddSeries(CHART_SERIES_LINE);
  chart_->AddPoint(nLine, 0.0, 0.0, QString(), QColor());
  chart_->AddPoint(nLine, 1.0, 1.0, QString(), QColor());
  QImage image(300, 300, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    // The chart is drawn into a 150-pixel square at (100, 100). The checks that follow look at
    // pixels outside and inside that square.
    chart_->Draw(painter, QRect(100, 100, 150, 150));
  }
  EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0);
  EXPECT_EQ(image.pixelColor(280, 280).alpha(), 0);
  EXPECT_EQ(image.pixelColor(102, 102), QColor(Qt::white)) << "the chart's white background";
  // Drawing resizes the chart to the target rectangle; afterwards it must match the widget's size
  // again.
  EXPECT_EQ(Chart()->size(), QSizeF(chart_->Widget()->size())) << "the window's layout is back";
}

TEST_F(QtChart, TheCursorToolReportsThePixelAndTheValuesUnderTheMouse) {
  const int nLine = chart_->AddSeries(CHART_SERIES_LINE);
  chart_->AddPoint(nLine, 0.0, 0.0, QString(), QColor());
  chart_->AddPoint(nLine, 10.0, 100.0, QString(), QColor());
  std::vector<std::vector<double>> moves;
  int nDoubleClicks = 0;
  // The first callback gets the pixel and the data values of a move; the second counts
  // double-clicks.
  chart_->SetEvents({[&](int px, int py, double x, double y) { moves.push_back({double(px), double(py), x, y}); },
                     [&] { ++nDoubleClicks; }});
  chart_->AddCursorTool();
  chart_->SetCursorShown(true);
  const QRectF area = Chart()->plotArea();
  // The mouse is placed a quarter of the way across and halfway down the plot, so the values
  // should come out near x 2.5 and y 50.
  const QPoint at = (area.topLeft() + QPointF(area.width() / 4, area.height() / 2)).toPoint();
  QMouseEvent move(QEvent::MouseMove, at, chart_->MouseWidget()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(chart_->MouseWidget(), &move);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0][0], at.x());
  EXPECT_EQ(moves[0][1], at.y());
  EXPECT_NEAR(moves[0][2], 10.0 * (at.x() - area.left()) / area.width(), 1e-9);
  // The data value is linear in pixels across the plot area, and y grows upward from the area's
  // bottom edge.
  EXPECT_NEAR(moves[0][3], 100.0 * (area.bottom() - at.y()) / area.height(), 1e-9);
  QTest::mouseDClick(chart_->MouseWidget(), Qt::LeftButton, {}, at);
  EXPECT_EQ(nDoubleClicks, 1);
}

TEST_F(QtChart, AxesLabelWholeRoundValuesAsSoonAsTheirRangesAreSet) {
  // Ranges as the chart windows set them (the data padded by a twentieth) and the labels at 1, 2 or 5
  // times a power of ten, about five to an axis, worked out by hand: a span of 39.6 gives steps of 10,
  // 21.63 steps of 5, 4356 steps of 1000, 1.1 steps of 0.2, 0.6 steps of 0.1 and 0.059 steps of 0.01.
  // A put's delta and ranges across zero in steps no binary fraction holds label zero "0".
  struct Case {
    double dLowX, dHighX, dLowY, dHighY;
    std::multiset<std::string> labels;
  };
  const Case cases[] = {
      {80.4, 120.0, -0.431703, 21.2, {"90", "100", "110", "120", "0", "5", "10", "15", "20"}},
      {80.4, 120.0, 2842.0, 7198.0, {"90", "100", "110", "120", "3000", "4000", "5000", "6000", "7000"}},
      {80.4, 120.0, -1.05, 0.05, {"90", "100", "110", "120", "-1", "-0.8", "-0.6", "-0.4", "-0.2", "0"}},
      {-0.35, 0.25, -0.012, 0.047,
       {"-0.3", "-0.2", "-0.1", "0", "0.1", "0.2", "-0.01", "0", "0.01", "0.02", "0.03", "0.04"}},
  };
  window_.resize(870, 630);
  chart_->Widget()->resize(870, 630);
  // The larger size is applied before any range is set, so the labels are counted at this size.
  QCoreApplication::processEvents();
  const int nLine = chart_->AddSeries(CHART_SERIES_LINE);
  const auto* pView = static_cast<const QChartView*>(chart_->Widget());
  for (const Case& c : cases) {
    chart_->ClearSeries(nLine);
    // The two points sit at the range's corners, so the data spans exactly the range set.
    chart_->AddPoints(nLine, {{c.dLowX, c.dLowY, {}, {}}, {c.dHighX, c.dHighY, {}, {}}});
    chart_->SetAxisRange(EChartAxis::Bottom, c.dLowX, c.dHighX);
    chart_->SetAxisRange(EChartAxis::Left, c.dLowY, c.dHighY);
    // Checking before processEvents shows that the labels come from SetAxisRange itself, not from
    // a later layout pass. A multiset is used because "0" can appear on both axes.
    EXPECT_EQ(ChartSceneTexts(*pView), c.labels) << "before the chart's next layout pass, " << c.dHighY;
    QCoreApplication::processEvents();
    EXPECT_EQ(ChartSceneTexts(*pView), c.labels) << "after it, " << c.dHighY;
  }
}

}  // namespace
