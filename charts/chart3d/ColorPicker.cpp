// A colour picker button: its swatch, and the colour pop-up it opens.

#include "charts/chart3d/ColorPicker.h"

#include "charts/colors/ColorCellPopup.h"
#include "charts/colors/ColorRef.h"

#include <QPainter>
#include <QPixmap>

CColorPicker::CColorPicker(QWidget* parent) : QPushButton(parent) {
  setMinimumWidth(60);
  SetColor(Qt::black);
  connect(this, &QPushButton::clicked, this, [this] { Choose(); });
}

void CColorPicker::SetColor(const QColor& colour) {
  m_colour = colour;
  QPixmap swatch(36, 12);
  swatch.fill(colour);
  QPainter frame(&swatch);
  frame.setPen(palette().color(QPalette::Dark));
  frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  setIcon(QIcon(swatch));
  setIconSize(swatch.size());
  setToolTip(colour.name().toUpper());
}

void CColorPicker::Accept(const QColor& colour) {
  SetColor(colour);
  if (m_onAccepted) m_onAccepted(colour);
}

void CColorPicker::Choose() {
  // The same pop-up as the colour cells of the other chart pages, so the recent colours are shared.
  auto* pPopup = new CColorCellPopup(RefFromColor(m_colour), [this](std::uint32_t crColor) { Accept(ColorFromRef(crColor)); }, this);
  pPopup->Open(QRect(mapToGlobal(QPoint(0, 0)), size()));
}
