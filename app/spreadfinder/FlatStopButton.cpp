// The flat button of the Spreadfinder progress strip, painted in its frame, hover and pressed looks.

#include "app/spreadfinder/FlatStopButton.h"

#include <QEnterEvent>
#include <QPainter>

// Flat so that QPushButton draws no raised bevel of its own. Qt::WA_Hover asks Qt to send hover
// events as the mouse enters and leaves the button.
CFlatStopButton::CFlatStopButton(const QString& text, QWidget* pParent) : QPushButton(text, pParent) {
  setFlat(true);
  setAttribute(Qt::WA_Hover);
}

// Uses the custom border colour once SetCustomBorderColor has set one, and the Highlight colour of
// the active palette otherwise.
QColor CFlatStopButton::FocusFrameColor() const {
  return m_customBorder.value_or(palette().color(QPalette::Active, QPalette::Highlight));
}

// Sets the hot state, then calls update() so that paintEvent redraws the button with the hover
// fill.
void CFlatStopButton::enterEvent(QEnterEvent* pEvent) {
  m_bHot = true;
  update();
  QPushButton::enterEvent(pEvent);
}

// Clears the hot state and repaints, so the hover fill goes away as soon as the mouse leaves.
void CFlatStopButton::leaveEvent(QEvent* pEvent) {
  m_bHot = false;
  update();
  QPushButton::leaveEvent(pEvent);
}

void CFlatStopButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Shrunk by one pixel on the right and bottom, so that a one-pixel drawRect stays inside the
  // widget.
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  const QPalette& colours = palette();
  const bool bPressed = isDown();
  painter.fillRect(rect(), colours.color(QPalette::Button));
  painter.setPen(colours.color(QPalette::Dark));
  painter.drawRect(frame);
  if (m_bHot || bPressed) {
    QColor fill = colours.color(QPalette::Highlight);
    // A pressed button gets a stronger tint (alpha 90) than a hovered one (alpha 45).
    fill.setAlpha(bPressed ? 90 : 45);
    painter.fillRect(frame.adjusted(1, 1, 0, 0), fill);
    painter.setPen(colours.color(QPalette::Highlight));
    painter.drawRect(frame);
  } else if (hasFocus()) {
    painter.setPen(FocusFrameColor());
    painter.drawRect(frame);
    // A second rectangle one pixel inside the first makes the focus frame two pixels thick.
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
  }
  painter.setPen(colours.color(isEnabled() ? QPalette::ButtonText : QPalette::PlaceholderText));
  // While pressed, the text moves one pixel right and one pixel down.
  const QRect textRect = bPressed ? rect().translated(1, 1) : rect();
  painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}
