// An edit with its up-down arrows: the step of its integer by arrows, keys and wheel.

#include "uikit/dialog/UpDownEdit.h"

#include <QLineEdit>
#include <algorithm>

#include "uikit/dialog/DataExchange.h"

// Accelerated stepping lets a held arrow step faster the longer it is held.
CUpDownEdit::CUpDownEdit(QWidget* pParent) : QAbstractSpinBox(pParent) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(true);
}

void CUpDownEdit::SetRange(int nLower, int nUpper) {
  // Reversed bounds are swapped, so SetRange(10, 0) gives 0..10. The last position is clamped into
  // the new range, but the text is not rewritten.
  m_nLower = std::min(nLower, nUpper);
  m_nUpper = std::max(nLower, nUpper);
  m_nPos = std::clamp(m_nPos, m_nLower, m_nUpper);
}

int CUpDownEdit::Pos() const {
  const std::optional<int> value = ParseInteger(text().toStdString());
  // The text is parsed on each call; with range 0..100, "250" gives 100.
  return value ? std::clamp(*value, m_nLower, m_nUpper) : m_nPos;
}

void CUpDownEdit::SetPos(int nPos) {
  m_nPos = std::clamp(nPos, m_nLower, m_nUpper);
  lineEdit()->setText(QString::number(m_nPos));
}

void CUpDownEdit::SetText(const QString& text) {
  lineEdit()->setText(text);
  if (const std::optional<int> value = ParseInteger(text.toStdString()))
    m_nPos = std::clamp(*value, m_nLower, m_nUpper);
}

void CUpDownEdit::SelectAllText() { lineEdit()->selectAll(); }

void CUpDownEdit::stepBy(int steps) {
  // The sum is taken in long long so Pos() at INT_MAX plus a step cannot overflow before the
  // clamp. Selecting the text lets typing replace it.
  const long long target = static_cast<long long>(Pos()) + steps;
  SetPos(static_cast<int>(std::clamp<long long>(target, m_nLower, m_nUpper)));
  lineEdit()->selectAll();
}

// Every text is accepted, so the spin box never blocks or corrects typing.
QValidator::State CUpDownEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

void CUpDownEdit::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled CUpDownEdit::stepEnabled() const {
  if (!isEnabled()) return StepNone;
  // At a bound the matching arrow is disabled; with range 0..100 and text "100", only down stays
  // enabled.
  const int nPos = Pos();
  StepEnabled enabled = StepNone;
  if (nPos < m_nUpper) enabled |= StepUpEnabled;
  if (nPos > m_nLower) enabled |= StepDownEnabled;
  return enabled;
}
