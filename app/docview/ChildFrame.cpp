/*
 * A child window of the MDI area that shows one view and tracks the active view, which both
 * command routing and GetActiveDocument go through. Closing it, once CanClose agrees, or
 * destroying it without a close runs LeaveDocument once. LeaveDocument unhooks every view inside
 * it from its document and closes each document that has no views left.
 */
#include "app/docview/ChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <algorithm>
#include <vector>

#include "app/docview/Document.h"
#include "app/docview/View.h"

// With WA_DeleteOnClose, Qt deletes the frame after an accepted close, so the destructor runs
// after closeEvent has already left; m_bLeftDocument then skips a second pass.
CMDIChildFrame::CMDIChildFrame(QWidget* parent) : QMdiSubWindow(parent) { setAttribute(Qt::WA_DeleteOnClose); }

CMDIChildFrame::~CMDIChildFrame() {
  if (!m_bLeftDocument) LeaveDocument();
}

void CMDIChildFrame::SetView(CView* pView) {
  setWidget(pView);
  m_pActiveView = pView;
}

void CMDIChildFrame::SetActiveView(CView* pView) { m_pActiveView = pView; }

CDocument* CMDIChildFrame::GetActiveDocument() const {
  return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void CMDIChildFrame::ActivateFrame(int) {
  show();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

// The active view adds its own route (itself, the views around it, then the document) before the
// frame, so the frame handles only commands none of those took.
void CMDIChildFrame::AppendRoute(std::vector<CCmdTarget*>& route) {
  if (m_pActiveView) m_pActiveView->AppendRoute(route);
  route.push_back(this);
}

void CMDIChildFrame::closeEvent(QCloseEvent* event) {
  if (!CanClose()) {
    event->ignore();
    return;
  }
  // The views are detached while they are still children of the frame, before the base close
  // deletes it.
  LeaveDocument();
  QMdiSubWindow::closeEvent(event);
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
    // Each document is listed once, so several views of one document in this frame close it at
    // most once.
    if (std::find(documents.begin(), documents.end(), document) == documents.end()) documents.push_back(document);
  }
  // A document that views in other frames still show stays open.
  for (CDocument* document : documents)
    if (document->GetViews().empty()) document->OnCloseDocument();
}
