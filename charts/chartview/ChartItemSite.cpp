// The "Data Source" page's site for both chart view bases: the items offered and the ones chosen.

#include "charts/chartview/ChartItemSite.h"

#include <typeinfo>

#include "uikit/docview/Application.h"
#include "uikit/docview/View.h"
#include "app/document/SymbolSelection.h"

// The window handle is not used. The candidates are loaded again from the document for the view's
// item kind and owner key on each call, and the answer is always true.
bool CChartItemSite::LoadItems(std::shared_ptr<CChartWindowHandle>) {
  m_candidates.Load(GetDocument(), ItemKind(), ItemOwnerKey());
  return true;
}

int CChartItemSite::GetItemCount() { return m_candidates.Count(); }

bool CChartItemSite::GetPrompt(std::string& text) {
  text = ChartItemsPrompt(ItemKind());
  return true;
}

bool CChartItemSite::GetItemText(int nIndex, std::string& text) {
  text = m_candidates.Text(GetDocument(), ItemKind(), nIndex, ItemOwnerKey());
  return true;
}

// An index outside the candidates makes At give null, so it counts as not selected. Any other
// index is selected only when the view says its key is plotted now.
bool CChartItemSite::IsItemSelected(int nIndex) {
  const std::string* pCandidate = m_candidates.At(nIndex);
  return pCandidate != nullptr && IsItemPlotted(*pCandidate);
}

bool CChartItemSite::ApplySelection(const int* pIndices, unsigned nCount) {
  if (nCount == 0 || pIndices == nullptr) {
    AfxMessageBox(m_pszNoItemMessage, prompt::MB_OK | prompt::MB_ICONASTERISK);
    return false;
  }
  // The checked indices are turned into candidate keys, and the view's answer to plotting them is
  // the result, so a refusal from PlotChosenItems is returned as false.
  return PlotChosenItems(m_candidates.Pick(pIndices, nCount));
}

std::optional<CChartItemSite::SourceItems> CChartItemSite::ItemsOfSourceView(CView* pSourceView) {
  SourceItems source;
  if (auto* pGrid = dynamic_cast<ISymbolSelection*>(pSourceView)) {
    source.nOwnerKey = pGrid->GetOwnerKey();
    // The source is returned even when the grid could not give its selection: bRead is then false,
    // while the owner key is still set.
    source.bRead = pGrid->GetSelectedSymbols(source.items);
    return source;
  }
  auto* pSame = dynamic_cast<CChartItemSite*>(pSourceView);
  // dynamic_cast alone accepts any class deriving from CChartItemSite, and gives null for a null
  // view. The typeid comparison narrows this to a view of exactly this view's dynamic class; any
  // other gives nothing.
  if (pSame == nullptr || typeid(*pSame) != typeid(*this)) return std::nullopt;
  source.nOwnerKey = pSame->ItemOwnerKey();
  source.bRead = pSame->ReadPlottedItems(source.items);
  return source;
}
