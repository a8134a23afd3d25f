// A grid cell's style: its parts set one by one and composed, a later part winning.

#include "uikit/grid/GridStyle.h"

// Each setter stores through Put, which marks its part set; text and font arrive by value and are
// moved in.
CGridStyle& CGridStyle::SetText(QString text) { return Put(m_text, std::move(text), kText); }
CGridStyle& CGridStyle::SetTextColor(QColor color) { return Put(m_textColor, color, kTextColor); }
CGridStyle& CGridStyle::SetBackColor(QColor color) { return Put(m_backColor, color, kBackColor); }
CGridStyle& CGridStyle::SetFont(QFont font) { return Put(m_font, std::move(font), kFont); }
CGridStyle& CGridStyle::SetAlignment(Qt::Alignment alignment) { return Put(m_alignment, alignment, kAlignment); }
CGridStyle& CGridStyle::SetControl(EGridControl control) { return Put(m_control, control, kControl); }
CGridStyle& CGridStyle::SetUserMark(int nMark) { return Put(m_nUserMark, nMark, kUserMark); }

void CGridStyle::Apply(const CGridStyle& other) {
  if (other.m_set == 0) return;
  // Each part that other sets replaces this one's through its setter, which also marks it set
  // here, while parts other leaves unset stay. A style with text and a back colour, with a
  // text-colour-only style applied over it, ends with all three.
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
    // Rows() leaves left 0 and right -1, so a row range is judged by its rows alone; otherwise
    // Rows(3, 5) would count as empty.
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
    // A row range ignores the column, so Rows(3, 5).Contains(4, 99) is true; a column range
    // likewise ignores the row.
    case EKind::Rows:
      return ContainsRow(row);
    case EKind::Columns:
      return ContainsColumn(col);
    default:
      return ContainsRow(row) && ContainsColumn(col);
  }
}
