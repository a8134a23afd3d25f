// The commands that add a tab to the document's main view, and the tab kind each adds.

#include "app/document/InsertTabCommands.h"

#include "uikit/docview/CmdUI.h"
#include "app/document/VelmoraDoc.h"

void InsertTab(CVelmoraDoc* pDoc, CView* pSource, int nKind) {
  if (pDoc == nullptr) return;
  if (nKind == TAB_KIND_SPREADFINDER)
    pDoc->InsertSpreadfinder();
  else
    pDoc->InsertChart(pSource, nKind);
}

void UpdateInsertTab(CCmdUI& ui, int nKind) { ui.Enable(CVelmoraDoc::GetTabViewClass(nKind) != nullptr); }
