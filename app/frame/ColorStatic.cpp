// A centred label drawn in its own text and background colours.

#include "app/frame/ColorStatic.h"

#include <QApplication>
#include <QPalette>

namespace {

// Alpha is dropped. Only the three 8-bit channels go into the 0x00BBGGRR value.
COLORREF ToColorRef(const QColor& colour) { return RGBRef(colour.red(), colour.green(), colour.blue()); }

}  // namespace

QColor ColorOf(COLORREF colour) {
  // Red is the low byte. For example, 0x0000FF gives (255, 0, 0) and 0x00FFFF gives (255, 255, 0).
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                static_cast<int>(colour >> 16 & 0xFF));
}

CColorStatic::CColorStatic(QWidget* parent)
    : QLabel(parent),
      m_crText(ToColorRef(QApplication::palette().color(QPalette::WindowText))),
      m_crBackground(ToColorRef(QApplication::palette().color(QPalette::Window))) {
  setAlignment(Qt::AlignCenter);
  // Without auto-fill the label would not paint its Window palette colour, and the background
  // setting would show nothing.
  setAutoFillBackground(true);
  ApplyColours();
}

void CColorStatic::SetTextColor(COLORREF colour) {
  m_crText = colour;
  ApplyColours();
}

void CColorStatic::SetBackgroundColor(COLORREF colour) {
  m_crBackground = colour;
  ApplyColours();
}

void CColorStatic::ApplyColours() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, ColorOf(m_crText));
  colours.setColor(QPalette::Window, ColorOf(m_crBackground));
  setPalette(colours);
}
