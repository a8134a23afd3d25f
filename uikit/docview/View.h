#pragma once
// A view: a widget that shows a document. Views can be nested (a view shown in a tab of another
// view); commands go to the innermost active view first, then to the views around it, then to the
// document.

#include <QWidget>
#include <initializer_list>
#include <set>
#include <span>
#include <string>

#include "uikit/docview/CmdTarget.h"

class CArchive;
class CDocument;
class CObject;
class CMDIChildFrame;
class CView;

// What a view made for a tab of another view is told before the tab is added.
struct tagTABVIEWINIT {
  static constexpr const char* kUntitled = "Untitled";

  CView* pSourceView = nullptr;      // the view the tab was made from, or null
  std::string strTitle = kUntitled;  // the tab's title; the view may replace it
  bool bRestored = false;            // the view was restored from a saved state
};

class CView : public QWidget, public CCmdTarget {
 public:
  // A click anywhere in the view that no child takes focus for gives the view the focus, which makes
  // it its frame's active view.
  explicit CView(QWidget* parent = nullptr);
  // Stops being its frame's active view and leaves its document.
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  // Joins document (leaving any previous one); null leaves only.
  void SetDocument(CDocument* pDocument);

  // Once, after the document is ready and before the view is first shown: by default an update.
  virtual void OnInitialUpdate();
  // The document changed; lHint and pHint say what. By default the view repaints.
  virtual void OnUpdate(CView* pSender, long lHint, CObject* pHint);
  // The frame's active view changes from pDeactiveView to pActivateView; both views are told, this
  // one with bActivate telling which of the two it is. By default nothing.
  virtual void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView);

  // A view made for a tab of another view: answers whether it stays (false: it is destroyed and no
  // tab is added) and may set the tab's title. By default it does not stay.
  virtual bool OnTabViewInit(tagTABVIEWINIT& init);
  // Loads or stores the view's own state; when storing, true means a state was written that is to
  // be kept. By default nothing is read or written.
  virtual bool SerializeState(CArchive& ar);

  // The nearest enclosing view, or null.
  CView* GetParentView() const;
  // The child frame the view is shown in, or null.
  CMDIChildFrame* GetParentFrame() const;

  // This view, the views around it, then the document.
  void AppendRoute(std::vector<CCmdTarget*>& route) override;

  // The view inside this one that commands from other programs reach when this one is its window's
  // active view, such as the active section of a view made of sections; null: this view itself.
  virtual CView* GetActiveSectionView() const { return nullptr; }
  // The section of a kind (1 asset, 2 options, 3 positions) of a view made of sections; null here.
  virtual CView* GetSectionView(int) const { return nullptr; }
  // Whether this view answers the value of the command group Velmora_OLECMDID (uikit/docview/OleCommands.h).
  bool ListsOleCommand(unsigned nValue) const { return m_oleCommands.count(nValue) != 0; }

 protected:
  // Lists command group values this view answers; each class of a view family adds its own in its
  // constructor, after its base classes added theirs.
  void AddOleCommands(std::initializer_list<unsigned> values) { m_oleCommands.insert(values); }
  void AddOleCommands(std::span<const unsigned> values) { m_oleCommands.insert(values.begin(), values.end()); }

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;
  std::set<unsigned> m_oleCommands;
};
