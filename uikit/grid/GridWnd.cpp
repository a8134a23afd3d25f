// The grid's size, widths, heights, styles and joins (kept in its cell store), its current cell and selection, hook defaults.

#include "uikit/grid/GridWnd.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <algorithm>

namespace {

// The look of a trader's grid: quiet headers.
const QColor kHeaderBack(0xEC, 0xEF, 0xF3);

}  // namespace

// Mouse tracking lets mouseMoveEvent see moves with no button held, which the cursor change over
// header borders needs. WA_OpaquePaintEvent stops Qt from clearing the viewport before a paint, so
// every paint must cover every pixel itself. The standard style gives black text on white, left
// and vertically centred, in the widget's font, with a static control. Both header styles share
// one muted background, and column headers are centred. Each scroll bar step moves one unit.
// UpdateScrollBars then fits the bars to the empty grid.
CGridWnd::CGridWnd(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  StandardStyle().SetTextColor(Qt::black).SetBackColor(Qt::white).SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  StandardStyle().SetFont(font()).SetControl(EGridControl::Static);
  ColumnHeaderStyle().SetBackColor(kHeaderBack).SetAlignment(Qt::AlignCenter);
  RowHeaderStyle().SetBackColor(kHeaderBack);
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(1);
  UpdateScrollBars();
}

CGridWnd::~CGridWnd() = default;

// --- size ---

void CGridWnd::SetRowCount(int nRows) {
  // A negative count becomes zero.
  nRows = std::max(nRows, 0);
  // An unchanged count returns at once, with no refit or repaint.
  if (nRows == GetRowCount()) return;
  m_cells.SetRowCount(nRows);
  // A current cell that falls off the end is cleared, which also closes an open editor without
  // storing its text.
  if (m_nCurRow >= nRows) ClearCurrentCell();
  // Selection ranges whose top is at or past the new row count are dropped.
  std::erase_if(m_selection, [nRows](const CGridRange& range) { return range.top >= nRows; });
  // The top row stays between the first scrolling row and LastTopRow(). For example, if the rows
  // drop from 100 to 10 while row 50 is on top, the top row becomes LastTopRow().
  m_nTopRow = std::clamp(m_nTopRow, kHeaderRows, LastTopRow());
  RefitAndRepaint();
}

// Growing or shrinking goes through InsertCols or RemoveCols, so the current cell, the selection
// and the left column adjust the same way. For example, 5 to 8 columns calls InsertCols(5, 3), and
// 5 to 3 calls RemoveCols(3, 4).
void CGridWnd::SetColCount(int nCols) {
  nCols = std::max(nCols, 0);
  if (nCols > GetColCount())
    InsertCols(GetColCount(), nCols - GetColCount());
  else if (nCols < GetColCount())
    RemoveCols(nCols, GetColCount() - 1);
}

void CGridWnd::InsertCols(int nCol, int nCount) {
  if (nCount <= 0) return;
  // A position past the end is clamped to the column count, which appends.
  nCol = std::clamp(nCol, 0, GetColCount());
  m_cells.InsertCols(nCol, nCount);
  // A current column at or after the insertion point shifts right. No current cell (-1) stays -1,
  // because nCol is at least 0.
  if (m_nCurCol >= nCol) m_nCurCol += nCount;
  for (CGridRange& range : m_selection) {
    // Row ranges cover every column, so their column bounds do not move.
    if (range.kind == CGridRange::EKind::Rows) continue;
    // Each bound at or after nCol shifts by itself, so a range that straddles the point grows. For
    // example, columns 3..6 with 2 inserted at 5 become 3..8.
    if (range.left >= nCol) range.left += nCount;
    if (range.right >= nCol) range.right += nCount;
  }
  RefitAndRepaint();
}

void CGridWnd::RemoveCols(int nFirst, int nLast) {
  nFirst = std::max(nFirst, 0);
  nLast = std::min(nLast, GetColCount() - 1);
  // A range that lies wholly outside the grid is empty after clamping and does nothing.
  if (nLast < nFirst) return;
  // The editor also closes when its column lies after the removed block, because that column's
  // index is about to change.
  if (IsEditing() && m_nEditCol >= nFirst) CloseEditor();
  const int nCount = nLast - nFirst + 1;
  m_cells.RemoveCols(nFirst, nLast);
  // A current cell inside the removed block is cleared, and one after it shifts left. For example,
  // removing 2..4 with current column 6 leaves column 3.
  if (m_nCurCol >= nFirst && m_nCurCol <= nLast) ClearCurrentCell();
  else if (m_nCurCol > nLast) m_nCurCol -= nCount;
  // Every range except whole-row ranges is dropped, since only row ranges do not depend on column
  // indices.
  std::erase_if(m_selection, [](const CGridRange& range) { return range.kind != CGridRange::EKind::Rows; });
  // The std::max keeps the upper bound at least 1 when LastLeftCol() is below 1, so std::clamp
  // gets a valid range.
  m_nLeftCol = std::clamp(m_nLeftCol, 1, std::max(1, LastLeftCol()));
  RefitAndRepaint();
}

// --- widths and heights ---

void CGridWnd::SetColWidth(int nCol, int nWidth) {
  // The repaint happens only when the store reports a change. HideCol and SetRowHeight follow the
  // same rule.
  if (m_cells.SetColWidth(nCol, nWidth)) RefitAndRepaint();
}

void CGridWnd::HideCol(int nCol, bool bHide) {
  if (m_cells.HideCol(nCol, bHide)) RefitAndRepaint();
}

void CGridWnd::SetRowHeight(int nRow, int nHeight) {
  if (m_cells.SetRowHeight(nRow, nHeight)) RefitAndRepaint();
}

void CGridWnd::SetDefaultRowHeight(int nHeight) {
  // A new default height always refits, because it can change every row that has no height of its
  // own.
  m_cells.SetDefaultRowHeight(nHeight);
  RefitAndRepaint();
}

// Each row starts at the default height and grows to fit its cells' text, word-wrapped at the
// width the cell spans less both margins. Text is measured in a 100000-pixel-tall box so nothing
// clips, plus 6 pixels. A join's height is shared over its rows, rounded up. For example, 40
// pixels over 3 rows gives (40+6+2)/3 = 16 for the join's top row.
void CGridWnd::FitRowHeights() {
  for (int row = 0; row < GetRowCount(); ++row) {
    int nHeight = GetDefaultRowHeight();
    for (int col = 0; col < GetColCount(); ++col) {
      const CGridRange cover = GetCoveredRange(row, col);
      // Only the top-left cell of a join, or a lone cell, is measured, so a join counts once.
      if (cover.top != row || cover.left != col) continue;
      const CGridStyle style = ComposeStyle(row, col);
      const QFontMetrics metrics(style.Font());
      int nSpan = 0;
      for (int c = cover.left; c <= cover.right; ++c) nSpan += GetColWidth(c);
      const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(nSpan - 2 * kTextMargin, 1), 100000),
                                                Qt::TextWordWrap, style.Text());
      const int nRows = cover.bottom - cover.top + 1;
      nHeight = std::max(nHeight, (needed.height() + 6 + nRows - 1) / nRows);
    }
    // The height goes straight to the store, and the whole grid refits just once after the loop.
    m_cells.SetRowHeight(row, nHeight);
  }
  RefitAndRepaint();
}

// A column's width becomes its widest text line plus both margins plus 2 pixels. Lines split at
// '\n' are measured unwrapped. Even an empty text gives 0 + 8 + 2 = 10.
void CGridWnd::FitColWidths() {
  for (int col = 0; col < GetColCount(); ++col) {
    int nWidth = 0;
    for (int row = 0; row < GetRowCount(); ++row) {
      const CGridRange cover = GetCoveredRange(row, col);
      if (cover.left != cover.right) continue;  // a join spreads over several columns
      // Rows below the top of a vertical join are skipped, so the join's text counts once.
      if (cover.top != row) continue;
      const CGridStyle style = ComposeStyle(row, col);
      const QFontMetrics metrics(style.Font());
      for (const QString& line : style.Text().split(QLatin1Char('\n')))
        nWidth = std::max(nWidth, metrics.horizontalAdvance(line) + 2 * kTextMargin + 2);
    }
    // A width stays 0 only when no cell was measured, for example when every cell lies in a join
    // spanning several columns. Such a column keeps its width.
    if (nWidth > 0) m_cells.SetColWidth(col, nWidth);
  }
  RefitAndRepaint();
}

// --- styles ---

void CGridWnd::SetStyleRowCol(int nRow, int nCol, const CGridStyle& style) {
  // Only this cell is redrawn, and only when the store reports a change.
  if (m_cells.SetCellStyle(nRow, nCol, style)) RedrawRowCol(nRow, nCol);
}

void CGridWnd::SetValueRowCol(int nRow, int nCol, const QString& text) {
  // The text travels as a style holding only that text, along the same path as SetStyleRowCol.
  SetStyleRowCol(nRow, nCol, CGridStyle().SetText(text));
}

// The stored parts come first, then the hook, which can override any of them. The hook's return
// value is not used here.
CGridStyle CGridWnd::ComposeStyle(int nRow, int nCol) {
  CGridStyle style = StoredStyle(nRow, nCol);
  GetStyleRowCol(nRow, nCol, style);
  return style;
}

// --- joins ---

void CGridWnd::JoinCells(int nTop, int nLeft, int nBottom, int nRight) {
  // A join only repaints, with no refit of the scroll bars.
  m_cells.Join(nTop, nLeft, nBottom, nRight);
  viewport()->update();
}

// --- selection ---

bool CGridWnd::GetCurrentCell(int& nRow, int& nCol) const {
  // A value of -1 in either index means there is no current cell. The outputs are left untouched
  // when the result is false.
  if (m_nCurRow < 0 || m_nCurCol < 0) return false;
  nRow = m_nCurRow;
  nCol = m_nCurCol;
  return true;
}

// A move from code passes bKey false, so the grid does not scroll to the cell.
void CGridWnd::SetCurrentCell(int nRow, int nCol) { MoveCurrentCell(nRow, nCol, false); }

void CGridWnd::ClearCurrentCell() {
  // The editor closes without validation, hooks or storing, so typed text is lost.
  if (IsEditing()) CloseEditor();
  m_nCurRow = m_nCurCol = -1;
  viewport()->update();
}

void CGridWnd::MoveCurrentCell(int nRow, int nCol, bool bKey) {
  // Indices outside the grid are ignored. Header cells count as inside.
  if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColCount()) return;
  // Re-selecting the current cell runs no hooks.
  if (nRow == m_nCurRow && nCol == m_nCurCol) return;
  // When a hook refuses to end the edit, the current cell stays where it was.
  if (IsEditing() && !EndEditing()) return;
  m_nCurRow = nRow;
  m_nCurCol = nCol;
  OnInitCurrentCell(nRow, nCol);
  OnMovedCurrentCell(nRow, nCol);
  if (bKey) {
    // A key move scrolls only along scrolling rows and columns, since header rows and column 0 are
    // always shown.
    if (nRow >= kHeaderRows && nRow < m_nTopRow) SetTopRow(nRow);
    const CGridRange visible = VisibleRange();
    // The top row shifts by how far the row lies below the view. For example, visible rows 2..20
    // with a move to row 23 turns top row 2 into 5.
    if (nRow > visible.bottom && nRow >= kHeaderRows) SetTopRow(m_nTopRow + (nRow - visible.bottom));
    if (nCol >= 1 && nCol < m_nLeftCol) SetLeftCol(nCol);
    if (nCol > visible.right && nCol >= 1) SetLeftCol(m_nLeftCol + (nCol - visible.right));
  }
  viewport()->update();
}

void CGridWnd::ClearSelection() {
  // An empty selection returns without a repaint.
  if (m_selection.empty()) return;
  m_selection.clear();
  viewport()->update();
}

void CGridWnd::SelectRange(const CGridRange& range, bool bAdd) {
  if (!bAdd) m_selection.clear();
  m_selection.push_back(range);
  // The hook is told the range came from neither a mouse drag nor a key.
  OnSelectionChanged(range, false, false);
  viewport()->update();
}

// Only whole-row ranges count; a cell range that happens to span a whole row does not.
bool CGridWnd::IsRowWhollySelected(int nRow) const {
  return std::any_of(m_selection.begin(), m_selection.end(), [nRow](const CGridRange& range) {
    return range.kind == CGridRange::EKind::Rows && range.ContainsRow(nRow);
  });
}

bool CGridWnd::IsColWhollySelected(int nCol) const {
  return std::any_of(m_selection.begin(), m_selection.end(), [nCol](const CGridRange& range) {
    return range.kind == CGridRange::EKind::Columns && range.ContainsColumn(nCol);
  });
}

std::vector<int> CGridWnd::GetWhollySelectedRows() const {
  // Rows come in ascending order from the first data row. Each appears once, however many ranges
  // cover it.
  std::vector<int> rows;
  for (int row = kHeaderRows; row < GetRowCount(); ++row)
    if (IsRowWhollySelected(row)) rows.push_back(row);
  return rows;
}

std::vector<int> CGridWnd::GetWhollySelectedCols() const {
  std::vector<int> cols;
  // Column 0 is the row-header column, so the scan starts at 1.
  for (int col = 1; col < GetColCount(); ++col)
    if (IsColWhollySelected(col)) cols.push_back(col);
  return cols;
}

bool CGridWnd::IsCellSelected(int nRow, int nCol) const {
  return std::any_of(m_selection.begin(), m_selection.end(),
                     [nRow, nCol](const CGridRange& range) { return range.Contains(nRow, nCol); });
}

// --- hooks: defaults ---

bool CGridWnd::DrawCellContent(QPainter&, const QRect&, int, int, const CGridStyle&) { return false; }
bool CGridWnd::GetStyleRowCol(int, int, CGridStyle&) { return false; }
void CGridWnd::OnPaintVisibleRange(int, int, int, int) {}
void CGridWnd::OnBeginPaintCells(const std::vector<int>&, const std::vector<int>&, bool) {}
void CGridWnd::OnEndPaintCells() {}
bool CGridWnd::OnLButtonClickedRowCol(int, int, Qt::KeyboardModifiers, const QPoint&) { return false; }
bool CGridWnd::OnRButtonClickedRowCol(int, int, Qt::KeyboardModifiers, const QPoint&) { return false; }
// A double-click on the current cell opens the editor. StartEditing itself checks that the cell is
// an edit control and that the hook allows it.
bool CGridWnd::OnLButtonDblClkRowCol(int nRow, int nCol, Qt::KeyboardModifiers, const QPoint&) {
  if (nRow == m_nCurRow && nCol == m_nCurCol) StartEditing();
  return false;
}
bool CGridWnd::OnGridSetCursor(const QPoint&) { return false; }
bool CGridWnd::OnTrackColWidthEnd(int, int) { return false; }
void CGridWnd::OnColWidthChangeDone() {}
// By default, column moves are allowed both when the drag starts and at the drop.
bool CGridWnd::OnStartMoveCols(int, int, int) { return true; }
bool CGridWnd::OnMoveCols(int, int, int) { return true; }
bool CGridWnd::OnKeyNotUsed(int, Qt::KeyboardModifiers) { return false; }
void CGridWnd::OnSelectionChanged(const CGridRange&, bool, bool) {}
void CGridWnd::OnScrolled(Qt::Orientation, int) {}
void CGridWnd::OnTopRowChanged(int, bool) {}
void CGridWnd::OnModifyCell(int, int) {}
// The editing questions all allow by default.
bool CGridWnd::OnEndEditing(int, int) { return true; }
bool CGridWnd::OnStartEditing(int, int) { return true; }
bool CGridWnd::OnDeleteCell(int, int) { return true; }
void CGridWnd::OnCanceledEditing(int, int) {}
bool CGridWnd::OnValidateCell(int, int) { return true; }
bool CGridWnd::OnCancelEditing(int, int) { return true; }
void CGridWnd::OnInitCurrentCell(int, int) {}
void CGridWnd::OnMovedCurrentCell(int, int) {}
