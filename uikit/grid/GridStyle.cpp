#include "uikit/grid/GridStyle.h"

CGridStyle& CGridStyle::SetText(QString text) {
  m_text = std::move(text);
  m_set |= kText;
  return *this;
}

CGridStyle& CGridStyle::SetTextColor(QColor color) {
  m_textColor = color;
  m_set |= kTextColor;
  return *this;
}

CGridStyle& CGridStyle::SetBackColor(QColor color) {
  m_backColor = color;
  m_set |= kBackColor;
  return *this;
}

CGridStyle& CGridStyle::SetFont(QFont font) {
  m_font = std::move(font);
  m_set |= kFont;
  return *this;
}

CGridStyle& CGridStyle::SetAlignment(Qt::Alignment alignment) {
  m_alignment = alignment;
  m_set |= kAlignment;
  return *this;
}

CGridStyle& CGridStyle::SetControl(EGridControl control) {
  m_control = control;
  m_set |= kControl;
  return *this;
}

CGridStyle& CGridStyle::SetUserMark(int nMark) {
  m_nUserMark = nMark;
  m_set |= kUserMark;
  return *this;
}

void CGridStyle::Apply(const CGridStyle& other) {
  if (other.m_set == 0) return;
  if (other.HasText()) SetText(other.m_text);
  if (other.HasTextColor()) SetTextColor(other.m_textColor);
  if (other.HasBackColor()) SetBackColor(other.m_backColor);
  if (other.HasFont()) SetFont(other.m_font);
  if (other.HasAlignment()) SetAlignment(other.m_alignment);
  if (other.HasControl()) SetControl(other.m_control);
  if (other.HasUserMark()) SetUserMark(other.m_nUserMark);
}

bool CGridRange::IsEmpty() const {
  switch (kind) {
    case EKind::Rows:
      return bottom < top;
    case EKind::Columns:
      return right < left;
    default:
      return bottom < top || right < left;
  }
}

bool CGridRange::Contains(int row, int col) const {
  switch (kind) {
    case EKind::Rows:
      return ContainsRow(row);
    case EKind::Columns:
      return ContainsColumn(col);
    default:
      return ContainsRow(row) && ContainsColumn(col);
  }
}
