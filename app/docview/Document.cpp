/*
 * The base document: it keeps the views that show it, passes updates to them, and on close
 * detaches them, clears its contents and has its template remove it. Views join through AddView,
 * which ignores repeats, and leave through RemoveView. When a document is destroyed first, its
 * views' back pointers are nulled. Opening and saving answer false at this level.
 */
#include "app/docview/Document.h"

#include <algorithm>

#include "app/docview/Application.h"
#include "app/docview/ChildFrame.h"
#include "app/docview/DocTemplate.h"
#include "app/docview/View.h"

CDocument::CDocument() = default;

CDocument::~CDocument() {
  // Views that outlive their document must not reach back into it.
  for (CView* view : m_views) view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* pSender, long lHint, CObject* pHint) {
  // A copy: a view's update may add or remove views.
  const std::vector<CView*> views = m_views;
  // The find skips any view that an earlier view's update removed. The sender is skipped because
  // it made the change itself.
  for (CView* view : views)
    if (view != pSender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
      view->OnUpdate(pSender, lHint, pHint);
}

// A new document starts empty, unmodified and without a path.
bool CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(false);
  m_pathName.clear();
  return true;
}

bool CDocument::OnOpenDocument(const std::string&) { return false; }

bool CDocument::DoFileSave() { return false; }

void CDocument::OnCloseDocument() {
  // A copy is used because each view leaving its document changes m_views.
  for (CView* view : std::vector<CView*>(m_views)) view->SetDocument(nullptr);
  DeleteContents();
  // Nothing after this call may touch the document's members.
  if (m_pTemplate) m_pTemplate->RemoveDocument(this);  // deletes this
}

void CDocument::SetPathName(const std::string& path) {
  m_pathName = path;
  // Each path set is also added to the recent-file list while an application exists.
  if (CApplication* app = CApplication::Current()) app->AddToRecentFileList(path);
}

void CDocument::SetTitle(const std::string& title) {
  m_title = title;
  // Views that are not in a child frame are skipped; a frame that holds several of the document's
  // views gets the title more than once.
  for (CView* view : m_views)
    if (CMDIChildFrame* frame = view->GetParentFrame()) frame->setWindowTitle(QString::fromStdString(title));
}

void CDocument::AddView(CView* pView) {
  // Adding a view twice has no effect, so UpdateAllViews reaches each view once.
  if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end()) m_views.push_back(pView);
}

// Removing a view that is not listed does nothing.
void CDocument::RemoveView(CView* pView) { std::erase(m_views, pView); }
