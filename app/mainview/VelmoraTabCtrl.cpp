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
  removeTab(nIndex);
  pView->setParent(nullptr);
  if (bDestroy) delete pView;
  return true;
}
