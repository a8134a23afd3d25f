// The document's tab views: the chart and Spreadfinder tabs of its main view, made, restored and closed.

#include "app/document/VelmoraDoc.h"

#include <exception>

#include "app/document/TabKindTable.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/RuntimeClass.h"

CVelmoraView* CVelmoraDoc::GetVelmoraView() const {
  for (CView* pView : GetViews())
    if (auto* pMain = dynamic_cast<CVelmoraView*>(pView)) return pMain;
  return nullptr;
}

CVelmoraTabCtrl* CVelmoraDoc::GetTabCtrl() const {
  CVelmoraView* pMain = GetVelmoraView();
  return pMain != nullptr ? &pMain->TabCtrl() : nullptr;
}

CView* CVelmoraDoc::GetSectionView(int nKind) const {
  // The first view made of sections: the Chainscope view of the document's first window.
  for (CView* pView : GetViews())
    if (CView* pSection = pView->GetSectionView(nKind)) return pSection;
  return nullptr;
}

const CRuntimeClass* CVelmoraDoc::GetTabViewClass(int nKind) { return CTabKindTable::Instance().ClassOf(nKind); }

int CVelmoraDoc::GetTabViewKind(const CRuntimeClass* pClass) { return CTabKindTable::Instance().KindOf(pClass); }

CView* CVelmoraDoc::CreateTabView(CView* pSourceView, const CRuntimeClass* pClass, CMemFile* pState,
                                  bool bInitialUpdate) {
  if (pClass == nullptr || pClass->IsEmpty()) return nullptr;
  CVelmoraView* pMain = GetVelmoraView();
  if (pMain == nullptr) return nullptr;
  CView* pView = pMain->TabCtrl().CreateView(*pClass, this);
  if (pView == nullptr) return nullptr;
  if (bInitialUpdate) pView->OnInitialUpdate();
  if (pState != nullptr) {
    try {
      CArchive ar(*pState, CArchive::load);
      pView->SerializeState(ar);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the view keeps what it read
    }
  }
  tagTABVIEWINIT init;
  init.pSourceView = pSourceView;
  init.bRestored = pState != nullptr;
  if (!pView->OnTabViewInit(init)) {
    delete pView;
    return nullptr;
  }
  pMain->AddTabView(pView, QString::fromStdString(init.strTitle));
  if (CMDIChildFrame* pFrame = pMain->GetParentFrame()) pFrame->SetActiveView(pView);
  SetModifiedFlag();
  return pView;
}

CView* CVelmoraDoc::InsertChart(CView* pSourceView, int nKind) {
  return CreateTabView(pSourceView, GetTabViewClass(nKind), nullptr, true);
}

CView* CVelmoraDoc::InsertSpreadfinder() {
  return CreateTabView(nullptr, GetTabViewClass(TAB_KIND_SPREADFINDER), nullptr, true);
}

void CVelmoraDoc::AddPendingTabState(const CRuntimeClass* pClass, std::unique_ptr<CMemFile> pState) {
  m_pendingTabStates.push_back({pClass, std::move(pState)});
}

void CVelmoraDoc::RestoreTabViews() {
  std::vector<PendingTabState> states = std::move(m_pendingTabStates);
  m_pendingTabStates.clear();
  for (PendingTabState& state : states) {
    state.pState->Seek(0, plat::SeekOrigin::Begin);
    CreateTabView(nullptr, state.pClass, state.pState.get(), false);
  }
}

void CVelmoraDoc::CloseChartTabs() {
  m_leftOutTabs.clear();
  CVelmoraView* pMain = GetVelmoraView();
  if (pMain == nullptr) return;
  // The first tab holds the Chainscope view; every other tab is a chart or Spreadfinder tab. It is
  // shown first, so that no tab on its way out is shown (and made, if it waited to be) in between.
  CVelmoraTabCtrl& tabs = pMain->TabCtrl();
  tabs.setCurrentIndex(0);
  while (tabs.count() > 1) {
    pMain->RemoveTab(tabs.GetView(1), true);
    SetModifiedFlag();
  }
}

void CVelmoraDoc::CloseTabView(CView* pView, bool bDestroy) {
  CVelmoraView* pMain = GetVelmoraView();
  if (pMain != nullptr && pMain->RemoveTab(pView, bDestroy)) SetModifiedFlag();
}

void CVelmoraDoc::SetViewTabText(CView* pView, const std::string& text) {
  CVelmoraTabCtrl* pTabs = GetTabCtrl();
  if (pTabs == nullptr) return;
  const int nIndex = pTabs->FindView(pView);
  if (nIndex >= 0) pTabs->setTabText(nIndex, QString::fromStdString(text));
}
