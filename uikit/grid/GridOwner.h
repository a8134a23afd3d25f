#pragma once
// What a grid window hands to the view that owns it: the grid view operations through which a grid
// view learns of its grid's events and fills its cells (each call names the grid first).

#include <QPoint>
#include <Qt>
#include <vector>

#include "uikit/grid/GridStyle.h"

class CGridWnd;
class QScrollBar;

class IGridOwner {
 public:
  virtual ~IGridOwner() = default;

  virtual bool OnGridCellDblClk(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys,
                                const QPoint& point) = 0;
  virtual bool OnGridCellClick(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys,
                               const QPoint& point) = 0;
  // Nonzero keeps the cursor the owner set.
  virtual bool OnGridSetCursor(CGridWnd* pGrid, const QPoint& point) = 0;
  // The scrolling rows and columns on screen, at every paint.
  virtual void OnGridVisibleRange(CGridWnd* pGrid, int nTop, int nLeft, int nBottom, int nRight) = 0;
  virtual bool CanGridMoveCols(CGridWnd* pGrid, int nFirst, int nLast, int nDestination) = 0;
  // nDestination: the column the block lands before, or the column count.
  virtual bool OnGridMoveCols(CGridWnd* pGrid, int nFirst, int nLast, int nDestination) = 0;
  virtual bool OnGridScrolled(CGridWnd* pGrid, Qt::Orientation orientation, int nValue) = 0;
  virtual void OnGridSelectionChanged(CGridWnd* pGrid, const CGridRange& range, bool bDragging, bool bKey) = 0;
  virtual QScrollBar* GetGridScrollBar(CGridWnd* pGrid, Qt::Orientation orientation) = 0;
  virtual bool OnGridColWidthChanged(CGridWnd* pGrid, int nCol, int nWidth) = 0;
  // point: in the grid window's coordinates.
  virtual bool OnGridContextMenu(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys,
                                 const QPoint& point) = 0;
  virtual bool OnGridGetCellStyle(CGridWnd* pGrid, int nRow, int nCol, CGridStyle& style) = 0;
  virtual void OnGridTopRowChanged(CGridWnd* pGrid, int nTopRow, bool bUpdate) = 0;
  // A key the grid did not use; true when the owner used it.
  virtual bool OnGridKeyDown(int nKey) = 0;
  // Around the composition of a paint's (or a printed page's) cells: the owner reads their values at
  // once and forgets them after.
  virtual void OnGridBeginPaintCells(CGridWnd* pGrid, const std::vector<int>& rows, const std::vector<int>& cols,
                                     bool bUpToDate) = 0;
  virtual void OnGridEndPaintCells(CGridWnd* pGrid) = 0;
  // A change the owner follows up later (a column width the user set).
  virtual void PostDeferredUpdate() = 0;
};
