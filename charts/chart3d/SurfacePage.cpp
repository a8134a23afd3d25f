// The 3D surface on a printed page: the page's resolution and the surface enlarged to fill its part.

#include "charts/chart3d/SurfacePage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintDevice>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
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
// The size, in points on the paper, of the labels' and titles' type where the chart's middle is. Those
// nearer the eye print larger by perspective and those farther smaller: a fifth above 8 points keeps
// the farthest at 8 points or more.
constexpr double kPagePoints = 10.0;
// How Qt DataVisualization draws a label: the line of its text (ascent and descent) kLabelBase +
// points / kLabelPerPoint scene units tall, seen through a camera of kFieldOfView degrees upright
// kCameraDistance units off its target at a zoom level of 100.
constexpr double kLabelBase = 0.05;
constexpr double kLabelPerPoint = 500.0;
constexpr double kFieldOfView = 45.0;
constexpr double kCameraDistance = 6.0;
// A pixel this light is the background.
constexpr int kBackground = 250;

// Where the surface lies in a drawing of size: how much it must be enlarged to fill it, from a small
// drawing of the same shape (its layout does not depend on the size it is drawn at).
struct Filling {
  QSize probeSize;
  QRect drawn;          // in the probe; empty when nothing is drawn
  double dWanted = 1.0;  // the enlargement that fills the drawing
};
Filling MeasureFilling(Q3DSurface& graph, const QSize& size) {
  Filling filling;
  filling.probeSize = QSize(kProbeWidth, std::max(1, kProbeWidth * size.height() / size.width()));
  const QImage probe = graph.renderToImage(0, filling.probeSize).convertToFormat(QImage::Format_RGB32);
  filling.drawn = DrawnPart(probe);
  if (filling.drawn.isEmpty()) return filling;
  const double dWidthShare = static_cast<double>(filling.drawn.width()) / probe.width();
  const double dHeightShare = static_cast<double>(filling.drawn.height()) / probe.height();
  filling.dWanted = std::max(1.0, kFilled / std::max(dWidthShare, dHeightShare));
  return filling;
}

// The surface drawn into size, enlarged as filling says (see RenderFilling).
QImage RenderEnlarged(Q3DSurface& graph, const QSize& size, const Filling& filling) {
  if (filling.drawn.isEmpty()) return graph.renderToImage(0, size);
  const double dMostRender = static_cast<double>(kMostRenderPixels) / std::max(size.width(), size.height());
  const double dEnlarged = std::min(filling.dWanted, std::max(1.0, dMostRender));
  if (dEnlarged <= 1.0) return graph.renderToImage(0, size);
  // Drawn larger, then cut to the surface's part, centred; what the cut needs beyond the drawing is
  // background. Held below its wanted size, the drawing's cut is smaller and is stretched.
  const QSize renderSize(static_cast<int>(std::lround(size.width() * dEnlarged)),
                         static_cast<int>(std::lround(size.height() * dEnlarged)));
  const QImage enlarged = graph.renderToImage(0, renderSize);
  if (enlarged.isNull()) return graph.renderToImage(0, size);
  const QPointF centre =
      QRectF(filling.drawn).center() * (static_cast<double>(renderSize.width()) / filling.probeSize.width());
  const QSizeF cut = QSizeF(size) * (dEnlarged / filling.dWanted);
  const QRectF from(centre.x() - cut.width() / 2.0, centre.y() - cut.height() / 2.0, cut.width(), cut.height());
  QImage filled(size, QImage::Format_RGB32);
  filled.fill(Qt::white);
  QPainter painter(&filled);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(filled.rect()), enlarged, from);
  return filled;
}

// The height of a line of the font's text (ascent and descent, as a label's texture holds it) for one
// unit of its size: fonts of one size differ in it, so it is measured, never assumed.
double LineHeightPerEm(const QFont& font) {
  constexpr int kMeasuredPixels = 500;
  QFont measured = font;
  measured.setPixelSize(kMeasuredPixels);
  const QFontMetricsF metrics(measured);
  return (metrics.ascent() + metrics.descent()) / kMeasuredPixels;
}

// The label font that prints its type kPagePoints tall on a drawing of size enlarged by dWanted, with
// dPixelsPerPoint pixels to a point of the paper.
QFont PageLabelFont(const QFont& screenFont, const Q3DCamera& camera, const QSize& size, double dWanted,
                    double dPixelsPerPoint) {
  // Pixels of the filled drawing to a scene unit at the camera's target.
  const double dHalfView = std::tan(kFieldOfView / 2.0 * std::acos(-1.0) / 180.0);
  const double dPixelsPerUnit =
      size.height() * dWanted * (camera.zoomLevel() / 100.0) / (2.0 * dHalfView * kCameraDistance);
  // The label's line, in scene units, that holds type of kPagePoints.
  const double dLineUnits = kPagePoints * dPixelsPerPoint * LineHeightPerEm(screenFont) / dPixelsPerUnit;
  QFont pageFont = screenFont;
  pageFont.setPointSizeF(std::max(1.0, (dLineUnits - kLabelBase) * kLabelPerPoint));
  return pageFont;
}

}  // namespace

int PagePixels(const QPainter& painter, const QRect& target) {
  const QRectF onDevice = painter.deviceTransform().mapRect(QRectF(target));
  const int nPixels = static_cast<int>(std::lround(std::max(onDevice.width(), onDevice.height())));
  return std::clamp(nPixels, kChartPageSize, kMostPagePixels);
}

double PagePixelsPerPoint(const QPainter& painter, const QRect& target, int nPixels) {
  const QRectF onDevice = painter.deviceTransform().mapRect(QRectF(target));
  const double dDeviceSide = std::max(onDevice.width(), onDevice.height());
  const QPaintDevice* pDevice = painter.device();
  const int nDeviceDpi = pDevice != nullptr ? pDevice->logicalDpiY() : 0;
  // A device without a resolution: a logical unit of the page is taken for a point.
  if (dDeviceSide <= 0.0 || nDeviceDpi <= 0) return nPixels / static_cast<double>(kChartPageSize);
  constexpr double kPointsPerInch = 72.0;
  return nPixels / (dDeviceSide / nDeviceDpi * kPointsPerInch);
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

QImage RenderFilling(Q3DSurface& graph, const QSize& size, double dPixelsPerPoint) {
  if (size.isEmpty()) return QImage();
  // The labels in the page's font while the page is drawn; the screen's font comes back at once.
  // Larger labels take more room and so leave the surface less enlarged: the font is found from
  // where the surface lies with the screen's labels, then again with the page's.
  Q3DTheme& theme = *graph.activeTheme();
  const Q3DCamera& camera = *graph.scene()->activeCamera();
  const QFont screenFont = theme.font();
  Filling filling = MeasureFilling(graph, size);
  theme.setFont(PageLabelFont(screenFont, camera, size, filling.dWanted, dPixelsPerPoint));
  filling = MeasureFilling(graph, size);
  theme.setFont(PageLabelFont(screenFont, camera, size, filling.dWanted, dPixelsPerPoint));
  QImage image = RenderEnlarged(graph, size, filling);
  theme.setFont(screenFont);
  return image;
}
