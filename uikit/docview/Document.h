#pragma once
// A document: the data behind one or more views. It knows its views, tells them about changes
// (UpdateAllViews with a hint number and an optional hint object), keeps its modified flag, title and
// file, and is owned by the document template that made it.
//
// It handles the file commands Save, Save As and Close, and asks whether to save a modified document
// before its last window closes. A save that fails keeps the document modified with its old file.

#include <string>
#include <vector>

#include "uikit/docview/CmdTarget.h"

class CObject;
class CView;
class CMDIChildFrame;
class CMultiDocTemplate;

class CDocument : public CCmdTarget {
 public:
  CDocument();
  ~CDocument() override;

  // Calls OnUpdate of every view except sender, in the order the views were added.
  void UpdateAllViews(CView* pSender, long lHint = 0, CObject* pHint = nullptr);
  const std::vector<CView*>& GetViews() const { return m_views; }

  // A new, empty document: clears the contents (DeleteContents) and the modified flag. False abandons it.
  virtual bool OnNewDocument();
  // Loads the document from a file; this layer knows no file format and refuses.
  virtual bool OnOpenDocument(const std::string& path);
  // Writes the document to a file and clears the modified flag; this layer knows no file format and
  // refuses. A document that cannot be saved tells the user why and answers false.
  virtual bool OnSaveDocument(const std::string& path);

  // Save: to the document's file, or to a file the user chooses when it has none; false when it was
  // not saved.
  virtual bool DoFileSave();
  // Save As: to path, or (empty) to a file the user chooses; with bReplace the file becomes the
  // document's own (its path, title and the most recent file). False when cancelled or failed.
  bool DoSave(const std::string& path, bool bReplace = true);
  // A modified document asks "Save changes to ...?": Yes saves (false when that fails), No goes on
  // without saving, Cancel answers false. An unmodified or embedded document answers true at once.
  virtual bool SaveModified();
  // Whether pFrame may close: yes while another window shows the document, else SaveModified.
  virtual bool CanCloseFrame(CMDIChildFrame* pFrame);
  // Close: after SaveModified, closes every window of the document and the document.
  void OnFileClose();
  // Clears the document's contents; called for a new document and before the document goes away.
  virtual void DeleteContents() {}
  // The last view has gone: the contents are cleared and the template deletes the document.
  virtual void OnCloseDocument();

  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
  const std::string& GetTitle() const { return m_title; }
  virtual void SetTitle(const std::string& title);
  const std::string& GetPathName() const { return m_pathName; }
  // The document's file; its name becomes the title, and with bAddToRecent the file becomes the most
  // recent file of the application.
  void SetPathName(const std::string& path, bool bAddToRecent = true);
  // Forgets the document's file, so that the next save asks for one; the title stays.
  void ClearPathName() { m_pathName.clear(); }
  // Made for another program (embedded or automated): no window is shown and nothing is asked.
  bool IsEmbedded() const { return m_bEmbedded; }
  void SetEmbedded(bool bEmbedded) { m_bEmbedded = bEmbedded; }
  CMultiDocTemplate* GetDocTemplate() const { return m_pTemplate; }

 private:
  friend class CView;
  friend class CMultiDocTemplate;
  void AddView(CView* pView);
  void RemoveView(CView* pView);

  std::vector<CView*> m_views;
  bool m_bModified = false;
  bool m_bEmbedded = false;
  std::string m_title;
  std::string m_pathName;
  CMultiDocTemplate* m_pTemplate = nullptr;
};
