// The tab strip of a document's main view: a view made, added, found and removed per tab.

#include "app/mainview/VelmoraTabCtrl.h"

#include <QTabBar>
#include <QToolButton>

#include "uikit/docview/RuntimeClass.h"
#include "uikit/docview/View.h"

CVelmoraTabCtrl::CVelmoraTabCtrl(QWidget* parent) : QTabWidget(parent), m_pCloseButton(new QToolButton(this)) {
  setObjectName(QStringLiteral("VelmoraTabCtrl"));
  setDocumentMode(true);  // no frame around the tab's view
  setFocusPolicy(Qt::NoFocus);
  tabBar()->setFocusPolicy(Qt::NoFocus);
  m_pCloseButton->setText(QStringLiteral("\u00D7"));
  m_pCloseButton->setToolTip(QStringLiteral("Close"));
  m_pCloseButton->setAutoRaise(true);
  m_pCloseButton->setFocusPolicy(Qt::NoFocus);
  setCornerWidget(m_pCloseButton, Qt::TopRightCorner);
  QObject::connect(m_pCloseButton, &QToolButton::clicked, [this] {
    if (m_onClose) m_onClose();
  });
}

CView* CVelmoraTabCtrl::CreateView(const CRuntimeClass& runtimeClass, CDocument* pDocument) {
  CView* pView = runtimeClass.CreateObject();
  if (pView == nullptr) return nullptr;
  pView->hide();
  pView->setParent(this);
  pView->SetDocument(pDocument);
  return pView;
}

int CVelmoraTabCtrl::AddView(CView* pView, const QString& title) { return addTab(pView, title); }

CView* CVelmoraTabCtrl::GetView(int nIndex) const { return dynamic_cast<CView*>(widget(nIndex)); }

int CVelmoraTabCtrl::FindView(const CView* pView) const {
  for (int i = 0; i < count(); ++i)
    if (GetView(i) == pView) return i;
  return -1;
}

bool CVelmoraTabCtrl::RemoveView(CView* pView, bool bDestroy) {
  const int nIndex = FindView(pView);
  if (nIndex < 0) return false;
  RemoveTabAt(nIndex, bDestroy);
  return true;
}

void CVelmoraTabCtrl::DestroyAllViews() {
  // Taking out the current tab would show a neighbour, which makes its widgets' windows (a 3D chart
  // has native ones) up a chain of parents that may be going away: the tabs behind go first.
  while (count() > 1) RemoveTabAt(currentIndex() == count() - 1 ? 0 : count() - 1, true);
  if (count() == 1) RemoveTabAt(0, true);
}

void CVelmoraTabCtrl::RemoveTabAt(int nIndex, bool bDestroy) {
  QWidget* pWidget = widget(nIndex);
  removeTab(nIndex);
  // A view about to be deleted is not made a window of its own first.
  if (bDestroy)
    delete pWidget;
  else
    pWidget->setParent(nullptr);
}
