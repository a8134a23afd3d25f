// A multiple-document template: documents, frames and views made, joined and owned.

#include "uikit/docview/DocTemplate.h"

#include <algorithm>
#include <filesystem>

#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/Document.h"
#include "uikit/docview/MDIFrame.h"
#include "uikit/docview/View.h"

CMultiDocTemplate::CMultiDocTemplate(unsigned nResourceId, std::string docString, DocTemplateClasses classes)
    : m_nResourceId(nResourceId), m_docString(std::move(docString)), m_classes(std::move(classes)) {}

CMultiDocTemplate::~CMultiDocTemplate() = default;

// Skips index newlines, then takes text up to the next one or the end. With "Main\nSheet\n" and
// docName (1), start becomes 5 and end 10, giving "Sheet"; a string with too few parts gives "".
std::string CMultiDocTemplate::GetDocString(DocStringIndex index) const {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = m_docString.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = m_docString.find('\n', start);
  return m_docString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const std::string& path, CMDIFrame& mainFrame, bool bMakeVisible) {
  // A file that is open already is shown, not read a second time.
  if (CDocument* open = FindOpenDocument(path)) {
    open->SetPathName(open->GetPathName());  // the most recent file again
    for (CView* view : open->GetViews())
      if (CMDIChildFrame* frame = view->GetParentFrame()) {
        frame->ActivateFrame();
        break;
      }
    return open;
  }
  std::unique_ptr<CDocument> owned = m_classes.createDocument();
  if (!owned) return nullptr;
  CDocument* document = owned.get();
  document->m_pTemplate = this;
  // The document is owned by m_documents before any window exists, so each failure below ends with
  // it deleted, not leaked.
  m_documents.push_back(std::move(owned));

  CMDIChildFrame* frame = m_classes.createFrame();
  // A view is made only when a frame was made; if either is missing, nothing has been joined yet
  // and both the frame and the document are dropped.
  CView* view = frame ? m_classes.createView() : nullptr;
  if (!view) {
    delete frame;
    RemoveDocument(document);
    return nullptr;
  }
  frame->SetView(view);
  view->SetDocument(document);
  mainFrame.AddChildFrame(frame);

  // A new document is titled before it is made, so that making it may give it a title of its own.
  // One made without a window is made for another program.
  if (path.empty()) {
    // The counter only grows and is shared by every untitled document of this template, so titles
    // run "Sheet1", "Sheet2" and on, with numbers never reused.
    document->SetTitle(GetDocString(docName) + std::to_string(++m_nUntitledCount));
    if (!bMakeVisible) document->SetEmbedded(true);
  }
  const bool ready = path.empty() ? document->OnNewDocument() : document->OnOpenDocument(path);
  if (!ready) {
    delete frame;  // its view leaves the document, which then closes
    return nullptr;
  }
  // The path is set only after a successful open, so a file that fails to load never becomes the
  // document's file or a recent file.
  if (!path.empty()) {
    document->SetPathName(path);
  }
  frame->InitialUpdateFrame(bMakeVisible);
  return document;
}

CDocument* CMultiDocTemplate::FindOpenDocument(const std::string& path) const {
  if (path.empty()) return nullptr;
  std::error_code error;
  // The error_code overload does not throw for paths that cannot be resolved. Canonical forms let
  // "dir/../a.txt" and "a.txt" name the same document.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
  for (const auto& owned : m_documents) {
    // Untitled documents have no path and never match.
    if (owned->GetPathName().empty()) continue;
    if (std::filesystem::weakly_canonical(owned->GetPathName(), error) == wanted) return owned.get();
  }
  return nullptr;
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDocument) {
  const auto found = std::find_if(m_documents.begin(), m_documents.end(),
                                  [pDocument](const auto& owned) { return owned.get() == pDocument; });
  if (found == m_documents.end()) return;
  // The owner is moved out before the erase, so the document is deleted on return, after its entry
  // has left m_documents.
  std::unique_ptr<CDocument> doomed = std::move(*found);
  m_documents.erase(found);
}

void CMultiDocTemplate::CloseAllDocuments() {
  // A snapshot is used because deleting frames can remove documents from m_documents during the
  // loop.
  for (CDocument* document : GetDocuments()) {
    std::vector<CMDIChildFrame*> frames;
    for (CView* view : document->GetViews())
      if (CMDIChildFrame* frame = view->GetParentFrame())
        if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
    for (CMDIChildFrame* frame : frames) delete frame;  // the last one closes the document
    // Only a document still owned here is closed directly, for example one with no windows; one
    // that closed with its last frame is not touched again.
    if (std::find_if(m_documents.begin(), m_documents.end(),
                     [document](const auto& owned) { return owned.get() == document; }) != m_documents.end())
      document->OnCloseDocument();
  }
}

std::vector<CDocument*> CMultiDocTemplate::GetDocuments() const {
  std::vector<CDocument*> documents;
  for (const auto& owned : m_documents) documents.push_back(owned.get());
  return documents;
}
