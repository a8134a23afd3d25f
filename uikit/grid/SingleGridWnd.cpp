// The grid views' grids: their events routed to the owning view.

#include "uikit/grid/SingleGridWnd.h"

#include "uikit/grid/GridOwner.h"

// The owner is fixed once in a const pointer. Every override below dereferences it without a
// check, so it must be non-null and outlive the grid.
CRoutedGridWnd::CRoutedGridWnd(IGridOwner* pOwner, QWidget* parent) : CGridWnd(parent), m_pOwner(pOwner) {}

void CRoutedGridWnd::SelectGridRow(int nRow) {
  // Clearing the selection and the current cell first leaves the row as the only selection, with
  // no stray current cell. Redraw comes last, so the window repaints once after all three changes.
  ClearSelection();
  ClearCurrentCell();
  SelectRange(CGridRange::Rows(nRow, nRow));
  Redraw();
}

bool CRoutedGridWnd::GetStyleRowCol(int nRow, int nCol, CGridStyle& style) {
  // Cells outside the current counts are refused here, so the owner is asked only about cells that
  // exist. For example, with 10 rows, nRow 10 returns false without calling the owner.
  if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColCount()) return false;
  return m_pOwner->OnGridGetCellStyle(this, nRow, nCol, style);
}

void CRoutedGridWnd::OnPaintVisibleRange(int nTop, int nLeft, int nBottom, int nRight) {
  m_pOwner->OnGridVisibleRange(this, nTop, nLeft, nBottom, nRight);
}

void CRoutedGridWnd::OnBeginPaintCells(const std::vector<int>& rows, const std::vector<int>& cols, bool bUpToDate) {
  m_pOwner->OnGridBeginPaintCells(this, rows, cols, bUpToDate);
}

void CRoutedGridWnd::OnEndPaintCells() { m_pOwner->OnGridEndPaintCells(this); }

bool CRoutedGridWnd::OnLButtonClickedRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) {
  return m_pOwner->OnGridCellClick(this, nRow, nCol, keys, point);
}

bool CRoutedGridWnd::OnRButtonClickedRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) {
  return m_pOwner->OnGridContextMenu(this, nRow, nCol, keys, point);
}

bool CRoutedGridWnd::OnLButtonDblClkRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) {
  return m_pOwner->OnGridCellDblClk(this, nRow, nCol, keys, point);
}

bool CRoutedGridWnd::OnGridSetCursor(const QPoint& point) { return m_pOwner->OnGridSetCursor(this, point); }

bool CRoutedGridWnd::OnTrackColWidthEnd(int nCol, int nWidth) {
  return m_pOwner->OnGridColWidthChanged(this, nCol, nWidth);
}

// The end of a width change is not reported per grid: the owner only gets a deferred-update
// request, with no grid or column passed.
void CRoutedGridWnd::OnColWidthChangeDone() { m_pOwner->PostDeferredUpdate(); }

// The owner first answers whether the columns may move (CanGridMoveCols). OnMoveCols then hands it
// the move itself, and both return what the owner answers.
bool CRoutedGridWnd::OnStartMoveCols(int nFirst, int nLast, int nDestination) {
  return m_pOwner->CanGridMoveCols(this, nFirst, nLast, nDestination);
}

bool CRoutedGridWnd::OnMoveCols(int nFirst, int nLast, int nDestination) {
  return m_pOwner->OnGridMoveCols(this, nFirst, nLast, nDestination);
}

// Only the key code reaches the owner. The modifiers and the grid are dropped, so the owner cannot
// tell which grid had the key.
bool CRoutedGridWnd::OnKeyNotUsed(int nKey, Qt::KeyboardModifiers) { return m_pOwner->OnGridKeyDown(nKey); }

void CRoutedGridWnd::OnTopRowChanged(int nTopRow, bool bUpdate) {
  m_pOwner->OnGridTopRowChanged(this, nTopRow, bUpdate);
}
