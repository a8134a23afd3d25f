// Number boxes sized from the widest value they take.

#include "uikit/dialog/NumberBox.h"

#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Any width serves: the styles take a fixed amount off it for frames, margins and arrows.
constexpr int kProbeWidth = 400;
// The line edit keeps this much blank on each side of its text, and one pixel for the cursor.
constexpr int kEditInnerMargin = 2;
constexpr int kCursorWidth = 1;

// What a line edit takes off its width before its text: its frame, its own margins and text margins.
int EditOverhead(const QLineEdit& edit) {
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = QRect(0, 0, kProbeWidth, edit.sizeHint().height());
  option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
  const QMargins text = edit.textMargins();
  const QMargins widget = edit.contentsMargins();
  return kProbeWidth - contents.width() + text.left() + text.right() + widget.left() + widget.right() +
         2 * kEditInnerMargin + kCursorWidth;
}

// What a spin box takes off its width around its edit field: frame and arrows.
int SpinBoxOverhead(const QAbstractSpinBox& box) {
  QStyleOptionSpinBox option;
  option.initFrom(&box);
  option.rect = QRect(0, 0, kProbeWidth, box.sizeHint().height());
  option.frame = box.hasFrame();
  option.buttonSymbols = box.buttonSymbols();
  option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                       QStyle::SC_SpinBoxDown;
  option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  const QRect field = box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, &box);
  return kProbeWidth - field.width();
}

int TextWidth(const QWidget& widget, const QString& text) {
  const QFontMetricsF metrics(widget.font());
  // Glyphs that reach past their advance get room on the side they reach out.
  const qreal bearings = std::max<qreal>(0, -metrics.minLeftBearing()) + std::max<qreal>(0, -metrics.minRightBearing());
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + bearings));
}

}  // namespace

int NumberBoxWidth(const QWidget* pBox, const QString& text) {
  if (auto* pSpin = qobject_cast<const QAbstractSpinBox*>(pBox)) {
    const QLineEdit* pEdit = pSpin->findChild<QLineEdit*>();
    const int nEdit = pEdit != nullptr ? EditOverhead(*pEdit) : 2 * kEditInnerMargin + kCursorWidth;
    return TextWidth(*pBox, text) + nEdit + SpinBoxOverhead(*pSpin);
  }
  if (auto* pEdit = qobject_cast<const QLineEdit*>(pBox)) return TextWidth(*pBox, text) + EditOverhead(*pEdit);
  return TextWidth(*pBox, text);
}

void FitNumberBox(QWidget* pBox, const QStringList& widestTexts) {
  int nWidth = 0;
  for (const QString& text : widestTexts) nWidth = std::max(nWidth, NumberBoxWidth(pBox, text));
  const bool bFixed = pBox->minimumWidth() == pBox->maximumWidth();
  if (nWidth <= pBox->minimumWidth()) return;
  if (bFixed)
    pBox->setFixedWidth(nWidth);
  else
    pBox->setMinimumWidth(nWidth);
}

QStringList IntegerRangeTexts(int nLower, int nUpper) { return {QString::number(nLower), QString::number(nUpper)}; }
