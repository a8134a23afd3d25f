#pragma once
// IChartSymbolsSite: what the "Data Source" page asks of the chart view it chooses items for. The
// page knows nothing about charts; every chart view implements this.
//
// IWndMessageHook: lets a control's owner see each of the control's events first.

#include <memory>
#include <string>
#include <vector>

class CChartWindowHandle;
class CVelmoraDoc;
class QEvent;
class QObject;

class IChartSymbolsSite {
 public:
  virtual ~IChartSymbolsSite() = default;

  // Prepares the items. True: they can be read now. False: not ready; a site given a window posts
  // to it once they are (PostDataReady). A window starts the preparation afresh; null only asks.
  virtual bool LoadItems(std::shared_ptr<CChartWindowHandle> pWindow) = 0;
  virtual int GetItemCount() = 0;
  // The page's prompt; false keeps the page's own.
  virtual bool GetPrompt(std::string& text) = 0;
  // An index outside 0 to count - 1 throws std::invalid_argument.
  virtual bool GetItemText(int nIndex, std::string& text) = 0;
  // Whether the chart plots the item now.
  virtual bool IsItemSelected(int nIndex) = 0;
  virtual bool IsSingleSelect() = 0;
  // The checked indices in ascending order (null and 0 when none). The site replots, or tells the
  // user why it cannot and answers false.
  virtual bool ApplySelection(const int* pIndices, unsigned nCount) = 0;
};

// "Select %s to plot a chart." with the items of a kind: "assets", "options", "positions", or
// "a symbol" for any other kind.
std::string ChartItemsPrompt(int nKind);
// A symbol of the document as a chart site lists it: its item name with, for options and positions,
// the text of its description column in brackets when the document has a current one under the key.
std::string ChartItemText(CVelmoraDoc* pDoc, int nKind, const std::string& symbol, int nOwnerKey);

// The items a chart view offers its "Data Source" page: the document's symbols of a kind as the grid
// under the owner key lists them.
class CChartCandidates {
 public:
  void Load(CVelmoraDoc* pDoc, int nKind, int nOwnerKey);
  int Count() const { return static_cast<int>(m_symbols.size()); }
  // The candidate at the index; null outside the list.
  const std::string* At(int nIndex) const;
  // The candidate's text (ChartItemText); an index outside the list throws std::invalid_argument.
  std::string Text(CVelmoraDoc* pDoc, int nKind, int nIndex, int nOwnerKey) const;
  // The candidates at the indices, those outside the list left out.
  std::vector<std::string> Pick(const int* pIndices, unsigned nCount) const;

 private:
  std::vector<std::string> m_symbols;
};

class IWndMessageHook {
 public:
  virtual ~IWndMessageHook() = default;
  // True: handled, and the control does nothing more with the event.
  virtual bool OnHookMessage(QObject* pWindow, int nHookId, QEvent* pEvent) {
    (void)pWindow;
    (void)nHookId;
    (void)pEvent;
    return false;
  }
};
