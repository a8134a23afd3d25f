// A grid in a dialog: the editing of its cells reported to its parent.

#include "uikit/grid/NotifyGridWnd.h"

// The parent is looked up on every call, so a grid that has been moved reports to its current
// parent. A parent that does not implement IGridNotifyTarget gets nothing, and the answer is 0.
long CNotifyGridWnd::Notify(unsigned nCode, int nRow, int nCol) {
  auto* pTarget = dynamic_cast<IGridNotifyTarget*>(parentWidget());
  if (pTarget == nullptr) return 0;
  // The notification is built on the stack and lives only through OnGridNotify, so the target must
  // not keep a reference to it.
  const NMGRIDCELL notification{this, GetDlgCtrlID(), nCode, static_cast<std::uint32_t>(nRow),
                                static_cast<std::uint32_t>(nCol)};
  return pTarget->OnGridNotify(GetDlgCtrlID(), notification);
}

void CNotifyGridWnd::OnModifyCell(int nRow, int nCol) { Notify(GRIDN_MODIFYCELL, nRow, nCol); }
// For the events that ask, the parent's answer becomes permission: 0 allows, and so does having no
// target, while any other value refuses. The events that return nothing ignore the answer.
bool CNotifyGridWnd::OnEndEditing(int nRow, int nCol) { return Notify(GRIDN_ENDEDITING, nRow, nCol) == 0; }
bool CNotifyGridWnd::OnStartEditing(int nRow, int nCol) { return Notify(GRIDN_STARTEDITING, nRow, nCol) == 0; }
bool CNotifyGridWnd::OnDeleteCell(int nRow, int nCol) { return Notify(GRIDN_DELETECELL, nRow, nCol) == 0; }
void CNotifyGridWnd::OnCanceledEditing(int nRow, int nCol) { Notify(GRIDN_CANCELEDEDITING, nRow, nCol); }
bool CNotifyGridWnd::OnValidateCell(int nRow, int nCol) { return Notify(GRIDN_VALIDATECELL, nRow, nCol) == 0; }
bool CNotifyGridWnd::OnCancelEditing(int nRow, int nCol) { return Notify(GRIDN_CANCELEDITING, nRow, nCol) == 0; }
void CNotifyGridWnd::OnInitCurrentCell(int nRow, int nCol) { Notify(GRIDN_INITCURRENTCELL, nRow, nCol); }
void CNotifyGridWnd::OnMovedCurrentCell(int nRow, int nCol) { Notify(GRIDN_MOVEDCURRENTCELL, nRow, nCol); }
