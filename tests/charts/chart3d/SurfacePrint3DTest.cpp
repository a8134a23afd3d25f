// Printing a 3D chart on the real surface (virtual X display, software OpenGL): the print preview
// opens at once, and the page shows the chart's title and axis labels at the size they have on the
// screen, not a printer-sized rendering with its labels shrunk to specks.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QWindow>
#include <QtDataVisualization/Q3DSurface>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "tests/charts/chart3d/SurfaceChartInWindow.h"
#include "tests/charts/support/PreviewWatch.h"

namespace {

// The side of a page square as a high-resolution printer gives it (an A4 or Letter page at 1200 dpi).
constexpr int kPrinterSide = 9600;
// What the page looks at when it is measured: the chart's square seen at a screen's size.
constexpr int kSeenSide = 800;
// No glyph of a label or title is this long, at the screen's size or the page's seen at kSeenSide.
constexpr int kLongestGlyph = 30;
// A glyph has at least this many pixels; fewer, or less than 3 high and 2 wide, is a dash of the grid.
constexpr int kFewestGlyphPixels = 4;

struct Glyphs {
  std::vector<int> heights;  // of each dark blob, a glyph of a label or title
  int topmost = -1;          // the top of the highest blob
  int Median() const {
    if (heights.empty()) return 0;
    std::vector<int> sorted = heights;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

// The blobs of dark pixels the size of a glyph (text is black; the surface is coloured), each with its
// height; smaller blobs are noise or dashes of the grid, and longer ones lines of the grid.
Glyphs DarkBlobs(const QImage& image) {
  const int w = image.width();
  const int h = image.height();
  std::vector<char> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 170; };
  Glyphs glyphs;
  std::vector<QPoint> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      if (seen[at] || !dark(x, y)) continue;
      seen[at] = 1;
      stack.assign(1, QPoint(x, y));
      int top = y, bottom = y, left = x, right = x, count = 0;
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        ++count;
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint n = p + d;
          if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h) continue;
          const std::size_t k = static_cast<std::size_t>(n.y()) * static_cast<std::size_t>(w) + static_cast<std::size_t>(n.x());
          if (seen[k] || !dark(n.x(), n.y())) continue;
          seen[k] = 1;
          stack.push_back(n);
        }
      }
      const int height = bottom - top + 1;
      const int width = right - left + 1;
      if (count < kFewestGlyphPixels || height < 3 || width < 2 || height > kLongestGlyph || width > kLongestGlyph)
        continue;
      glyphs.heights.push_back(height);
      if (glyphs.topmost < 0 || top < glyphs.topmost) glyphs.topmost = top;
    }
  return glyphs;
}

class SurfacePrint3D : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(50, 50, 620, 620);
    ASSERT_NO_FATAL_FAILURE(MakeSurfaceChart(*window_, QRect(10, 10, 600, 600), chart_, surface_));
    ASSERT_EQ(surface_->AddSeries(CHART_SERIES_SURFACE), 0);
    surface_->LockWindowUpdates(true);
    for (int z = 0; z < 5; ++z)
      for (int x = 0; x < 5; ++x) surface_->AddSurfacePoint(0, 100 + 10 * x, (x - 2) * (z - 2) * 50.0, z, QString(), QColor());
    surface_->LockWindowUpdates(false);
    surface_->SetAxisTitle(EChartAxis::Left, QStringLiteral("Profit/Loss (Points)"));
    // Turned, raised and zoomed as a 3D view starts.
    chart_->SetZoom(40);
    surface_->PutRotation(330);
    surface_->PutElevation(335);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface_->Graph()));
    QTest::qWait(500);
  }

  std::unique_ptr<QWidget> window_;
  C3DChart* chart_ = nullptr;
  CSurfaceChartControl* surface_ = nullptr;
};

TEST_F(SurfacePrint3D, ThePrintPreviewOpensAtOnce) {
  const qint64 shownMs = WatchPrintPreview([&] { surface_->PrintPreview(); });
  ASSERT_GE(shownMs, 0) << "no preview was shown";
  RecordProperty("previewMs", static_cast<int>(shownMs));
  EXPECT_LT(shownMs, 2000) << "the preview took " << shownMs << " ms to open";
}

// The page as a high-resolution printer takes it (a square of kPrinterSide device pixels), looked at
// at kSeenSide: the title stands at its top, and the axis labels' glyphs are as tall, for the chart's
// size, as on the screen.
TEST_F(SurfacePrint3D, ThePageShowsTheTitleAndLabelsAtTheScreensSize) {
  surface_->AddHeaderLine(QStringLiteral("XYZ Spread"));
  QTest::qWait(300);
  QImage seen(kSeenSide, kSeenSide, QImage::Format_RGB32);
  seen.fill(Qt::white);
  QElapsedTimer clock;
  clock.start();
  {
    QPainter painter(&seen);
    painter.scale(static_cast<double>(kSeenSide) / kPrinterSide, static_cast<double>(kSeenSide) / kPrinterSide);
    surface_->Draw(painter, QRect(0, 0, kPrinterSide, kPrinterSide));
  }
  const qint64 drawMs = clock.elapsed();
  EXPECT_LT(drawMs, 2000) << "drawing the page took " << drawMs << " ms";

  // The surface as its window shows it (the virtual screen may be smaller than the window).
  const QWindow* graph = surface_->Graph();
  const QImage screen = surface_->Graph()->renderToImage(0, graph->size());
  const Glyphs onScreen = DarkBlobs(screen);
  const Glyphs onPage = DarkBlobs(seen);
  ASSERT_GE(onScreen.heights.size(), 10u) << "the screen shows labels";
  // Glyph heights for the chart's size: the page's seen at kSeenSide, the screen's at the chart's side.
  const double screenShare = static_cast<double>(onScreen.Median()) / std::min(graph->width(), graph->height());
  const double pageShare = static_cast<double>(onPage.Median()) / kSeenSide;
  RecordProperty("glyphs", QStringLiteral("page %1 of %2, screen %3 of %4").arg(onPage.Median()).arg(kSeenSide).arg(onScreen.Median()).arg(graph->height()).toStdString());
  EXPECT_GE(onPage.heights.size(), 10u) << "the page shows " << onPage.heights.size() << " glyphs";
  EXPECT_GT(pageShare, screenShare / 2) << "glyphs " << onPage.Median() << " of " << kSeenSide << " on the page, "
                                        << onScreen.Median() << " of " << graph->height() << " on the screen";
  EXPECT_LT(pageShare, screenShare * 2) << "glyphs " << onPage.Median() << " of " << kSeenSide << " on the page, "
                                        << onScreen.Median() << " of " << graph->height() << " on the screen";
  // The title heads the page.
  EXPECT_GE(onPage.topmost, 0);
  EXPECT_LT(onPage.topmost, kSeenSide / 20) << "no title at the page's top";
}

}  // namespace
