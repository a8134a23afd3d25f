// Printing a 3D chart on the real surface (virtual X display, software OpenGL): the print preview
// opens and keeps the pages it rendered last while it is open, and no more, and the page shows the chart's title and axis labels at the size they have on the
// screen, not a printer-sized rendering with its labels shrunk to specks.

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPainter>
#include <QWindow>
#include <QtDataVisualization/Q3DSurface>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/chart3d/SurfacePage.h"
#include "tests/charts/chart3d/SurfaceChartInWindow.h"
#include "tests/charts/support/PreviewWatch.h"
#include "tests/support/ResidentMemory.h"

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

// The longest wait for the preview: a hang guard only, however busy the machine (its time is measured
// by bench_surface_print).
constexpr qint64 kPreviewHangMs = 60000;

// The preview's pages as it shows them, drawn into an image of their scene.
QImage ShownPages(QPrintPreviewDialog& preview) {
  auto* pView = preview.findChild<QGraphicsView*>();
  if (pView == nullptr || pView->scene() == nullptr) return {};
  const QRectF pages = pView->scene()->itemsBoundingRect();
  QImage image((pages.size() * (600.0 / std::max(1.0, pages.width()))).toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  pView->scene()->render(&painter, QRectF(image.rect()), pages);
  return image;
}

// The pixels of the image strongly of one hue: red or blue.
int PixelsOf(const QImage& image, QRgb (*strong)(QRgb)) {
  int nCount = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (strong(image.pixel(x, y)) != 0) ++nCount;
  return nCount;
}
QRgb StrongRed(QRgb pixel) { return qRed(pixel) > 120 && qGreen(pixel) < 60 && qBlue(pixel) < 60 ? pixel : 0; }
QRgb StrongBlue(QRgb pixel) { return qBlue(pixel) > 120 && qRed(pixel) < 60 && qGreen(pixel) < 60 ? pixel : 0; }

// The preview draws the page it rendered when it opened again after a change of its page setup or
// zoom (rendering the surface again would take the interface thread for a second or more), while
// it is open: the chart, turned blue under the open preview, still prints red there; the next
// preview renders it anew.
TEST_F(SurfacePrint3D, ThePrintPreviewDrawsItsRenderedPageAgainWhileItIsOpen) {
  surface_->SetSeriesColor(0, Qt::red);
  int nRedAtFirst = -1, nRedAfter = -1, nBlueAfter = -1;
  const qint64 shownMs = WatchPrintPreview([&] { surface_->PrintPreview(); }, [&](QPrintPreviewDialog& preview) {
    nRedAtFirst = PixelsOf(ShownPages(preview), StrongRed);
    surface_->SetSeriesColor(0, Qt::blue);
    auto* pPages = preview.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pPages, nullptr);
    pPages->setLandscapeOrientation();
    pPages->zoomIn();
    pPages->setPortraitOrientation();
    const QImage after = ShownPages(preview);
    nRedAfter = PixelsOf(after, StrongRed);
    nBlueAfter = PixelsOf(after, StrongBlue);
  });
  ASSERT_GE(shownMs, 0) << "no preview was shown";
  EXPECT_LT(shownMs, kPreviewHangMs) << "the preview took " << shownMs << " ms to open";
  EXPECT_GT(nRedAtFirst, 1000) << "the red surface on the page";
  EXPECT_GT(nRedAfter, 1000) << "the page rendered when the preview opened";
  EXPECT_EQ(nBlueAfter, 0) << "the surface rendered again after a change of the page";

  int nBlueNext = -1;
  WatchPrintPreview([&] { surface_->PrintPreview(); },
                    [&](QPrintPreviewDialog& preview) { nBlueNext = PixelsOf(ShownPages(preview), StrongBlue); });
  EXPECT_GT(nBlueNext, 1000) << "the next preview renders the chart as it is";
}

// The share of pixels two pictures of one size differ in.
double DifferingShare(const QImage& a, const QImage& b) {
  if (a.isNull() || a.size() != b.size()) return 1.0;
  long nDiffering = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) nDiffering += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return static_cast<double>(nDiffering) / (static_cast<double>(a.width()) * a.height());
}

// Twenty papers, each of its own width, so that each asks for a page of its own; every one is wide
// enough for the page to be rendered at the most pixels (some 24 MB).
const QPageSize::PageSizeId kPapers[] = {
    QPageSize::Letter, QPageSize::A3, QPageSize::A5,  QPageSize::B5,      QPageSize::Tabloid,
    QPageSize::A2,     QPageSize::B4, QPageSize::A6,  QPageSize::Executive, QPageSize::B3,
    QPageSize::C5E,    QPageSize::A1, QPageSize::B6,  QPageSize::DLE,     QPageSize::B2,
    QPageSize::A7,     QPageSize::Comm10E, QPageSize::B1, QPageSize::B7,  QPageSize::A0,
};

// The bytes of one page rendered at the most pixels.
constexpr long kPageBytes = 4L * kMostPagePixels * kMostPagePixels;

// The preview's page setup changed to another paper (and orientation) twenty times, as its Page Setup
// dialog changes it, then back to the paper it started with: it keeps two pages at the most, the
// program's memory stays within a few pages of where it was with the first page shown, and the first
// paper's page, rendered again, is the picture it was.
TEST_F(SurfacePrint3D, TheOpenPreviewKeepsOnlyThePagesItUsedLast) {
  surface_->SetSeriesColor(0, Qt::red);
  QImage first, back;
  long nStartBytes = 0;
  std::vector<long> grown;  // the resident size after each change, less that with the first page shown
  std::size_t nMostKept = 0, nKeptAtFirst = 0;
  bool bShown = false;
  WatchPrintPreview([&] { surface_->PrintPreview(); }, [&](QPrintPreviewDialog& preview) {
    auto* pPages = preview.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pPages, nullptr);
    QPrinter* printer = preview.printer();
    const auto setUp = [&](QPageSize::PageSizeId paper, QPageLayout::Orientation orientation) {
      printer->setPageSize(QPageSize(paper));
      printer->setPageOrientation(orientation);
      pPages->updatePreview();
      QCoreApplication::processEvents();
    };
    setUp(QPageSize::A4, QPageLayout::Portrait);
    first = ShownPages(preview);
    nKeptAtFirst = surface_->PreviewPagesKept();
    nStartBytes = ResidentBytes();
    for (std::size_t i = 0; i < std::size(kPapers); ++i) {
      setUp(kPapers[i], i % 2 == 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
      nMostKept = std::max(nMostKept, surface_->PreviewPagesKept());
      grown.push_back(ResidentBytes() - nStartBytes);
    }
    setUp(QPageSize::A4, QPageLayout::Portrait);
    back = ShownPages(preview);
    bShown = true;
  });
  ASSERT_TRUE(bShown) << "no preview was shown";
  ASSERT_EQ(grown.size(), std::size(kPapers));
  EXPECT_EQ(nKeptAtFirst, 1u);
  EXPECT_GE(nMostKept, 1u);
  EXPECT_LE(nMostKept, 2u) << "pages kept at once";
  // Kept every page, the preview would grow by a page at each change (twenty in all). Kept two, it
  // holds a page more than at first, and now and then what a rendering has not yet given back: the
  // growth usual over the changes (their median) stays within a few pages, and the most within twelve.
  std::vector<long> sorted = grown;
  std::sort(sorted.begin(), sorted.end());
  const long nUsual = sorted[sorted.size() / 2];
  RecordProperty("usualGrowthMiB", static_cast<int>(nUsual / (1024 * 1024)));
  RecordProperty("mostGrowthMiB", static_cast<int>(sorted.back() / (1024 * 1024)));
  EXPECT_LT(nUsual, 3 * kPageBytes) << "the preview grew by " << nUsual / (1024 * 1024) << " MiB at the median";
  EXPECT_LT(sorted.back(), 12 * kPageBytes) << "the preview grew by " << sorted.back() / (1024 * 1024) << " MiB at the most";
  EXPECT_GT(PixelsOf(first, StrongRed), 1000) << "the red surface on the first page";
  RecordProperty("differingPerMillion", static_cast<int>(DifferingShare(first, back) * 1e6));
  EXPECT_LT(DifferingShare(first, back), 0.001) << "the first paper's page rendered again differs";
  EXPECT_EQ(surface_->PreviewPagesKept(), 0u) << "pages kept after the preview closed";
}

// The page as a high-resolution printer takes it (a square of kPrinterSide device pixels), looked at
// at kSeenSide: the title stands at its top, and the axis labels' glyphs are as tall, for the chart's
// size, as on the screen.
TEST_F(SurfacePrint3D, ThePageShowsTheTitleAndLabelsAtTheScreensSize) {
  surface_->AddHeaderLine(QStringLiteral("XYZ Spread"));
  QTest::qWait(300);
  QImage seen(kSeenSide, kSeenSide, QImage::Format_RGB32);
  seen.fill(Qt::white);
  {
    QPainter painter(&seen);
    painter.scale(static_cast<double>(kSeenSide) / kPrinterSide, static_cast<double>(kSeenSide) / kPrinterSide);
    surface_->Draw(painter, QRect(0, 0, kPrinterSide, kPrinterSide));
  }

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
