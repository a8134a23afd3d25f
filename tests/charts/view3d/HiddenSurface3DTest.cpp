// A plotted 3D tab taken off screen lets its OpenGL surface go and keeps what it plotted: printed
// meanwhile it gives the page it gave on screen, and shown again it draws the same surface, axes
// and camera (on a virtual X display with software OpenGL).

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QValue3DAxis>

#include "app/mainview/VelmoraTabCtrl.h"
#include "tests/charts/view3d/ShownPositionTab.h"

namespace {

// What the surface shows, read from it.
struct ShownSurface {
  QStringList titles;
  std::vector<float> ranges;  // X, then Z: minimum, maximum
  float fXRotation = 0, fYRotation = 0, fZoom = 0;
  int nRows = 0, nColumns = 0;
  float fFirstY = 0, fLastY = 0;
};

ShownSurface Read(Q3DSurface& graph) {
  ShownSurface shown;
  for (QValue3DAxis* axis : {graph.axisX(), graph.axisY(), graph.axisZ()}) shown.titles << axis->title();
  shown.ranges = {graph.axisX()->min(), graph.axisX()->max(), graph.axisZ()->min(), graph.axisZ()->max()};
  const Q3DCamera& camera = *graph.scene()->activeCamera();
  shown.fXRotation = camera.xRotation();
  shown.fYRotation = camera.yRotation();
  shown.fZoom = camera.zoomLevel();
  const QSurfaceDataArray& rows = *graph.seriesList().front()->dataProxy()->array();
  shown.nRows = static_cast<int>(rows.size());
  if (!rows.isEmpty()) {
    shown.nColumns = static_cast<int>(rows.front()->size());
    shown.fFirstY = rows.front()->front().y();
    shown.fLastY = rows.back()->back().y();
  }
  return shown;
}

// The tab printed on a page of 600 x 600 pixels.
QImage Printed(C3DPositionChartView& view) {
  QImage page(600, 600, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  view.PrintChart(painter, page.rect());
  return page;
}

// The share of pixels two pictures of one size differ in.
double DifferingShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  long nDiffering = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) nDiffering += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return static_cast<double>(nDiffering) / (a.width() * a.height());
}

TEST(HiddenSurface3D, LetsItsSurfaceGoAndPrintsAndShowsTheSameSurfaceAgain) {
  CChainDocument chain({90, 95, 100, 105, 110});
  ASSERT_TRUE(chain.Build()) << chain.Error();
  CVelmoraDoc& doc = chain.Doc();
  ASSERT_NO_FATAL_FAILURE(AddSpread(chain, true));
  CTabKindRegistration kind(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));
  ShownPositionTab shown;
  ASSERT_NO_FATAL_FAILURE(ShowPositionTab(doc, shown));
  C3DPositionChartView& view = *shown.pView;
  CSurfaceChartControl& surface = *shown.pSurface;
  // Below its one-line header the surface takes the chart's whole room once laid out.
  const auto fillsTheChart = [&] {
    return surface.Graph() != nullptr && surface.Graph()->height() >= view.Chart()->height() - 60;
  };
  EXPECT_TRUE(QTest::qWaitFor(fillsTheChart, 30000)) << "the chart is " << view.Chart()->height();
  const ShownSurface before = Read(*surface.Graph());
  ASSERT_EQ(before.nRows, 21);
  ASSERT_EQ(before.nColumns, 21);
  const QImage printedShown = Printed(view);

  CVelmoraTabCtrl& tabs = dynamic_cast<CVelmoraView*>(shown.pFrame->widget())->TabCtrl();
  const int nTab = tabs.FindView(&view);
  tabs.setCurrentIndex(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return surface.Graph() == nullptr; }, 30000)) << "the hidden tab keeps its surface";
  EXPECT_EQ(surface.PointCount(0), 21 * 21) << "its data stays";

  const QImage printedHidden = Printed(view);
  EXPECT_LT(DifferingShare(printedShown, printedHidden), 0.01) << "printed off screen, the page differs";
  EXPECT_TRUE(QTest::qWaitFor([&] { return surface.Graph() == nullptr; }, 30000)) << "the page's surface stays";

  tabs.setCurrentIndex(nTab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return surface.Graph() != nullptr && surface.Graph()->isExposed(); }, 30000));
  // Made again, it takes the chart's whole room as when it was first made.
  EXPECT_TRUE(QTest::qWaitFor(fillsTheChart, 30000)) << "the chart is " << view.Chart()->height();
  const ShownSurface after = Read(*surface.Graph());
  EXPECT_EQ(after.titles, before.titles);
  EXPECT_EQ(after.ranges, before.ranges);
  EXPECT_EQ(after.fXRotation, before.fXRotation);
  EXPECT_EQ(after.fYRotation, before.fYRotation);
  EXPECT_EQ(after.fZoom, before.fZoom);
  EXPECT_EQ(after.nRows, before.nRows);
  EXPECT_EQ(after.nColumns, before.nColumns);
  EXPECT_EQ(after.fFirstY, before.fFirstY);
  EXPECT_EQ(after.fLastY, before.fLastY);
  EXPECT_LT(DifferingShare(printedShown, Printed(view)), 0.01) << "printed on screen again, the page differs";
  doc.CloseChartTabs();
  QCoreApplication::processEvents();
}

}  // namespace
