#pragma once
// A multiple-document template: how to make a document, its frame and its view, and the documents it
// made (which it owns). Opening a document makes the three, joins them, runs the document's
// OnNewDocument or OnOpenDocument, gives the view its initial update and shows the frame.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocument;
class CMDIChildFrame;
class CMDIFrame;
class CView;

struct DocTemplateClasses {
  std::function<std::unique_ptr<CDocument>()> createDocument;
  std::function<CMDIChildFrame*()> createFrame;
  std::function<CView*()> createView;
};

class CMultiDocTemplate {
 public:
  // Parts of the document string, separated by '\n'.
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

  CMultiDocTemplate(unsigned nResourceId, std::string docString, DocTemplateClasses classes);
  ~CMultiDocTemplate();
  CMultiDocTemplate(const CMultiDocTemplate&) = delete;
  CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;

  unsigned ResourceId() const { return m_nResourceId; }
  std::string GetDocString(DocStringIndex index) const;

  // A new document (empty path) or the document of that file, in a new window of mainFrame; null when
  // the document refused (its window is then gone again).
  CDocument* OpenDocumentFile(const std::string& path, CMDIFrame& mainFrame, bool bMakeVisible = true);
  // The open document of that file, or null.
  CDocument* FindOpenDocument(const std::string& path) const;
  // Deletes a document of this template.
  void RemoveDocument(CDocument* pDocument);
  // Closes every document (their windows first).
  void CloseAllDocuments();
  std::vector<CDocument*> GetDocuments() const;

 private:
  unsigned m_nResourceId;
  std::string m_docString;
  DocTemplateClasses m_classes;
  std::vector<std::unique_ptr<CDocument>> m_documents;
  int m_nUntitledCount = 0;
};
