#pragma once
// CChartItemSite: the "Data Source" page's site as both chart view bases answer it. The candidates
// are the document's symbols of the view's item kind under its owner key; the view says which items
// it plots and what a new choice does. It also finds the items a new tab starts with from the view
// it is opened from.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/pages/ChartSymbolsSite.h"

class CView;
class CVelmoraDoc;

class CChartItemSite : public IChartSymbolsSite {
 public:
  bool LoadItems(std::shared_ptr<CChartWindowHandle> pWindow) override;
  int GetItemCount() override;
  bool GetPrompt(std::string& text) override;
  bool GetItemText(int nIndex, std::string& text) override;
  bool IsItemSelected(int nIndex) override;
  // With nothing checked, tells the user (the message the view gave) and answers false.
  bool ApplySelection(const int* pIndices, unsigned nCount) override;

  virtual CVelmoraDoc* GetDocument() const = 0;

 protected:
  explicit CChartItemSite(const char* pszNoItemMessage) : m_pszNoItemMessage(pszNoItemMessage) {}

  // The owner key and items a tab opened from another view starts with.
  struct SourceItems {
    int nOwnerKey = 0;
    std::vector<std::string> items;
    bool bRead = false;  // whether the source view could say its items
  };
  // From a grid view: its owner key and selected symbols; from a view of this same class: its owner
  // key and plotted items; from any other view, or none: nothing.
  std::optional<SourceItems> ItemsOfSourceView(CView* pSourceView);

  virtual int ItemKind() const = 0;
  virtual int ItemOwnerKey() const = 0;
  virtual bool IsItemPlotted(const std::string& key) const = 0;
  // Plots the items the user checked; false: the choice is refused.
  virtual bool PlotChosenItems(const std::vector<std::string>& keys) = 0;
  // The items plotted now, as a tab opened from this one takes them.
  virtual bool ReadPlottedItems(std::vector<std::string>& items) = 0;

 private:
  const char* m_pszNoItemMessage;
  CChartCandidates m_candidates;
};
