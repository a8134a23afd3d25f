#pragma once
// CVelmoraTabCtrl: the tab strip of a document's main view. Each tab holds one view; the strip's
// close button asks to close the current tab (the owner decides whether it may).

#include <QTabWidget>
#include <functional>

class CDocument;
class CRuntimeClass;
class CView;
class QToolButton;

class CVelmoraTabCtrl : public QTabWidget {
 public:
  explicit CVelmoraTabCtrl(QWidget* parent = nullptr);

  // Makes a view of the class for the document, inside the control but in no tab yet (hidden), ready
  // to be added with AddView or deleted; null when the class makes nothing.
  CView* CreateView(const CRuntimeClass& runtimeClass, CDocument* pDocument);
  // Appends a tab showing pView (the control takes the widget over) and answers its index.
  int AddView(CView* pView, const QString& title);
  CView* GetView(int nIndex) const;
  CView* GetActiveView() const { return GetView(currentIndex()); }
  // The index of the tab holding pView, or -1.
  int FindView(const CView* pView) const;
  // Takes pView's tab out; the neighbouring tab becomes current. With bDestroy the view is deleted,
  // otherwise it is handed back to the caller (without parent). False when no tab holds pView.
  bool RemoveView(CView* pView, bool bDestroy);
  // Takes every tab out and deletes its view without showing any other tab on the way.
  void DestroyAllViews();

  // What the close button does.
  void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
  QToolButton* CloseButton() const { return m_pCloseButton; }

 private:
  void RemoveTabAt(int nIndex, bool bDestroy);

  QToolButton* m_pCloseButton;
  std::function<void()> m_onClose;
};
