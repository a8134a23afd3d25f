// A document window's view: the Chainscope tab and the chart and Spreadfinder tabs added, restored,
// switched and closed, and the commands routed to the current tab.

#include "app/mainview/VelmoraView.h"

#include <QMetaObject>
#include <QVBoxLayout>

#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/Document.h"
#include "uikit/docview/ModalLoops.h"
#include "app/mainview/VelmoraTabCtrl.h"

CVelmoraView::CVelmoraView(std::function<CView*()> makeFirstTab) : m_pTabCtrl(new CVelmoraTabCtrl(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pTabCtrl);
  CView* pFirst = makeFirstTab ? makeFirstTab() : nullptr;
  if (pFirst == nullptr) pFirst = new CView;
  m_pTabCtrl->AddView(pFirst, QString::fromUtf8(kFirstTabTitle));
  m_pTabCtrl->SetCloseHandler([this] { RouteCommand(ID_TAB_CLOSE); });
  OnCommand(ID_TAB_CLOSE, [this] { OnCloseTab(); });
  QObject::connect(m_pTabCtrl, &QTabWidget::currentChanged, [this](int) { ActivateCurrentTab(); });
}

// The tab views go first, while the window they may refer to still stands; none of them becomes
// current or active on the way.
CVelmoraView::~CVelmoraView() {
  QObject::disconnect(m_pTabCtrl, &QTabWidget::currentChanged, nullptr, nullptr);
  if (CMDIChildFrame* frame = GetParentFrame()) frame->SetActiveView(nullptr);
  m_pTabCtrl->DestroyAllViews();
}

void CVelmoraView::OnInitialUpdate() {
  for (int i = 0; i < m_pTabCtrl->count(); ++i) {
    CView* pView = m_pTabCtrl->GetView(i);
    if (pView->GetDocument() == nullptr) pView->SetDocument(GetDocument());
    pView->OnInitialUpdate();
  }
  ActivateCurrentTab();
}

int CVelmoraView::AddTabView(CView* pView, const QString& title) {
  if (pView->GetDocument() == nullptr) pView->SetDocument(GetDocument());
  const int nIndex = m_pTabCtrl->AddView(pView, title);
  m_pTabCtrl->setCurrentIndex(nIndex);
  ActivateCurrentTab();
  return nIndex;
}

void CVelmoraView::OnCloseTab() {
  CView* pView = m_pTabCtrl->GetActiveView();
  if (pView == nullptr || m_pTabCtrl->currentIndex() == 0) return;  // the Chainscope stays
  // A click the loop of the tab's print preview or properties sheet took waits until that loop has
  // returned: the view is still running there. The tab clicked is the one closed then.
  CloseWhenNoModalLoop(pView, [this, pView] {
    if (m_pTabCtrl->FindView(pView) <= 0) return;
    RemoveTab(pView, true);
    if (CDocument* document = GetDocument()) document->SetModifiedFlag();
  });
}

void CVelmoraView::PostCloseTabView(CView* pView) {
  QMetaObject::invokeMethod(
      this,
      [this, guarded = QPointer<CView>(pView)] {
        if (guarded) CloseWhenNoModalLoop(guarded, [this, pView = guarded.data()] { CloseTabView(pView); });
      },
      Qt::QueuedConnection);
}

bool CVelmoraView::CloseTabView(CView* pView) { return RemoveTab(pView, true); }

bool CVelmoraView::RemoveTab(CView* pView, bool bDestroy) {
  CMDIChildFrame* frame = GetParentFrame();
  if (frame != nullptr && frame->GetActiveView() == pView) frame->SetActiveView(nullptr);
  if (!m_pTabCtrl->RemoveView(pView, bDestroy)) return false;
  ActivateCurrentTab();
  return true;
}

void CVelmoraView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  if (!bActivate || (pActivateView != this && pActivateView != pDeactiveView)) return;
  CMDIChildFrame* frame = GetParentFrame();
  CView* pCurrent = m_pTabCtrl->GetActiveView();
  if (frame != nullptr && pCurrent != nullptr) frame->SetActiveView(pCurrent);
}

int CVelmoraView::TabOf(const CView* pView) const {
  for (int i = 0; i < m_pTabCtrl->count(); ++i) {
    const CView* pTab = m_pTabCtrl->GetView(i);
    if (pTab == pView || (pTab != nullptr && pTab->isAncestorOf(pView))) return i;
  }
  return -1;
}

void CVelmoraView::ActivateCurrentTab() {
  CMDIChildFrame* frame = GetParentFrame();
  CView* pCurrent = m_pTabCtrl->GetActiveView();
  if (frame == nullptr || pCurrent == nullptr) return;
  // Only when the window's commands go to this view or one of its tabs (or a view inside a tab, such
  // as a section of the Chainscope).
  CView* pActive = frame->GetActiveView();
  if (pActive == nullptr || pActive == this || TabOf(pActive) >= 0) frame->SetActiveView(pCurrent);
}
