#pragma once
// CVelmoraView: the one view of a document window, a strip of tabs. The first tab always holds the
// document's Chainscope view and cannot be closed; further tabs hold the charts and Spreadfinder
// results the document adds. The views inside the tabs are views of the same document; the
// window's active view (where commands go first) is always the view of the current tab.

#include <QPointer>
#include <functional>

#include "uikit/docview/View.h"

class CVelmoraTabCtrl;

inline constexpr unsigned ID_TAB_CLOSE = 53789;  // the tab strip's close button

class CVelmoraView : public CView {
 public:
  static constexpr const char* kFirstTabTitle = "Chainscope";

  // makeFirstTab makes the view of the first tab; empty: a view that shows nothing.
  explicit CVelmoraView(std::function<CView*()> makeFirstTab = {});
  ~CVelmoraView() override;

  CVelmoraTabCtrl& TabCtrl() const { return *m_pTabCtrl; }

  // Joins the tab views to the document, gives each its initial update and activates the current one.
  void OnInitialUpdate() override;

  // Adds a tab showing pView (a view of this document) and makes it current and active.
  int AddTabView(CView* pView, const QString& title);
  // The close button: closes the current tab unless it is the first one; the view is destroyed and
  // the document marked modified. Asked inside a modal loop (a dialog's), once every loop has returned.
  void OnCloseTab();
  // Closes pView's tab and destroys pView, later, from the outermost event loop: a view may ask for
  // its own tab to be closed while it is still running.
  void PostCloseTabView(CView* pView);
  // Closes pView's tab and destroys pView now; false when no tab holds it.
  bool CloseTabView(CView* pView);
  // Takes pView's tab out, keeping the window's active view valid; with bDestroy pView is deleted,
  // otherwise handed back without parent. False when no tab holds it.
  bool RemoveTab(CView* pView, bool bDestroy);

  // When this view itself becomes the window's active view, the current tab's view does instead, so
  // that commands reach the view the user sees.
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

 private:
  // The window's active view becomes the current tab's view.
  void ActivateCurrentTab();
  // The tab whose view is pView or holds it, or -1.
  int TabOf(const CView* pView) const;

  CVelmoraTabCtrl* m_pTabCtrl;
};
