#pragma once
// CPositionsView: the positions section of the Chainscope, one row per position of the document and,
// from two positions on, a last "Summary" row that shows each column aggregated over all positions
// on the button face. Several views of a document can show positions (the Chainscope's section and
// each Spreadfinder result tab, which derives from this class without the summary row); what they
// report as on screen is the union of all of them, so no one of them deactivates what another shows.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/chainscope/HeaderWidths.h"
#include "app/gridview/SingleGridView.h"

class CPositionsView : public CFittedHeaders<CSingleGridView> {
 public:
  static constexpr const char* kSectionName = "Positions";

  explicit CPositionsView(QWidget* parent = nullptr);

  std::string GetSectionName() override { return kSectionName; }
  bool HasSummaryRow() const { return m_bSummaryRow; }
  // Whether the view shows a "Summary" row; set once, before the initial update.
  void SetSummaryRow(bool bSummaryRow) { m_bSummaryRow = bSummaryRow; }
  // The grid row of the "Summary" row, or -1 when the grid shows none.
  int SummaryRow() const;

  void OnInitialUpdate() override;
  // n positions: n data rows, and a "Summary" row below them when the view has one and n >= 2.
  void SetSymbolRowCount(int nSymbols) override;
  // The summary row has no symbol: it reads aggregates, not a position's values.
  bool GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                   std::string& output) override;
  bool OnGridGetCellStyle(CGridWnd* pGrid, int nRow, int nCol, CGridStyle& style) override;
  // A paint that shows the summary row reads each of its columns' aggregate once.
  void OnGridBeginPaintCells(CGridWnd* pGrid, const std::vector<int>& rows, const std::vector<int>& cols,
                             bool bUpToDate) override;
  void OnGridEndPaintCells(CGridWnd* pGrid) override;
  // The union over every positions view of the document, in the document's view order.
  void SendActiveSymbols() override;
  void SendActiveColumns() override;
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

 protected:
  void OnEngineEvent(int nCode) override;

 private:
  // Labels the last row "Summary" when the view shows one, then repaints.
  void UpdateSummaryRow();
  // The active lists of every positions view of the document, joined without repeats.
  StringArray UnionOfActiveLists(const StringArray& (CPositionsView::*list)() const) const;
  const StringArray& OwnActiveSymbols() const { return ActiveSymbols(); }
  const StringArray& OwnActiveColumns() const { return ActiveColumns(); }

  // The aggregate of a column as the document gave it; false: none.
  bool Aggregate(const std::string& column, CValueRecord& record);

  bool m_bSummaryRow = true;
  int m_nPositions = 0;
  // The aggregates read for the paint under way, by column name.
  std::map<std::string, std::pair<bool, CValueRecord>> m_paintAggregates;
  bool m_bPaintingSummary = false;
};
