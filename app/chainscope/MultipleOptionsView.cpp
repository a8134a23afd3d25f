// The Chainscope's options section in mirror mode: its columns on both sides of the strike and its rows
// rebuilt and repainted on the engine's events.

#include "app/chainscope/MultipleOptionsView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

#include "app/chainscope/HeaderWidths.h"
#include "app/chainscope/MirrorRows.h"
#include "app/chainscope/OwnedOptions.h"
#include "app/chainscope/SectionActivation.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/grid/MultipleGridWnd.h"
#include "app/gridview/SingleGridView.h"
#include "columns/base/ColumnKinds.h"
#include "engine/protocol/EngineEvents.h"
#include "engine/symbols/OptionSymbol.h"

namespace {

// The three engine columns that BuildRows reads for each option to pair its rows.
constexpr const char* kExpirationColumn = "Expiration Date";
constexpr const char* kStrikeColumn = "Strike";
constexpr const char* kTypeColumn = "OpType";

// Leaves a grid with only its header rows and the hidden column 0, cells static, and a row height
// eight pixels above the font's, e.g. 24 for a font height of 16.
void InitGridLook(CGridWnd& grid, Qt::Alignment alignment) {
  const QFont font = CSingleGridView::GridFont();
  grid.SetRowCount(CGridWnd::kHeaderRows);
  grid.SetColCount(1);
  grid.HideCol(0);
  grid.StandardStyle().SetFont(font).SetControl(EGridControl::Static).SetAlignment(alignment | Qt::AlignVCenter);
  grid.ColumnHeaderStyle().SetFont(font);
  grid.RowHeaderStyle().SetFont(font).SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid.SetDefaultRowHeight(QFontMetrics(font).height() + 8);
}

}  // namespace

// In this constructor the call resolves to this class's InitGrids.
CMultipleOptionsView::CMultipleOptionsView(QWidget* parent) : CMultipleGridView(COLUMN_KIND_OPTION, parent) {
  InitGrids();
}

void CMultipleOptionsView::InitGrids() {
  CGridWnd& strikes = Strikes();
  InitGridLook(strikes, Qt::AlignHCenter);
  // Column 0 stays hidden, so column 1 is the strike column, its header cells joined and titled
  // and its width kStrikeWidth.
  strikes.SetColCount(2);
  strikes.JoinCells(0, 1, 1, 1);
  strikes.SetValueRowCol(0, 1, QString::fromLatin1(kStrikeHeader));
  strikes.SetColWidth(1, kStrikeWidth);
  CGridStyle strikeColumn;
  strikeColumn.SetBackColor(QApplication::palette().color(QPalette::Button))
      .SetTextColor(QApplication::palette().color(QPalette::WindowText));
  strikes.SetColStyle(1, strikeColumn);
  // Both sides align their values right.
  for (CGridWnd* pSide : {static_cast<CGridWnd*>(&Calls()), static_cast<CGridWnd*>(&Puts())})
    InitGridLook(*pSide, Qt::AlignRight);
  PostRelayout();
  PostRefresh();
}

void CMultipleOptionsView::OnInitialUpdate() {
  m_pCaption->setText(QString::fromLatin1(kCaption));
  BuildTradeColumns();
  BuildColumns();
  BuildRows();
  PostRelayout();
}

// A failure of the base list is passed on unfiltered.
bool CMultipleOptionsView::GetSymbolList(int nKind, StringArray& symbols, const char* pszSortColumns) {
  if (!CMultipleGridView::GetSymbolList(nKind, symbols, pszSortColumns)) return false;
  ApplyOwnedOptionsSetting(GetDocument(), nKind, symbols);
  return true;
}

void CMultipleOptionsView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  CMultipleGridView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (bActivate && pActivateView == this) NoteSectionActivated(this, GetKind());
}

void CMultipleOptionsView::OnEngineEvent(int nCode) {
  switch (nCode) {
    case ENGINE_EVENT_OPTION_SYMBOLS:
      BuildRows();
      break;
    case ENGINE_EVENT_OPTION_VALUES:
    case ENGINE_EVENT_POSITION_VALUES:
      // Values changed without the rows or columns changing, so a redraw is enough.
      for (CGridWnd* pGrid : Grids()) pGrid->Redraw();
      break;
    case ENGINE_EVENT_OPTION_COLUMNS:
      BuildColumns();
      break;
    case ENGINE_EVENT_POSITION_SYMBOLS:
      BuildTradeColumns();
      // While only owned options show, a change of the positions changes the rows too.
      if (GetDocument() != nullptr && GetDocument()->GetDisplayOwnedOptionsOnly()) BuildRows();
      break;
    default:
      break;
  }
}

// --- rows ---

void CMultipleOptionsView::BuildRows() {
  // A failed list leaves no rows, so every grid is cleared to its header rows.
  StringArray symbols;
  if (!GetSymbolList(COLUMN_KIND_OPTION, symbols, nullptr)) symbols.clear();
  // Each option's expiration, strike and type, all in one engine round trip.
  std::vector<CVelmoraDoc::FieldKey> keys;
  for (const std::string& symbol : symbols)
    for (const char* column : {kExpirationColumn, kStrikeColumn, kTypeColumn}) keys.push_back({symbol, column});
  std::vector<CValueRecord> records;
  std::vector<bool> found;
  CVelmoraDoc* pDoc = GetDocument();
  const bool bRead = pDoc != nullptr && !keys.empty() &&
                     pDoc->GetFieldValues(COLUMN_KIND_OPTION, keys, records, found, GetOwnerKey(), false);
  std::vector<tagMIRROROPTION> options;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    tagMIRROROPTION option;
    option.symbol = symbols[i];
    // The engine's answers come back three per option in key order, so option i's are k, k + 1 and
    // k + 2.
    const std::size_t k = 3 * i;
    // If any of the three is missing the option stays unknown, and PairMirrorRows gives it a row
    // of its own on the calls side with a blank strike.
    if (bRead && k + 2 < records.size() && found[k] && found[k + 1] && found[k + 2]) {
      option.bKnown = true;
      option.nExpiration = records[k].Values().FindByName(nullptr).IntValue();
      option.dStrike = records[k + 1].Values().FindByName(nullptr).DoubleValue();
      option.bPut = records[k + 2].Values().FindByName(nullptr).IntValue() == OPTION_TYPE_PUT;
    }
    options.push_back(std::move(option));
  }
  // Example: options C100, P100, C105 of one expiration give the rows C100 with P100 and C105
  // alone; m_options becomes C100, P100, C105, empty, making 2 data rows with strikes 100.00 and
  // 105.00.
  const std::vector<tagMIRRORROW> rows = PairMirrorRows(options);
  m_options.clear();
  for (const tagMIRRORROW& row : rows) {
    m_options.push_back(row.call);
    m_options.push_back(row.put);
  }
  SetSymbolRowCount(static_cast<int>(m_options.size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    Strikes().SetValueRowCol(static_cast<int>(i) + CGridWnd::kHeaderRows, 1,
                             rows[i].bHasStrike ? QString::asprintf("%.2f", rows[i].dStrike) : QString());
  for (CGridWnd* pGrid : Grids()) pGrid->Redraw();
}

// --- calculation columns ---

int CMultipleOptionsView::FirstTradeColumn(CGridWnd* pGrid, int nFrom) {
  int nCol = nFrom;
  while (nCol < pGrid->GetColCount() && !IsTradeColumn(pGrid, nCol)) ++nCol;
  return nCol;
}

void CMultipleOptionsView::BuildColumns() {
  CGridWnd& puts = Puts();
  CGridWnd& calls = Calls();
  // The puts keep their trade columns first, from column 1; everything after them is calculation
  // columns and goes.
  int nFirstPutColumn = 1;
  while (nFirstPutColumn < puts.GetColCount() && IsTradeColumn(&puts, nFirstPutColumn)) ++nFirstPutColumn;
  RemoveColumns(&puts, nFirstPutColumn, puts.GetColCount() - 1);
  // The calls keep their calculation columns from column 1 up to the first trade column.
  RemoveColumns(&calls, 1, FirstTradeColumn(&calls, 1) - 1);
  StringArray columns;
  if (GetColumnList(columns)) {
    // Example: list A, B, C gives puts A, B, C reading right and calls C, B, A, so each side
    // starts next to the strike column with A.
    for (const std::string& name : columns) {
      InsertCalculationColumn(&puts, puts.GetColCount(), name);
      // Each name goes next to the strike side of the calls' earlier names: the list reads outward.
      InsertCalculationColumn(&calls, 1, name);
    }
  }
  FitUnsetHeaderWidths(puts, GetDocument(), COLUMN_KIND_OPTION);
  FitUnsetHeaderWidths(calls, GetDocument(), COLUMN_KIND_OPTION);
  puts.Redraw();
  calls.Redraw();
  PostRelayout();
  PostRefresh();
}

int CMultipleOptionsView::InsertCalculationColumn(CGridWnd* pGrid, int nCol, const std::string& name) {
  CValueRecord outputs;
  // When the column's outputs cannot be read, nothing is inserted and 0 is returned, so that
  // column is missing from that side.
  if (!GetCellValues(COLUMN_KIND_OPTION, std::string(), name, outputs, GetOwnerKey())) return 0;
  return CSingleGridView::InsertCalculationColumn(*pGrid, nCol, name, outputs.Values(), GetDocument(),
                                                  COLUMN_KIND_OPTION);
}

// --- trade columns ---

void CMultipleOptionsView::BuildTradeColumns() {
  CGridWnd& puts = Puts();
  CGridWnd& calls = Calls();
  // Counts the trade columns at the puts' left end; the calls' trade columns run from their first
  // one to the right end.
  int nPutTrades = 0;
  while (1 + nPutTrades < puts.GetColCount() && IsTradeColumn(&puts, 1 + nPutTrades)) ++nPutTrades;
  RemoveColumns(&puts, 1, nPutTrades);
  RemoveColumns(&calls, FirstTradeColumn(&calls, 1), calls.GetColCount() - 1);
  // Every position, whatever options are shown.
  StringArray positions;
  CVelmoraDoc* pDoc = GetDocument();
  const bool bShow = pDoc != nullptr && pDoc->GetDisplayPositionColumns() &&
                     CMultipleGridView::GetSymbolList(COLUMN_KIND_POSITION, positions, nullptr);
  if (bShow) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      // Each position takes two columns: the puts get position i at columns 1 + 2i, while on the
      // calls each new pair goes in before the earlier ones, pushing the first position to the
      // right end, next to the strike column.
      CSingleGridView::InsertTradePair(puts, 1 + 2 * static_cast<int>(i), positions[i], pDoc, COLUMN_KIND_OPTION);
      // The first position ends next to the strike column on the calls side too.
      CSingleGridView::InsertTradePair(calls, calls.GetColCount() - 2 * static_cast<int>(i), positions[i], pDoc,
                                       COLUMN_KIND_OPTION);
    }
  }
  puts.Redraw();
  calls.Redraw();
  PostRelayout();
  PostRefresh();
}

