#pragma once
// A view: a widget that shows a document. Views can be nested (a view shown in a tab of another
// view); commands go to the innermost active view first, then to the views around it, then to the
// document.

#include <QWidget>

#include "app/docview/CmdTarget.h"

class CDocument;
class CObject;
class CMDIChildFrame;

class CView : public QWidget, public CCmdTarget {
 public:
  explicit CView(QWidget* parent = nullptr);
  // Leaves its document.
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  // Joins document (leaving any previous one); null leaves only.
  void SetDocument(CDocument* pDocument);

  // Once, after the document is ready and before the view is first shown: by default an update.
  virtual void OnInitialUpdate();
  // The document changed; lHint and pHint say what. By default the view repaints.
  virtual void OnUpdate(CView* pSender, long lHint, CObject* pHint);

  // The nearest enclosing view, or null.
  CView* GetParentView() const;
  // The child frame the view is shown in, or null.
  CMDIChildFrame* GetParentFrame() const;

  // This view, the views around it, then the document.
  void AppendRoute(std::vector<CCmdTarget*>& route) override;

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;
};
