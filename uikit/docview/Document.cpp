// A document: its views, updates, modified flag, title, file and saving.

#include "uikit/docview/Document.h"

#include <algorithm>

#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/FileCommands.h"
#include "uikit/docview/ModalLoops.h"
#include "uikit/docview/View.h"

CDocument::CDocument() {
  OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
  OnCommand(ID_FILE_SAVE_AS, [this] { DoSave({}); });
  OnCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
}

CDocument::~CDocument() {
  // Views that outlive their document must not reach back into it.
  for (CView* view : m_views) view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* pSender, long lHint, CObject* pHint) {
  // A copy: a view's update may add or remove views.
  const std::vector<CView*> views = m_views;
  for (CView* view : views)
    if (view != pSender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
      view->OnUpdate(pSender, lHint, pHint);
}

bool CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(false);
  m_pathName.clear();
  return true;
}

bool CDocument::OnOpenDocument(const std::string&) { return false; }

bool CDocument::OnSaveDocument(const std::string&) { return false; }

bool CDocument::DoFileSave() { return DoSave(m_pathName); }

bool CDocument::DoSave(const std::string& path, bool bReplace) {
  std::string target = path;
  if (target.empty()) {
    CApplication* app = CApplication::Current();
    target = m_pathName.empty() ? m_title : m_pathName;
    if (!app || !app->DoPromptFileName(target, CApplication::FileDialogMode::save)) return false;
  }
  if (!OnSaveDocument(target)) return false;
  if (bReplace) SetPathName(target);
  return true;
}

bool CDocument::SaveModified() {
  if (!IsModified() || IsEmbedded()) return true;
  const std::string name = m_pathName.empty() ? m_title : m_pathName;
  switch (AfxMessageBox("Save changes to " + name + "?", prompt::MB_YESNOCANCEL)) {
    case prompt::IDCANCEL: return false;
    case prompt::IDNO: return true;
    default: return DoFileSave();
  }
}

bool CDocument::CanCloseFrame(CMDIChildFrame* pFrame) {
  for (CView* view : m_views)
    if (CMDIChildFrame* frame = view->GetParentFrame(); frame && frame != pFrame) return true;
  return SaveModified();
}

void CDocument::OnFileClose() {
  std::vector<CMDIChildFrame*> frames;
  for (CView* view : m_views)
    if (CMDIChildFrame* frame = view->GetParentFrame())
      if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  // Asked from inside a dialog's loop (a key or a click the loop took), the document would go under
  // the dialog's caller: the close, its question included, waits until every such caller has
  // returned. The document goes only with its windows, so the waiting close goes with them too.
  if (InModalLoop() && !frames.empty()) {
    CloseWhenNoModalLoop(frames.front(), [this] { OnFileClose(); });
    return;
  }
  if (!SaveModified()) return;
  // The last frame to go closes the document, which deletes this.
  for (CMDIChildFrame* frame : frames) delete frame;
}

void CDocument::OnCloseDocument() {
  for (CView* view : std::vector<CView*>(m_views)) view->SetDocument(nullptr);
  DeleteContents();
  if (m_pTemplate) m_pTemplate->RemoveDocument(this);  // deletes this
}

void CDocument::SetPathName(const std::string& path, bool bAddToRecent) {
  m_pathName = path;
  const std::size_t slash = path.find_last_of('/');
  SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
  if (!bAddToRecent) return;
  if (CApplication* app = CApplication::Current()) app->AddToRecentFileList(path);
}

void CDocument::SetTitle(const std::string& title) {
  m_title = title;
  for (CView* view : m_views)
    if (CMDIChildFrame* frame = view->GetParentFrame()) frame->setWindowTitle(QString::fromStdString(title));
}

void CDocument::AddView(CView* pView) {
  if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end()) m_views.push_back(pView);
}

void CDocument::RemoveView(CView* pView) { std::erase(m_views, pView); }
