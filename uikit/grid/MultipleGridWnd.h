#pragma once
// CMultipleGridWnd: each grid of a mirror-mode view. Besides the routing of every grid view's grid,
// it tells its view of selection changes (before its own handling) and of scrolling (after it), and
// takes its scroll bars from the view: a bar the view names drives the grid from outside.

#include "uikit/grid/SingleGridWnd.h"

class CMultipleGridWnd : public CRoutedGridWnd {
 public:
  CMultipleGridWnd(IGridOwner* pOwner, QWidget* parent) : CRoutedGridWnd(pOwner, parent) {}
  // Asks the view for each direction's scroll bar; none leaves the grid without an outside bar.
  void AttachScrollBars();

 protected:
  void OnSelectionChanged(const CGridRange& range, bool bDragging, bool bKey) override;
  void OnScrolled(Qt::Orientation orientation, int nValue) override;
};
