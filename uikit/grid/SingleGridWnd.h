#pragma once
// The grid windows of the grid views. CRoutedGridWnd hands the grid's events to the view that owns
// it (set once, never null); CSingleGridWnd is the one grid of a single-grid view, and both it and
// the mirror view's CMultipleGridWnd can select one whole row as the user would.

#include "uikit/grid/GridWnd.h"

class IGridOwner;

class CRoutedGridWnd : public CGridWnd {
 public:
  CRoutedGridWnd(IGridOwner* pOwner, QWidget* parent);
  IGridOwner* Owner() const { return m_pOwner; }

  // Clears the selection and the current cell, selects the whole row through the selection events
  // and repaints the window.
  virtual void SelectGridRow(int nRow);

 protected:
  bool GetStyleRowCol(int nRow, int nCol, CGridStyle& style) override;
  void OnPaintVisibleRange(int nTop, int nLeft, int nBottom, int nRight) override;
  void OnBeginPaintCells(const std::vector<int>& rows, const std::vector<int>& cols, bool bUpToDate) override;
  void OnEndPaintCells() override;
  bool OnLButtonClickedRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnRButtonClickedRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnLButtonDblClkRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnGridSetCursor(const QPoint& point) override;
  bool OnTrackColWidthEnd(int nCol, int nWidth) override;
  void OnColWidthChangeDone() override;
  bool OnStartMoveCols(int nFirst, int nLast, int nDestination) override;
  bool OnMoveCols(int nFirst, int nLast, int nDestination) override;
  bool OnKeyNotUsed(int nKey, Qt::KeyboardModifiers keys) override;
  void OnTopRowChanged(int nTopRow, bool bUpdate) override;

 private:
  IGridOwner* const m_pOwner;
};

class CSingleGridWnd : public CRoutedGridWnd {
 public:
  CSingleGridWnd(IGridOwner* pOwner, QWidget* parent) : CRoutedGridWnd(pOwner, parent) {}
};
