#pragma once
// Whether a number box shows a value whole, as a user sees it: the text put in the box, the box paints
// the same with its cursor at the start and at the end (nothing scrolled out of sight), and the text
// fits the room the box's line edit gives text (its contents less its margins and the cursor),
// measured with the box's font.

#include <QImage>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>
#include <string>

namespace numberbox {

inline QLineEdit* EditOf(QWidget* pBox) {
  if (auto* pEdit = qobject_cast<QLineEdit*>(pBox)) return pEdit;
  return pBox != nullptr ? pBox->findChild<QLineEdit*>() : nullptr;
}

// The pixels the line edit has for its text, as it paints it.
inline int TextRoom(const QLineEdit& edit) {
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
  constexpr int kInnerMargin = 2;
  return contents.marginsRemoved(edit.textMargins()).width() - 2 * kInnerMargin;
}

// True when the box shows text whole; why says what it needs and has.
inline bool ShowsWhole(QWidget* pBox, const QString& text, std::string& why) {
  QLineEdit* pEdit = EditOf(pBox);
  if (pEdit == nullptr) {
    why = "no edit";
    return false;
  }
  const QSignalBlocker quiet(pEdit);  // a look, no edit: the dialog is not told of the text
  const QString kept = pEdit->text();
  QWidget* pFocus = pEdit->hasFocus() ? pEdit : nullptr;
  pEdit->clearFocus();  // no cursor drawn: the two pictures differ only by what scrolled
  pEdit->setText(text);
  pEdit->setCursorPosition(0);
  const QImage atStart = pEdit->grab().toImage();
  pEdit->setCursorPosition(static_cast<int>(text.size()));
  const QImage atEnd = pEdit->grab().toImage();
  pEdit->setText(kept);
  if (pFocus != nullptr) pFocus->setFocus();

  const QFontMetricsF metrics(pEdit->font());
  const int nNeeded = static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 1;  // and the cursor
  const int nRoom = TextRoom(*pEdit);
  why = "\"" + text.toStdString() + "\" needs " + std::to_string(nNeeded) + " px, the box has " +
        std::to_string(nRoom) + " px" + (atStart == atEnd ? "" : ", and it scrolls");
  return nNeeded <= nRoom && atStart == atEnd;
}

}  // namespace numberbox
