// The 3D chart window on the real QtDataVisualization surface, on a virtual X display with software
// OpenGL (run by CTest under xvfb-run): a drag turns the camera by the dragged pixels, a small
// surface draws into an image, the state tip stays visible over the OpenGL window, and header lines
// show their text as written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/qutils.h>
#include <cstdlib>
#include <memory>
#include <set>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/ChartOverlay.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "tests/charts/chart3d/SurfaceChartInWindow.h"
#include "tests/uikit/dialog/MessageBoxText.h"

namespace {

// A plain label standing where a 3D view puts its state tip.
class LabelOverlay final : public IChartOverlay {
 public:
  LabelOverlay() : m_label(new QLabel(QStringLiteral("Calculating..."))) {
    m_label->setAutoFillBackground(true);
    QPalette colours = m_label->palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 0));
    m_label->setPalette(colours);
    m_label->setGeometry(10, 10, 160, 40);
  }
  QWidget* OverlayWidget() override { return m_label; }
  void FitToContent() override { ++fits; }
  int fits = 0;

 private:
  QLabel* m_label;  // the chart's child once attached
};

class Surface3D : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(50, 50, 420, 420);
    ASSERT_NO_FATAL_FAILURE(MakeSurfaceChart(*window_, QRect(10, 10, 400, 400), chart_, surface_));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface_->Graph()));
  }
  void AddSmallSurface() {
    const int series = surface_->AddSeries(CHART_SERIES_SURFACE);
    ASSERT_EQ(series, 0);
    surface_->LockWindowUpdates(true);
    for (int z = 0; z < 3; ++z)
      for (int x = 0; x < 3; ++x) surface_->AddSurfacePoint(series, x, (x - 1) * (z - 1), z, QString(), QColor());
    surface_->LockWindowUpdates(false);
    EXPECT_EQ(surface_->PointCount(series), 9);
  }

  std::unique_ptr<QWidget> window_;
  C3DChart* chart_ = nullptr;
  CSurfaceChartControl* surface_ = nullptr;
};

TEST_F(Surface3D, ADragTurnsTheCameraByTheDraggedPixels) {
  surface_->PutRotation(360);
  surface_->PutElevation(360);
  chart_->SetFreeRotation(true);
  Q3DCamera* camera = surface_->Graph()->scene()->activeCamera();
  EXPECT_FLOAT_EQ(camera->xRotation(), 0.0f);
  EXPECT_FLOAT_EQ(camera->yRotation(), 0.0f);

  QWindow* gl = surface_->Graph();
  QTest::mousePress(gl, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(gl, QPoint(115, 105));
  QTest::mouseMove(gl, QPoint(130, 110));
  QTest::mouseRelease(gl, Qt::LeftButton, Qt::NoModifier, QPoint(130, 110));
  EXPECT_EQ(surface_->GetRotation(), 390);
  EXPECT_EQ(surface_->GetElevation(), 350);
  EXPECT_FLOAT_EQ(camera->xRotation(), 30.0f);
  EXPECT_FLOAT_EQ(camera->yRotation(), 10.0f);
  EXPECT_FALSE(chart_->IsRotating());
  // The wheel is left to the control, which does nothing with it.
  const float zoom = camera->zoomLevel();
  QWheelEvent wheel(QPointF(100, 100), gl->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(gl, &wheel);
  EXPECT_FLOAT_EQ(camera->zoomLevel(), zoom);
}

TEST_F(Surface3D, ASmallSurfaceDrawsIntoAnImage) {
  AddSmallSurface();
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    surface_->Draw(painter, image.rect());
  }
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 10u) << "a blank image";
}

TEST_F(Surface3D, TheTipStaysVisibleOverTheSurface) {
  AddSmallSurface();
  LabelOverlay tip;
  chart_->SetTipWindow(&tip);
  tip.OverlayWidget()->show();
  chart_->resize(380, 380);
  EXPECT_GE(tip.fits, 1);
  // What the screen shows once the display has drawn the surface and the tip: the tip's colour where
  // it stands, and beside it the surface itself, the white of its background and the surface's colour.
  struct Shown {
    QColor tip;
    int white = 0, coloured = 0;
  };
  const auto look = [&] {
    const QPoint at = chart_->mapToGlobal(QPoint(0, 0));
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 380, 380).toImage();
    Shown shown{screen.pixelColor(40, 40)};
    for (int y = 60; y < 380; y += 2) {
      for (int x = 0; x < 380; x += 2) {
        const QColor pixel = screen.pixelColor(x, y);
        shown.white += pixel == QColor(Qt::white);
        shown.coloured += pixel.saturation() > 100;
      }
    }
    return shown;
  };
  Shown shown;
  (void)QTest::qWaitFor([&] {
    shown = look();
    return shown.tip == QColor(255, 255, 0) && shown.white > 1000 && shown.coloured > 1000;
  }, 30000);
  EXPECT_EQ(shown.tip, QColor(255, 255, 0)) << "the tip is hidden";
  EXPECT_GT(shown.white, 1000);
  EXPECT_GT(shown.coloured, 1000);
}

// A header line carries a document's title and symbols: shown as written, with no link in it.
TEST_F(Surface3D, HeaderLinesShowTheirTextAsWritten) {
  const QString title = QStringLiteral("<a href=\"file:///etc/passwd\">IBM</a> a<i>.vm &amp;");
  surface_->AddHeaderLine(title);
  auto* header = chart_->findChild<QLabel*>(QStringLiteral("Chart3DHeader"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text(), title);
  EXPECT_TRUE(boxtext::ShowsAsWritten(*header));
  EXPECT_EQ(boxtext::LinksUnderClicks(*header), std::vector<std::string>{});
}

}  // namespace
