// The 3D chart window on the recording control, driven by QTest drags on the control's window: what
// each drag puts to the 3D view, the limits of zoom and offsets, the window size in the control's
// zoom, presses that pass on to the control, the end of a drag, and the owner's double click.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "tests/charts/support/RecordingChartControl.h"

namespace {

class ChartWindow3D : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = std::make_unique<QWidget>();
    parent_->resize(700, 700);
    chart_ = new C3DChart(RecordingChartControl::Factory3D(&log_, &control_));
    ASSERT_TRUE(chart_->Create(QStringLiteral("TChartWnd"), QRect(0, 0, 650, 650), parent_.get(), 1013,
                               [this](C3DChart& chart, int code) {
                                 EXPECT_EQ(&chart, chart_);
                                 notified_.push_back(code);
                               }));
    parent_->show();
    // As the 3D views set their charts up.
    chart_->SetZoom(40);
    control_->PutRotation(360);
    control_->PutElevation(360);
    chart_->SetFreeRotation(true);
    log_.clear();
  }
  QWidget* Window() const { return control_->MouseWidget(); }
  void Drag(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint from, std::initializer_list<QPoint> path) {
    QTest::mousePress(Window(), button, keys, from);
    for (const QPoint& to : path) QTest::mouseMove(Window(), to);
    QTest::mouseRelease(Window(), button, keys, path.size() ? *(path.end() - 1) : from);
  }
  bool Logged(const std::string& line) const {
    for (const std::string& entry : log_)
      if (entry == line) return true;
    return false;
  }

  std::vector<std::string> log_;
  RecordingChartControl* control_ = nullptr;
  std::unique_ptr<QWidget> parent_;
  C3DChart* chart_ = nullptr;
  std::vector<int> notified_;
};

TEST_F(ChartWindow3D, ALeftDragTurnsByTheDraggedPixelsWithoutLimit) {
  Drag(Qt::LeftButton, Qt::NoModifier, QPoint(100, 100), {QPoint(115, 105), QPoint(130, 110)});
  EXPECT_EQ(control_->GetRotation(), 390);
  EXPECT_EQ(control_->GetElevation(), 350);
  EXPECT_EQ(log_, (std::vector<std::string>{"PutRotation(375)", "PutElevation(355)", "PutRotation(390)",
                                            "PutElevation(350)"}));
  EXPECT_FALSE(chart_->IsRotating());
  // A move that changes neither value sends nothing.
  log_.clear();
  Drag(Qt::LeftButton, Qt::NoModifier, QPoint(50, 50), {QPoint(50, 50)});
  EXPECT_TRUE(log_.empty());
}

TEST_F(ChartWindow3D, ARightDragZoomsOneStepPerTwoPixelsWithinOneAndFiveHundred) {
  struct Case {
    int dy;
    int zoom;
  };
  // The drag term starts at twice the zoom: 80 - 3 = 77 gives 77 / 2 = 38.
  for (const Case& c : {Case{20, 50}, Case{5000, 500}, Case{-5000, 1}, Case{-3, 38}}) {
    chart_->SetZoom(40);
    Drag(Qt::RightButton, Qt::NoModifier, QPoint(300, 300), {QPoint(300, 300 + c.dy / 2), QPoint(300, 300 + c.dy)});
    EXPECT_EQ(chart_->GetZoom(), c.zoom) << "dragged " << c.dy;
    EXPECT_FALSE(chart_->IsZooming());
  }
}

TEST_F(ChartWindow3D, AShiftDragMovesTheSurfaceWithinFifteenHundred) {
  Drag(Qt::LeftButton, Qt::ShiftModifier, QPoint(600, 300), {QPoint(-1000, 320), QPoint(-1400, 330)});
  EXPECT_EQ(control_->GetHorizOffset(), -1500);
  EXPECT_EQ(control_->GetVertOffset(), 30);
  // On its limit the horizontal offset is sent once.
  int horizontal = 0;
  for (const std::string& line : log_) horizontal += line.rfind("PutHorizOffset", 0) == 0;
  EXPECT_EQ(horizontal, 1);
  EXPECT_FALSE(Logged("PutRotation(-440)"));
}

TEST_F(ChartWindow3D, TheControlZoomFollowsTheWindowSize) {
  EXPECT_EQ(control_->GetZoom3D(), 40);  // 650 / 650 x 40
  chart_->resize(325, 400);
  EXPECT_EQ(control_->GetZoom3D(), 80);
  EXPECT_EQ(chart_->GetZoom(), 40);
  chart_->resize(1000, 1300);
  EXPECT_EQ(control_->GetZoom3D(), 26);  // 650 / 1000 x 40, truncated
}

TEST_F(ChartWindow3D, PressesOutsideTheChartsOwnDragsPassOnToTheControl) {
  QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(chart_->IsRotating());
  EXPECT_FALSE(chart_->IsZooming());
  EXPECT_EQ(log_, (std::vector<std::string>{"Default(press, right)"}));
  QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(chart_->IsRotating());
  QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_FALSE(chart_->IsRotating());
  EXPECT_TRUE(Logged("Default(release, right)"));
  EXPECT_FALSE(Logged("Default(release, left)"));
}

TEST_F(ChartWindow3D, ADragEndsWhenTheWindowLosesTheMouse) {
  QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  ASSERT_TRUE(chart_->IsRotating());
  Window()->hide();
  EXPECT_FALSE(chart_->IsRotating());
  Window()->show();
  log_.clear();
  QTest::mouseMove(Window(), QPoint(200, 200));
  EXPECT_TRUE(log_.empty());
}

TEST_F(ChartWindow3D, ADoubleClickTellsTheOwnerAndPrintingStopsFreeRotation) {
  QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(notified_, (std::vector<int>{C3DChart::NM_DBLCLK}));
  chart_->BeginPrint();
  EXPECT_FALSE(control_->FreeRotation());
  chart_->EndPrint();
  EXPECT_TRUE(control_->FreeRotation());
}

// The offscreen platform offers no OpenGL: the surface control says so in its window and in print.
TEST(ChartWindow3DWithoutOpenGL, TheWindowShowsAMessageAndTheControlIsNotActive) {
  QWidget parent;
  C3DChart chart;
  ASSERT_TRUE(chart.Create(QStringLiteral("TChartWnd"), QRect(0, 0, 300, 300), &parent, 1013));
  auto* surface = dynamic_cast<CSurfaceChartControl*>(chart.Control3D());
  ASSERT_NE(surface, nullptr);
  if (surface->Graph() != nullptr) GTEST_SKIP() << "this platform offers OpenGL";
  EXPECT_FALSE(surface->IsActive());
  auto* message = surface->Widget()->findChild<QLabel*>(QStringLiteral("Chart3DMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), CSurfaceChartControl::NoOpenGLText());
  // The 3D view still keeps what is put to it, and a surface still takes its points.
  surface->PutRotation(390);
  EXPECT_EQ(surface->GetRotation(), 390);
  ASSERT_EQ(surface->AddSeries(CHART_SERIES_SURFACE), 0);
  EXPECT_EQ(surface->AddSurfacePoint(0, 1, 2, 3, QString(), QColor()), 0);
  QImage image(120, 120, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    surface->Draw(painter, image.rect());
  }
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

}  // namespace
