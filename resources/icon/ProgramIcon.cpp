/*
 * Draws the program's icon in code at several sizes and gathers them into one QIcon. Each size is
 * painted on its own transparent pixmap: a rounded tile filled with a blue gradient, faint
 * vertical grid lines on the larger sizes, and a thick yellow line that runs flat and then rises.
 * Every measure is a fraction of the pixmap's side, so all sizes share the same layout.
 */
#include "resources/icon/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace {

QPixmap DrawIcon(int nSize) {
  QPixmap pixmap(nSize, nSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = nSize;
  // The tile is inset by 4% on each side: at 256 it spans from 10.24 to 245.76.
  const QRectF tile(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
  QLinearGradient fill(tile.topLeft(), tile.bottomRight());
  fill.setColorAt(0.0, QColor(0x2A, 0x5D, 0xB0));
  fill.setColorAt(1.0, QColor(0x12, 0x2E, 0x63));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(tile, s * 0.18, s * 0.18);
  // At 16 and 24 only the tile and the payoff line are drawn.
  if (nSize >= 32) {
    painter.setPen(QPen(QColor(255, 255, 255, 60), s / 64.0));
    for (int i = 1; i < 4; ++i) {
      // i from 1 to 3 puts the three lines at a quarter, a half and three quarters of the tile's
      // width.
      const double at = tile.left() + tile.width() * i / 4.0;
      painter.drawLine(QPointF(at, tile.top() + s * 0.1), QPointF(at, tile.bottom() - s * 0.1));
    }
  }
  // The payoff of a long call: flat, then rising past the strike.
  QPainterPath payoff;
  payoff.moveTo(s * 0.16, s * 0.70);
  payoff.lineTo(s * 0.50, s * 0.70);
  payoff.lineTo(s * 0.84, s * 0.24);
  // The pen is 9% of the side but at least 1.5: at 16 that gives 1.5 rather than 1.44.
  painter.setPen(QPen(QColor(0xFF, 0xC8, 0x3D), std::max(1.5, s * 0.09), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(payoff);
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is drawn at its own resolution rather than scaled down from the largest.
  for (const int nSize : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(DrawIcon(nSize));
  return icon;
}
