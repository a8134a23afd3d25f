// The Chainscope's options section as one list, narrowed to the owned options while that setting is on.

#include "app/chainscope/SingleOptionsView.h"

#include "app/chainscope/OwnedOptions.h"
#include "app/chainscope/SectionActivation.h"
#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"
#include "engine/protocol/EngineEvents.h"

CSingleOptionsView::CSingleOptionsView(QWidget* parent) : CFittedHeaders(COLUMN_KIND_OPTION, parent) {}

bool CSingleOptionsView::GetSymbolList(int nKind, StringArray& symbols, const char* pszSortColumns) {
  // When the base list fails, nothing is filtered and the failure is passed on.
  if (!CFittedHeaders::GetSymbolList(nKind, symbols, pszSortColumns)) return false;
  // Only the option kind is narrowed, and only while the document's owned-options setting is on.
  ApplyOwnedOptionsSetting(GetDocument(), nKind, symbols);
  return true;
}

void CSingleOptionsView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  CFittedHeaders::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (bActivate && pActivateView == this) NoteSectionActivated(this, GetKind());
}

void CSingleOptionsView::OnEngineEvent(int nCode) {
  CFittedHeaders::OnEngineEvent(nCode);
  CVelmoraDoc* pDoc = GetDocument();
  // The positions' symbols decide which options stay, so a change in them rebuilds the rows; with
  // the setting off the rows don't depend on positions and are left alone.
  if (nCode == ENGINE_EVENT_POSITION_SYMBOLS && pDoc != nullptr && pDoc->GetDisplayOwnedOptionsOnly()) RebuildRows();
}
