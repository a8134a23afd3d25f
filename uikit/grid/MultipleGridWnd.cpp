// A grid of a mirror-mode view: its selection and scrolling told to the view.

#include "uikit/grid/MultipleGridWnd.h"

#include "uikit/grid/GridOwner.h"

void CMultipleGridWnd::AttachScrollBars() {
  for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
    SetOutsideScrollBar(orientation, Owner()->GetGridScrollBar(this, orientation));
}

void CMultipleGridWnd::OnSelectionChanged(const CGridRange& range, bool bDragging, bool bKey) {
  Owner()->OnGridSelectionChanged(this, range, bDragging, bKey);
  CRoutedGridWnd::OnSelectionChanged(range, bDragging, bKey);
}

void CMultipleGridWnd::OnScrolled(Qt::Orientation orientation, int nValue) {
  CRoutedGridWnd::OnScrolled(orientation, nValue);
  Owner()->OnGridScrolled(this, orientation, nValue);
}
