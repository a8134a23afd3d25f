// A document window in the MDI area: its view, the command route, and closing.

#include "uikit/docview/ChildFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <algorithm>
#include <vector>

#include "uikit/docview/Document.h"
#include "uikit/docview/MDIFrame.h"
#include "uikit/docview/ModalLoops.h"
#include "uikit/docview/View.h"

CMDIChildFrame::CMDIChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  // The window menu's Close would take the desktop's Close keys as well, and a key two commands
  // claim reaches neither: they belong to File > Close, which closes this window too.
  if (QMenu* menu = systemMenu())
    for (QAction* action : menu->actions())
      if (action->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close)) action->setShortcuts({});
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
    m_focusConnection = QObject::connect(application, &QApplication::focusChanged, this,
                                         [this](QWidget*, QWidget* pNow) { OnFocusChanged(pNow); });
}

CMDIChildFrame::~CMDIChildFrame() {
  // Focus moves while the children go; this frame is no longer there to follow it.
  QObject::disconnect(m_focusConnection);
  HandActivationBack();
  if (!m_bLeftDocument) LeaveDocument();
}

void CMDIChildFrame::SetView(CView* pView) {
  setWidget(pView);
  SetActiveView(pView);
}

void CMDIChildFrame::SetActiveView(CView* pView) {
  CView* pOld = m_pActiveView;
  if (pOld == pView) return;
  m_pActiveView = nullptr;
  if (pOld != nullptr) pOld->OnActivateView(false, pView, pOld);
  m_pActiveView = pView;
  if (pView != nullptr) pView->OnActivateView(true, pView, pOld);
  // Keys are taken only by enabled commands, so their state follows at once, not at the next idle update.
  if (m_pActiveView == pView && mdiArea() != nullptr && mdiArea()->currentSubWindow() == this)
    if (auto* main = dynamic_cast<CMDIFrame*>(window())) main->UpdateCommandUI();
}

void CMDIChildFrame::OnFocusChanged(QWidget* pNow) {
  if (m_bLeftDocument || pNow == nullptr || !isAncestorOf(pNow)) return;
  for (QWidget* widget = pNow; widget != nullptr && widget != this; widget = widget->parentWidget())
    if (auto* view = dynamic_cast<CView*>(widget)) {
      SetActiveView(view);
      return;
    }
}

CDocument* CMDIChildFrame::GetActiveDocument() const {
  return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void CMDIChildFrame::ActivateFrame(int) {
  // A window opened while the active one is maximized opens maximized, as the area's state is.
  auto* main = mdiArea() != nullptr ? dynamic_cast<CMDIFrame*>(mdiArea()->window()) : nullptr;
  if (main != nullptr && main->IsChildMaximized() && main->MDIGetActive() != this)
    showMaximized();
  else
    show();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void CMDIChildFrame::InitialUpdateFrame(bool bMakeVisible) {
  auto* pFirst = dynamic_cast<CView*>(widget());
  if (pFirst != nullptr) pFirst->OnInitialUpdate();
  if (!bMakeVisible) return;
  ActivateFrame();
  // The active view was chosen while the views were still being made (a document read from a file
  // makes views as it loads); told now, it settles on the view that takes the commands.
  if (m_pActiveView == nullptr) SetActiveView(pFirst);
  if (CView* pView = m_pActiveView) pView->OnActivateView(true, pView, pView);
}

void CMDIChildFrame::AppendRoute(std::vector<CCmdTarget*>& route) {
  if (m_pActiveView) m_pActiveView->AppendRoute(route);
  route.push_back(this);
}

bool CMDIChildFrame::CanClose() {
  if (m_bAsked) return true;
  CDocument* document = GetActiveDocument();
  return !document || document->CanCloseFrame(this);
}

bool CMDIChildFrame::CloseWithoutAsking() {
  m_bAsked = true;
  return close();
}

void CMDIChildFrame::closeEvent(QCloseEvent* event) {
  // Its close box, its menu or Ctrl+F4 taken inside a dialog's loop: the window and its views would
  // go under the dialog's caller, so the close waits until every such caller has returned.
  if (InModalLoop()) {
    event->ignore();
    CloseWhenNoModalLoop(this, [this] { close(); });
    return;
  }
  if (!CanClose()) {
    event->ignore();
    return;
  }
  HandActivationBack();
  LeaveDocument();
  QMdiSubWindow::closeEvent(event);
}

void CMDIChildFrame::HandActivationBack() {
  // Left to itself the area would activate the window made after this one (or the first one made).
  QMdiArea* area = mdiArea();
  if (area == nullptr || area->currentSubWindow() != this) return;
  const QList<QMdiSubWindow*> used = area->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto window = used.crbegin(); window != used.crend(); ++window)
    if (*window != this && !(*window)->isHidden()) {
      area->setActiveSubWindow(*window);
      return;
    }
}

void CMDIChildFrame::LeaveDocument() {
  m_bLeftDocument = true;
  m_pActiveView = nullptr;
  std::vector<CDocument*> documents;
  // Views carry no meta-object of their own, so they are told apart from other widgets by type.
  for (QWidget* widget : findChildren<QWidget*>()) {
    auto* view = dynamic_cast<CView*>(widget);
    CDocument* document = view ? view->GetDocument() : nullptr;
    if (!document) continue;
    view->SetDocument(nullptr);
    if (std::find(documents.begin(), documents.end(), document) == documents.end()) documents.push_back(document);
  }
  for (CDocument* document : documents)
    if (document->GetViews().empty()) document->OnCloseDocument();
}
