// A view: its document, the nesting of views and the route of commands through them.

#include "uikit/docview/View.h"

#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/Document.h"

CView::CView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::ClickFocus); }

// Clears the frame's active view only if that view is this one, so a frame showing another view
// keeps it; then leaves the document so its view list no longer holds this view.
CView::~CView() {
  if (CMDIChildFrame* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this)
    frame->SetActiveView(nullptr);
  SetDocument(nullptr);
}

void CView::SetDocument(CDocument* pDocument) {
  // Setting the same document again returns early, so the document sees no RemoveView/AddView
  // pair.
  if (m_pDocument == pDocument) return;
  if (m_pDocument) m_pDocument->RemoveView(this);
  m_pDocument = pDocument;
  if (m_pDocument) m_pDocument->AddView(this);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, long, CObject*) { update(); }

void CView::OnActivateView(bool, CView*, CView*) {}

bool CView::OnTabViewInit(tagTABVIEWINIT&) { return false; }

bool CView::SerializeState(CArchive&) { return false; }

// Walks up through every widget ancestor, skipping those that are not views, and returns the first
// view met.
CView* CView::GetParentView() const {
  for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
    if (auto* view = dynamic_cast<CView*>(widget)) return view;
  return nullptr;
}

CMDIChildFrame* CView::GetParentFrame() const {
  for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
    if (auto* frame = dynamic_cast<CMDIChildFrame*>(widget)) return frame;
  return nullptr;
}

// For view C inside B inside A the route is C, B, A, then the documents of C, B and A that are
// set. The same document is appended once for each view that holds it.
void CView::AppendRoute(std::vector<CCmdTarget*>& route) {
  route.push_back(this);
  for (CView* parent = GetParentView(); parent; parent = parent->GetParentView()) route.push_back(parent);
  for (const CView* view = this; view; view = view->GetParentView())
    if (view->GetDocument()) route.push_back(view->GetDocument());
}
