#pragma once
// CChartSymbols: the "Data Source" page of a chart's properties: one check box per item the chart
// could plot, as its site (the chart view) lists them. Items the site cannot list yet leave the list
// empty under a "Loading data, please wait..." notice until the site posts that they are ready.
// With a single-select site a new check clears the others. Apply hands the checked indices to the
// site, which may refuse them; the sheet then stays open on the page.

#include <memory>
#include <set>

#include "uikit/dialog/PropertyPage.h"
#include "charts/pages/ChartSymbolsSite.h"

class CChartWindowHandle;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CChartSymbols : public CPropertyPage, public IWndMessageHook {
 public:
  static constexpr const char* kDefaultPrompt = "Select symbols to plot a chart.";
  static constexpr const char* kLoadingNotice = "Loading data, please wait...";
  static constexpr int kListHookId = 1;

  // With bMarkModified every check change enables the sheet's Apply button.
  CChartSymbols(IChartSymbolsSite* pSite, bool bMarkModified);
  ~CChartSymbols() override;

  bool OnInitDialog() override;
  bool OnApply() override;
  void OnDestroy() override;
  bool OnHookMessage(QObject* pWindow, int nHookId, QEvent* pEvent) override;

  // The page's controls while built (null otherwise).
  QListWidget* List() const { return m_pList; }
  QLabel* Prompt() const { return m_pPrompt; }
  QPushButton* RefreshButton() const { return m_pRefresh; }
  bool IsNotReady() const { return m_bNotReady; }

 protected:
  void CreateControls() override;

 private:
  class CHookFilter;

  // Asks the site for its items (bRestart: with the page's window, which starts it afresh) and fills
  // the list when they are ready.
  void LoadList(bool bRestart);
  void OnRefresh();
  void OnItemChanged(QListWidgetItem* pItem);
  void PaintNotice(QWidget* pViewport);

  IChartSymbolsSite* m_pSite;
  const bool m_bMarkModified;
  bool m_bNotReady = false;
  bool m_bFilling = false;
  std::set<int> m_checked;
  std::shared_ptr<CChartWindowHandle> m_pWindow;
  QLabel* m_pPrompt = nullptr;
  QListWidget* m_pList = nullptr;
  QPushButton* m_pRefresh = nullptr;
  CHookFilter* m_pHook = nullptr;
};
