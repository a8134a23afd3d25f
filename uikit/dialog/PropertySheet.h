#pragma once
// A property sheet: a modal dialog with a tab strip over its pages and OK, Cancel and (unless the
// sheet has none) Apply. The caller owns the pages; the sheet builds each on its first activation.
//
// Rules: leaving a page asks its OnKillActive, which may keep it (tab change, OK, Apply). OK asks the
// current page, then runs OnApply of every page shown so far, in page order; a page that fails
// becomes current and the sheet stays open. Apply, enabled by a page's SetModified, does the same
// without closing. Before DoModal returns, every page shown gets its close hook (OnDestroy) and loses
// its controls.

#include <QDialog>
#include <QString>
#include <vector>

class CPropertyPage;
class QDialogButtonBox;
class QPushButton;
class QStackedWidget;
class QTabBar;

class CPropertySheet : public QDialog {
 public:
  explicit CPropertySheet(const QString& caption, QWidget* pParent = nullptr, int nSelectPage = 0);
  ~CPropertySheet() override;

  // The page stays the caller's; a page that goes first leaves the sheet on its own.
  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  int GetPageCount() const { return static_cast<int>(m_vPages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(const CPropertyPage* pPage) const;
  int GetActiveIndex() const { return m_nActive; }
  CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
  // Makes the page current; false when the current page refused to be left.
  bool SetActivePage(int nPage);
  // The page shown first by the next DoModal (an index out of range shows the first).
  void SetStartPage(int nPage) { m_nStartPage = nPage; }
  // Without an Apply button (call before DoModal).
  void RemoveApplyButton() { m_bHasApply = false; }
  bool HasApplyButton() const { return m_bHasApply; }
  QPushButton* ApplyButton() const { return m_pApply; }

  // Runs the sheet: IDOK or IDCANCEL.
  int DoModal();
  // OK's and Apply's work: leave the current page, apply every shown page. False keeps the sheet.
  bool ApplyPages();

  void accept() override;
  void reject() override;

 private:
  friend class CPropertyPage;
  void PageModifiedChanged();
  void OnTabChanged(int nIndex);
  void OnApplyClicked();
  // Shows the page (built first when it has no controls yet) and runs its OnSetActive.
  void ActivatePage(int nPage);
  void StepPage(int nDelta);
  static void FocusFirstControl(CPropertyPage* pPage);
  void ClosePages(bool bConfirmed);
  void DetachPages();

  std::vector<CPropertyPage*> m_vPages;
  QTabBar* m_pTabBar = nullptr;
  QStackedWidget* m_pStack = nullptr;
  QDialogButtonBox* m_pButtons = nullptr;
  QPushButton* m_pApply = nullptr;
  int m_nActive = -1;
  int m_nStartPage = 0;
  bool m_bHasApply = true;
  bool m_bRunning = false;
};
