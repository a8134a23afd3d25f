// The 3D surface on a printed page: the page's resolution and the surface enlarged to fill its part.

#include "charts/chart3d/SurfacePage.h"

#include <QPainter>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <algorithm>
#include <cmath>

#include "charts/control/ChartControl.h"

namespace {

// The share of the chart's part the surface fills: a margin keeps its outer labels off the edge.
constexpr double kFilled = 0.96;
// The width of the quick drawing that finds where the surface lies: its layout does not depend on
// the size it is drawn at.
constexpr int kProbeWidth = 400;
// The most pixels a side of the enlarged drawing may have before it is cut to the page (some 0.3 s
// and 64 MB): beyond it, a small surface is drawn at less than the page's resolution rather than
// slowly.
constexpr int kMostRenderPixels = 4000;
// How much larger the labels are on the page than on the screen, for the chart's size.
constexpr double kPageLabelScale = 1.5;
// A pixel this light is the background.
constexpr int kBackground = 250;

// The surface drawn into size, enlarged about what it draws to fill it (see RenderFilling).
QImage RenderEnlarged(Q3DSurface& graph, const QSize& size) {
  // Where the surface lies, from a small drawing of the same shape.
  const QSize probeSize(kProbeWidth, std::max(1, kProbeWidth * size.height() / size.width()));
  const QImage probe = graph.renderToImage(0, probeSize).convertToFormat(QImage::Format_RGB32);
  const QRect drawn = DrawnPart(probe);
  if (drawn.isEmpty()) return graph.renderToImage(0, size);
  const double dWidthShare = static_cast<double>(drawn.width()) / probe.width();
  const double dHeightShare = static_cast<double>(drawn.height()) / probe.height();
  const double dWanted = std::max(1.0, kFilled / std::max(dWidthShare, dHeightShare));
  const double dMostRender = static_cast<double>(kMostRenderPixels) / std::max(size.width(), size.height());
  const double dEnlarged = std::min(dWanted, std::max(1.0, dMostRender));
  if (dEnlarged <= 1.0) return graph.renderToImage(0, size);
  // Drawn larger, then cut to the surface's part, centred; what the cut needs beyond the drawing is
  // background. Held below its wanted size, the drawing's cut is smaller and is stretched.
  const QSize renderSize(static_cast<int>(std::lround(size.width() * dEnlarged)),
                         static_cast<int>(std::lround(size.height() * dEnlarged)));
  const QImage enlarged = graph.renderToImage(0, renderSize);
  if (enlarged.isNull()) return graph.renderToImage(0, size);
  const QPointF centre = QRectF(drawn).center() * (static_cast<double>(renderSize.width()) / probe.width());
  const QSizeF cut = QSizeF(size) * (dEnlarged / dWanted);
  const QRectF from(centre.x() - cut.width() / 2.0, centre.y() - cut.height() / 2.0, cut.width(), cut.height());
  QImage filled(size, QImage::Format_RGB32);
  filled.fill(Qt::white);
  QPainter painter(&filled);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(filled.rect()), enlarged, from);
  return filled;
}

}  // namespace

int PagePixels(const QPainter& painter, const QRect& target) {
  const QRectF onDevice = painter.deviceTransform().mapRect(QRectF(target));
  const int nPixels = static_cast<int>(std::lround(std::max(onDevice.width(), onDevice.height())));
  return std::clamp(nPixels, kChartPageSize, kMostPagePixels);
}

QRect DrawnPart(const QImage& image) {
  int nLeft = image.width(), nTop = image.height(), nRight = -1, nBottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = pLine[x];
      if (std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >= kBackground) continue;
      nLeft = std::min(nLeft, x);
      nRight = std::max(nRight, x);
      nTop = std::min(nTop, y);
      nBottom = std::max(nBottom, y);
    }
  }
  return nRight < 0 ? QRect() : QRect(QPoint(nLeft, nTop), QPoint(nRight, nBottom));
}

QImage RenderFilling(Q3DSurface& graph, const QSize& size) {
  if (size.isEmpty()) return QImage();
  // The labels in a larger font while the page is drawn; the screen's font comes back at once.
  Q3DTheme& theme = *graph.activeTheme();
  const QFont screenFont = theme.font();
  QFont pageFont = screenFont;
  if (screenFont.pointSizeF() > 0) {
    pageFont.setPointSizeF(screenFont.pointSizeF() * kPageLabelScale);
  } else {
    pageFont.setPixelSize(static_cast<int>(std::lround(screenFont.pixelSize() * kPageLabelScale)));
  }
  theme.setFont(pageFont);
  QImage image = RenderEnlarged(graph, size);
  theme.setFont(screenFont);
  return image;
}
