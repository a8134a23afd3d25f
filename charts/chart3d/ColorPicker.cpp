#include "charts/chart3d/ColorPicker.h"

#include <QColorDialog>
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
  const QColor chosen = QColorDialog::getColor(m_colour, this);
  if (chosen.isValid()) Accept(chosen);
}
