// The Chainscope's positions section: a row per position and, from two positions on, the "Summary" row.

#include "app/chainscope/PositionsView.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

#include "app/chainscope/SectionActivation.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/gridview/CellFormat.h"
#include "columns/base/ColumnKinds.h"
#include "engine/protocol/EngineEvents.h"

CPositionsView::CPositionsView(QWidget* parent) : CFittedHeaders(COLUMN_KIND_POSITION, parent) {}

void CPositionsView::OnInitialUpdate() {
  CFittedHeaders::OnInitialUpdate();
  // A document opened with positions shows its summary at once rather than at the next change.
  UpdateSummaryRow();
}

void CPositionsView::SetSymbolRowCount(int nSymbols) {
  m_nPositions = nSymbols;
  // Example: three positions with the summary row on give kHeaderRows + 4 rows, while one position
  // gives kHeaderRows + 1 and no summary.
  const int nSummary = m_bSummaryRow && nSymbols >= 2 ? 1 : 0;
  Grid().SetRowCount(CGridWnd::kHeaderRows + nSymbols + nSummary);
}

int CPositionsView::SummaryRow() const {
  if (!m_bSummaryRow || m_nPositions < 2) return -1;
  const int nRow = Grid().GetRowCount() - 1;
  // The last row counts as the summary row only once UpdateSummaryRow has written the label into
  // its first cell, so until then the result is -1.
  return Grid().GetValueRowCol(nRow, 0) == QLatin1String(kSummaryRow) ? nRow : -1;
}

void CPositionsView::OnEngineEvent(int nCode) {
  CFittedHeaders::OnEngineEvent(nCode);
  // The rows may have been rebuilt for changed positions, so the last row gets its label again.
  if (nCode == ENGINE_EVENT_POSITION_SYMBOLS) UpdateSummaryRow();
}

void CPositionsView::UpdateSummaryRow() {
  if (!m_bSummaryRow || m_nPositions < 2) return;
  Grid().SetValueRowCol(Grid().GetRowCount() - 1, 0, QString::fromLatin1(kSummaryRow));
  Grid().Redraw();
}

bool CPositionsView::GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                                 std::string& output) {
  // Returning false keeps the summary row from being looked up as a position.
  if (pGrid == &Grid() && nRow == SummaryRow()) return false;
  return CSingleGridView::GetCellKeys(pGrid, nRow, nCol, symbol, column, output);
}

bool CPositionsView::OnGridGetCellStyle(CGridWnd* pGrid, int nRow, int nCol, CGridStyle& style) {
  if (pGrid != &Grid() || nRow != SummaryRow()) return CSingleGridView::OnGridGetCellStyle(pGrid, nRow, nCol, style);
  // The whole summary row, its label included, on the button face.
  style.SetBackColor(QApplication::palette().color(QPalette::Button));
  // Column 0 holds the label, so it and any column outside the grid get only the background.
  if (nCol < 1 || nCol >= pGrid->GetColCount()) return true;
  // Header row 0 holds the column name and row 1 its output; these are the keys of the aggregate.
  const std::string column = pGrid->GetValueRowCol(0, nCol).toStdString();
  const std::string output = pGrid->GetValueRowCol(1, nCol).toStdString();
  CValueRecord record;
  // Without an aggregate the cell keeps the plain button-face style.
  if (!Aggregate(column, record)) return true;
  const QFont font = pGrid->StandardStyle().Font();
  FormatGridCell(style, {&column, &output, &record, false, COLUMN_KIND_POSITION, GetDecimalDigits(), &font});
  return true;
}

bool CPositionsView::Aggregate(const std::string& column, CValueRecord& record) {
  // While a paint covers the summary row, each column's aggregate is asked of the document once,
  // and later requests in the same paint reuse it.
  if (m_bPaintingSummary) {
    const auto found = m_paintAggregates.find(column);
    if (found != m_paintAggregates.end()) {
      record = found->second.second;
      return found->second.first;
    }
  }
  CVelmoraDoc* pDoc = GetDocument();
  const bool bFound = pDoc != nullptr && pDoc->AggregateColumn(COLUMN_KIND_POSITION, column.c_str(), record, 0);
  // A missing aggregate is cached as well, so it isn't asked for again during the same paint.
  if (m_bPaintingSummary) m_paintAggregates[column] = {bFound, record};
  return bFound;
}

void CPositionsView::OnGridBeginPaintCells(CGridWnd* pGrid, const std::vector<int>& rows, const std::vector<int>& cols,
                                           bool bUpToDate) {
  CSingleGridView::OnGridBeginPaintCells(pGrid, rows, cols, bUpToDate);
  // The cache starts empty at every paint, so its values never outlive the paint that read them.
  m_paintAggregates.clear();
  m_bPaintingSummary = pGrid == &Grid() && std::find(rows.begin(), rows.end(), SummaryRow()) != rows.end();
}

void CPositionsView::OnGridEndPaintCells(CGridWnd* pGrid) {
  m_bPaintingSummary = false;
  m_paintAggregates.clear();
  CSingleGridView::OnGridEndPaintCells(pGrid);
}

StringArray CPositionsView::UnionOfActiveLists(const StringArray& (CPositionsView::*list)() const) const {
  StringArray names;
  CVelmoraDoc* pDoc = GetDocument();
  // Without a document only this view's own list counts.
  if (pDoc == nullptr) return (this->*list)();
  for (CView* pView : pDoc->GetViews()) {
    // The cast also matches views of classes derived from this one, so their lists join the union.
    const auto* pPositions = dynamic_cast<const CPositionsView*>(pView);
    if (pPositions == nullptr) continue;
    // A name keeps the place of its first occurrence, and later repeats are dropped.
    for (const std::string& name : (pPositions->*list)())
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

void CPositionsView::SendActiveSymbols() {
  if (CVelmoraDoc* pDoc = GetDocument())
    pDoc->SetActiveSymbols(COLUMN_KIND_POSITION, UnionOfActiveLists(&CPositionsView::OwnActiveSymbols));
}

void CPositionsView::SendActiveColumns() {
  if (CVelmoraDoc* pDoc = GetDocument())
    pDoc->SetActiveIndicators(COLUMN_KIND_POSITION, UnionOfActiveLists(&CPositionsView::OwnActiveColumns));
}

void CPositionsView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  CFittedHeaders::OnActivateView(bActivate, pActivateView, pDeactiveView);
  // Only the activation of this view itself is noted, not a deactivation or another view's
  // activation.
  if (bActivate && pActivateView == this) NoteSectionActivated(this, GetKind());
}
