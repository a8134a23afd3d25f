// The base of the grid views: rows of an engine group, their cells read from the engine a paint at a
// time, the column widths kept, and the commands and updates routed to the grids.

#include "app/gridview/CommonGridView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "uikit/docview/Application.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/InsertTabCommands.h"
#include "app/document/UpdateHint.h"
#include "app/columndialogs/InsertColumnDlg.h"
#include "app/document/VelmoraDoc.h"
#include "app/document/CommandIds.h"
#include "uikit/grid/GridWnd.h"
#include "app/gridview/CellFormat.h"
#include "platform/text/Strings.h"
#include "columns/base/ColumnKinds.h"
#include "engine/protocol/EngineEvents.h"

namespace {

constexpr int kDeleteKey = Qt::Key_Delete;

// Joins with a newline, so symbol "AB" with column "C" and symbol "A" with column "BC" give
// different keys, as long as neither name holds a newline.
std::string PaintKey(const std::string& symbol, const std::string& column) { return symbol + '\n' + column; }

// Rows whose number texts are kept before the kept texts start afresh: many screens of rows.
constexpr std::size_t kKeptTextRows = 4096;

// Returns any cell's text as UTF-8. Header rows 0 and 1 name a column and its output, and column 0
// names a row's symbol.
std::string HeaderText(CGridWnd* pGrid, int nRow, int nCol) { return pGrid->GetValueRowCol(nRow, nCol).toStdString(); }

}  // namespace

// Kept number texts per symbol, each vector indexed by grid column number. Keying by symbol rather
// than by row keeps them matching after rows are sorted or scrolled.
struct CCommonGridView::TextSlots {
  std::unordered_map<std::string, std::vector<CCellTextSlot>> bySymbol;
};

// Commands are registered in the constructor, so every grid view answers them from the moment it
// is built.
CCommonGridView::CCommonGridView(int nKind, QWidget* parent)
    : CView(parent), m_nKind(nKind), m_pCaption(new QLabel(this)), m_pTextSlots(std::make_unique<TextSlots>()) {
  m_pCaption->setAlignment(Qt::AlignCenter);
  m_pCaption->setFixedHeight(kCaptionHeight);
  m_pCaption->setStyleSheet(QStringLiteral(
      "QLabel { background: #3b4d66; color: white; font-weight: bold; border-bottom: 1px solid #24324a; }"));
  RegisterCommands();
}

CCommonGridView::~CCommonGridView() = default;

// Null when the view has no document or its document is not a CVelmoraDoc.
CVelmoraDoc* CCommonGridView::GetDocument() const { return dynamic_cast<CVelmoraDoc*>(CView::GetDocument()); }

// --- what other views take ---

bool CCommonGridView::GetSelectedSymbols(StringArray& symbols) {
  // Wholly selected rows win; without any, the current cell's row counts if it lies below the
  // header rows. Symbols are appended, so the result is true also when the array already held
  // symbols before the call.
  CGridWnd* pGrid = GetActiveGrid();
  if (pGrid == nullptr) return false;
  std::vector<int> rows = pGrid->GetWhollySelectedRows();
  int nRow = -1, nCol = -1;
  if (rows.empty() && pGrid->GetCurrentCell(nRow, nCol) && nRow >= CGridWnd::kHeaderRows) rows.push_back(nRow);
  for (const int row : rows) {
    const std::string symbol = RowSymbol(pGrid, row);
    if (!symbol.empty()) symbols.push_back(symbol);
  }
  return !symbols.empty();
}

std::string CCommonGridView::RowSymbol(CGridWnd* pGrid, int nRow) { return HeaderText(pGrid, nRow, 0); }

int CCommonGridView::GetOwnerKey() { return 0; }
int CCommonGridView::GetSymbolColumnWidth() { return 70; }
int CCommonGridView::GetKind() { return m_nKind; }

// --- grid events ---

bool CCommonGridView::OnGridCellDblClk(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers, const QPoint&) {
  if (nRow < CGridWnd::kHeaderRows) return true;
  // Outside position views, a double click on a trade column opens the trade dialog for that
  // column's position (header row 0) and the row's symbol.
  if (m_nKind != COLUMN_KIND_POSITION && nCol >= 1 && IsTradeColumn(pGrid, nCol)) {
    // A row without a symbol (the empty side of a mirror row) has nothing to trade.
    const std::string symbol = RowSymbol(pGrid, nRow);
    CVelmoraDoc* pDoc = GetDocument();
    if (pDoc != nullptr && !symbol.empty()) pDoc->ShowTradeDialog(HeaderText(pGrid, 0, nCol).c_str(), symbol.c_str());
    return true;
  }
  // Other cells send a command through the main window, so the handler is chosen as for a menu
  // item. Column 0 describes a position or formats the symbol; other columns format the indicator
  // columns.
  if (nCol == 0)
    SendCommand(m_nKind == COLUMN_KIND_POSITION ? ID_POSITION_DESCRIPTION : ID_FORMAT_SYMBOL);
  else
    SendCommand(ID_FORMAT_INDICATOR_COLUMNS);
  return true;
}

bool CCommonGridView::OnGridCellClick(CGridWnd*, int, int, Qt::KeyboardModifiers, const QPoint&) { return false; }
bool CCommonGridView::OnGridSetCursor(CGridWnd*, const QPoint&) { return false; }

void CCommonGridView::OnGridVisibleRange(CGridWnd* pGrid, int nTop, int nLeft, int nBottom, int nRight) {
  // The same range of an unchanged grid holds the same keys: the lists are what they were.
  const CGridRange range = CGridRange::Cells(nTop, nLeft, nBottom, nRight);
  if (pGrid == m_pRangeGrid && pGrid->Generation() == m_nRangeGeneration && range == m_lastRange) return;
  m_pRangeGrid = pGrid;
  m_nRangeGeneration = pGrid->Generation();
  m_lastRange = range;
  std::string symbol, column, output;
  StringArray symbols;
  // A row's symbol is read at column 1; rows without keys are left out.
  for (int row = nTop; row <= nBottom; ++row)
    if (GetCellKeys(pGrid, row, 1, symbol, column, output)) symbols.push_back(symbol);
  // The document is told only when the list differs, so a redraw of the same rows sends nothing.
  if (symbols != m_activeSymbols) {
    m_activeSymbols = std::move(symbols);
    SendActiveSymbols();
  }
  StringArray columns;
  // Each column's names are read at the first data row.
  for (int col = nLeft; col <= nRight; ++col) {
    if (!GetCellKeys(pGrid, CGridWnd::kHeaderRows, col, symbol, column, output)) continue;
    if (!columns.empty() && columns.back() == column) continue;  // the outputs of one column lie together
    columns.push_back(column);
  }
  if (columns != m_activeColumns) {
    m_activeColumns = std::move(columns);
    SendActiveColumns();
  }
}

bool CCommonGridView::CanGridMoveCols(CGridWnd* pGrid, int nFirst, int, int nDestination) {
  return !IsTradeColumn(pGrid, nFirst) && !IsTradeColumn(pGrid, nDestination);
}

bool CCommonGridView::OnGridMoveCols(CGridWnd* pGrid, int nFirst, int nLast, int nDestination) {
  // Grid columns become indexes of the document's list: each calculation column counts once, however
  // many output columns its header covers. The destination counts the columns before the drop
  // boundary that stay where they are, so a block dragged right lands where it was dropped.
  if (IsTradeColumn(pGrid, nFirst) || IsTradeColumn(pGrid, nDestination) || nDestination < 1) return false;
  if (nDestination >= nFirst && nDestination <= nLast + 1) return false;
  // Leading trade columns are skipped, so list index 0 is the first calculation column.
  int nStart = 1;
  while (nStart < pGrid->GetColCount() && IsTradeColumn(pGrid, nStart)) ++nStart;
  // A column starts a calculation column when its header-row-0 cover begins at that column.
  const auto isColumnStart = [pGrid](int col) { return pGrid->GetCoveredRange(0, col).left == col; };
  int nIndex = -1, nFirstIndex = -1, nLastIndex = -1, nDestIndex = 0;
  // Example with no trade columns: A covers 1-2, B covers 3, C covers 4-5, and A is dragged to 6.
  // The indexes run 0, 0, 1, 2, 2, so the first and last index are both 0. Columns 3 and 4 start
  // columns left of 6 and outside the block, so the destination is 2, and [A, B, C] becomes [B, C,
  // A].
  for (int col = nStart; col < pGrid->GetColCount(); ++col) {
    if (isColumnStart(col)) ++nIndex;
    if (col == nFirst) nFirstIndex = nIndex;
    if (col == nLast) nLastIndex = nIndex;
    if (col < nDestination && isColumnStart(col) && (col < nFirst || col > nLast)) ++nDestIndex;
  }
  // A block that starts among the skipped columns has no index and is refused.
  if (nFirstIndex < 0 || nLastIndex < nFirstIndex) return false;
  StringArray columns;
  // The grid's order is taken to match the document's list; an index beyond that list refuses the
  // move.
  if (!GetColumnList(columns) || nLastIndex >= static_cast<int>(columns.size())) return false;
  StringArray moved(columns.begin() + nFirstIndex, columns.begin() + nLastIndex + 1);
  columns.erase(columns.begin() + nFirstIndex, columns.begin() + nLastIndex + 1);
  // After the block is erased, the destination is capped at the list's end.
  nDestIndex = std::min(nDestIndex, static_cast<int>(columns.size()));
  columns.insert(columns.begin() + nDestIndex, moved.begin(), moved.end());
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetColumns(m_nKind, columns);
  return false;  // the document's hint rebuilds the grid in the new order
}

bool CCommonGridView::OnGridScrolled(CGridWnd*, Qt::Orientation, int) { return false; }
void CCommonGridView::OnGridSelectionChanged(CGridWnd*, const CGridRange&, bool, bool) {}
QScrollBar* CCommonGridView::GetGridScrollBar(CGridWnd*, Qt::Orientation) { return nullptr; }

// A dragged column inside a whole-column selection sets the width of every selected column. Each
// width is stored under its column and output names.
bool CCommonGridView::OnGridColWidthChanged(CGridWnd* pGrid, int nCol, int nWidth) {
  CVelmoraDoc* pDoc = GetDocument();
  // Column 0, the symbols, is not stored.
  if (pDoc == nullptr || nCol < 1) return false;
  std::vector<int> cols = {nCol};
  if (pGrid->IsColWhollySelected(nCol)) cols = pGrid->GetWhollySelectedCols();
  for (const int col : cols) {
    pDoc->SetColumnWidth(m_nKind, HeaderText(pGrid, 0, col), HeaderText(pGrid, 1, col), nWidth);
    if (col != nCol) pGrid->SetColWidth(col, nWidth);
  }
  return false;  // the grid completes the change of the dragged column
}

bool CCommonGridView::GetColumnList(StringArray& columns) {
  CVelmoraDoc* pDoc = GetDocument();
  return pDoc != nullptr && pDoc->LoadDefaultColumns(m_nKind, columns);
}

bool CCommonGridView::GetSymbolList(int nKind, StringArray& symbols, const char* pszSortColumns) {
  CVelmoraDoc* pDoc = GetDocument();
  return pDoc != nullptr && pDoc->GetSymbolList(nKind, symbols, GetOwnerKey(), pszSortColumns);
}

bool CCommonGridView::GetCellValues(int nKind, const std::string& symbol, const std::string& column,
                                    CValueRecord& record, int nOwnerKey) {
  // During a paint, the paint's batch answers. A cell it read but found without a value gives
  // false without asking the document; a cell the paint never read falls through to the document.
  if (m_bPainting) {
    // During a paint every cell's record was read at once; nothing is read twice.
    if (const PaintValue* pValue = FindPaintValue(symbol, column)) {
      if (!pValue->found) return false;
      record = pValue->record;
      return true;
    }
  }
  CVelmoraDoc* pDoc = GetDocument();
  // An empty symbol is passed as null.
  if (pDoc == nullptr ||
      !pDoc->GetFieldValue(nKind, symbol.empty() ? nullptr : symbol.c_str(), column.c_str(), record, nOwnerKey, false))
    return false;
  // Both paths adjust a record exactly once: records read by a paint are adjusted when the paint
  // reads them.
  AdjustCellRecord(symbol, column, record);
  return true;
}

void CCommonGridView::AdjustCellRecord(const std::string&, const std::string&, CValueRecord&) {}

bool CCommonGridView::GetSelectedPositions(StringArray& positions) {
  // Position views take the selected row symbols except the summary row. Other views take the
  // positions named by the selected trade columns, or by the current cell's column, each name
  // once. Results are appended.
  if (m_nKind == COLUMN_KIND_POSITION) {
    StringArray symbols;
    GetSelectedSymbols(symbols);
    for (const std::string& symbol : symbols)
      if (symbol != kSummaryRow) positions.push_back(symbol);
    return !positions.empty();
  }
  CGridWnd* pGrid = GetActiveGrid();
  if (pGrid == nullptr) return false;
  std::vector<int> cols = pGrid->GetWhollySelectedCols();
  int nRow = -1, nCol = -1;
  if (cols.empty() && pGrid->GetCurrentCell(nRow, nCol)) cols.push_back(nCol);
  for (const int col : cols) {
    if (col < 1 || !IsTradeColumn(pGrid, col)) continue;
    const std::string name = HeaderText(pGrid, 0, col);
    if (std::find(positions.begin(), positions.end(), name) == positions.end()) positions.push_back(name);
  }
  return !positions.empty();
}

// Names come from header row 0 and each is kept once, so a calculation column with several output
// columns gives one name; trade columns are left out.
bool CCommonGridView::GetSelectedColumns(StringArray& columns) {
  CGridWnd* pGrid = GetActiveGrid();
  if (pGrid == nullptr) return false;
  for (const int col : pGrid->GetWhollySelectedCols()) {
    if (IsTradeColumn(pGrid, col)) continue;
    const std::string name = HeaderText(pGrid, 0, col);
    if (std::find(columns.begin(), columns.end(), name) == columns.end()) columns.push_back(name);
  }
  return !columns.empty();
}

void CCommonGridView::SendActiveSymbols() {
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetActiveSymbols(m_nKind, m_activeSymbols);
}

void CCommonGridView::SendActiveColumns() {
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetActiveIndicators(m_nKind, m_activeColumns);
}

bool CCommonGridView::OnGridContextMenu(CGridWnd* pGrid, int, int, Qt::KeyboardModifiers, const QPoint& point) {
  struct Item {
    unsigned id;
    const char* text;
  };
  // Entries with id 0 become separators.
  const Item items[] = {
      {ID_FORMAT_SYMBOL, "Format Symbol..."}, {ID_FORMAT_MODELS, "Format Models..."},
      {ID_FORMAT_INDICATOR_COLUMNS, "Format Indicator Column..."}, {0, nullptr},
      {ID_INSERT_POSITION, "Insert Position"}, {ID_DELETE_POSITION, "Delete Position"},
      {ID_CLOSE_POSITION, "Close Position"}, {ID_RENAME_POSITION, "Rename Position..."}, {0, nullptr},
      {ID_INSERT_TRADE, "Insert Trade..."},
  };
  QMenu menu(this);
  for (const Item& item : items) {
    if (item.id == 0)
      menu.addSeparator();
    else
      AddCommandItem(menu, item.id, item.text);
  }
  AddInsertChartMenu(menu);
  AddCommandItem(menu, ID_INSERT_SPREADFINDER, "Insert Spreadfinder...");
  ExecContextMenu(menu, pGrid->mapToGlobal(point));
  return true;
}

// Each item is decided by the update handlers of this view's route and goes, when chosen, to the
// main window, which routes it through the active view.
void CCommonGridView::AddCommandItem(QMenu& menu, unsigned nId, const char* pszText) {
  QAction* action = menu.addAction(QString::fromUtf8(pszText));
  CCmdUI ui(nId);
  RouteUpdate(ui);
  // A command that no handler on the route answers for stays disabled.
  action->setEnabled(ui.Enabled().value_or(false));
  ApplyCommandState(ui, *action);
  // The chosen item goes through SendCommand rather than straight to its handler, so the route
  // decides as it does for the menu bar.
  connect(action, &QAction::triggered, this, [this, nId] { SendCommand(nId); });
}

void CCommonGridView::AddInsertChartMenu(QMenu& menu) {
  struct Item {
    unsigned id;
    const char* text;
  };
  const Item charts[] = {
      {ID_INSERT_CHART_OPTION_PERFORMANCE, "Option Performance Chart..."},
      {ID_INSERT_CHART_OPTION_CHAIN, "Option Chain Chart..."},
      {ID_INSERT_CHART_UNDERLYING_PRICE, "Underlying Price Chart..."},
      {ID_INSERT_CHART_POSITION_PERFORMANCE, "Position Performance Chart..."},
      {ID_INSERT_CHART_3D_POSITION_PERFORMANCE, "3D Position Performance Chart..."},
      {ID_INSERT_CHART_3D_VOLATILITY, "3D Volatility Chart..."},
  };
  QMenu* chartMenu = menu.addMenu(QStringLiteral("Insert Chart"));
  for (const Item& item : charts) AddCommandItem(*chartMenu, item.id, item.text);
}

// QMenu::exec blocks until the menu closes.
void CCommonGridView::ExecContextMenu(QMenu& menu, const QPoint& globalPoint) { menu.exec(globalPoint); }

bool CCommonGridView::OnGridGetCellStyle(CGridWnd* pGrid, int nRow, int nCol, CGridStyle& style) {
  const QFont& font = pGrid->StandardStyle().Font();
  PaintCell cell;
  // Cells of the current paint come from its batch. Other cells, and any cell outside a paint, are
  // read one by one below, without a kept text slot.
  if (m_bPainting && FindPaintCell(nRow, nCol, cell)) {
    // The paint's own read: the cell's keys and record as the paint found them, without a copy.
    if (cell.value == nullptr || !cell.value->found) return true;
    const PaintColumn& keys = *cell.column;
    FormatGridCell(style, {&keys.column, &keys.output, &cell.value->record, keys.trade, m_nKind, m_nDecimalDigits,
                           &font, &keys.outputKey, cell.slot});
    return true;
  }
  std::string symbol, column, output;
  if (!GetCellKeys(pGrid, nRow, nCol, symbol, column, output)) return true;
  CValueRecord record;
  if (!GetCellValues(m_nKind, symbol, column, record, GetOwnerKey())) return true;
  FormatGridCell(style, {&column, &output, &record, IsTradeColumn(pGrid, nCol), m_nKind, m_nDecimalDigits, &font});
  return true;
}

bool CCommonGridView::FindPaintCell(int nRow, int nCol, PaintCell& cell) {
  // Binary searches in the sorted rows and columns. A cell outside the paint gives false, so the
  // caller reads it on its own.
  const auto row = std::lower_bound(m_paintRows.begin(), m_paintRows.end(), nRow);
  const auto col = std::lower_bound(m_paintCols.begin(), m_paintCols.end(), nCol);
  if (row == m_paintRows.end() || *row != nRow || col == m_paintCols.end() || *col != nCol) return false;
  const std::size_t i = static_cast<std::size_t>(row - m_paintRows.begin());
  const std::size_t j = static_cast<std::size_t>(col - m_paintCols.begin());
  cell = PaintCell{};
  // A cell of the paint that has no keys gives true with an empty cell, so the caller leaves the
  // style alone. This covers header rows, keyless rows or columns, and a paint whose reading
  // stopped early.
  if (i >= m_paintRowValues.size() || j >= m_paintColumns.size()) return true;
  const int nFirst = m_paintRowValues[i];
  const PaintColumn& column = m_paintColumns[j];
  if (nFirst < 0 || column.distinct < 0) return true;
  // Each keyed row holds one value per distinct column name, starting at its first index. With
  // names [Delta, Last], the second keyed row starts at 2, and its Last cell is value 3.
  const std::size_t index = static_cast<std::size_t>(nFirst + column.distinct);
  if (index < m_paintValues.size()) cell.value = &m_paintValues[index];
  cell.column = &column;
  std::vector<CCellTextSlot>* pSlots = i < m_paintSlots.size() ? m_paintSlots[i] : nullptr;
  // Slots are indexed by grid column number, so the output columns of one calculation column keep
  // separate texts.
  if (pSlots != nullptr && static_cast<std::size_t>(nCol) < pSlots->size()) cell.slot = &(*pSlots)[static_cast<std::size_t>(nCol)];
  return true;
}

const CCommonGridView::PaintValue* CCommonGridView::FindPaintValue(const std::string& symbol,
                                                                   const std::string& column) {
  // The index is built once per paint, on the first lookup. try_emplace keeps the first row of a
  // symbol that appears twice.
  if (m_paintIndex.empty()) {
    for (std::size_t i = 0; i < m_paintRowValues.size(); ++i) {
      if (m_paintRowValues[i] < 0) continue;
      for (std::size_t d = 0; d < m_paintNames.size(); ++d)
        m_paintIndex.try_emplace(PaintKey(m_paintSymbols[i], m_paintNames[d]),
                                 m_paintRowValues[i] + static_cast<int>(d));
    }
  }
  const auto found = m_paintIndex.find(PaintKey(symbol, column));
  // A null result sends GetCellValues on to the document.
  if (found == m_paintIndex.end() || static_cast<std::size_t>(found->second) >= m_paintValues.size()) return nullptr;
  return &m_paintValues[static_cast<std::size_t>(found->second)];
}

void CCommonGridView::OnDeferredUpdate() {
  // Runs from the posted event, after the events queued before it.
  if (!m_bFitRows) return;
  for (CGridWnd* pGrid : Grids())
    if (pGrid->GetRowCount() > 0 && pGrid->GetColCount() > 0) pGrid->FitRowHeights();
}

void CCommonGridView::OnDeferredLayout() {
  if (!m_bFitColumns) return;
  for (CGridWnd* pGrid : Grids())
    if (pGrid->GetRowCount() > 0 && pGrid->GetColCount() > 0) pGrid->FitColWidths();
}

void CCommonGridView::OnGridTopRowChanged(CGridWnd*, int, bool) {}

bool CCommonGridView::OnGridKeyDown(int nKey) {
  // Delete hides the selected calculation columns; with none selected, it deletes the selected
  // positions after asking. The key counts as handled either way.
  if (nKey != kDeleteKey) return false;
  StringArray columns;
  if (GetSelectedColumns(columns)) {
    if (CVelmoraDoc* pDoc = GetDocument())
      for (const std::string& column : columns) pDoc->ShowColumn(m_nKind, column, false);
  } else {
    OnDeletePosition();
  }
  return true;
}

void CCommonGridView::OnGridBeginPaintCells(CGridWnd* pGrid, const std::vector<int>& rows, const std::vector<int>& cols,
                                            bool bUpToDate) {
  // Clears any paint left open, so a begin without a matching end does not mix two paints.
  OnGridEndPaintCells(pGrid);
  // Set before the document check: with no document, the paint lists stay empty and every lookup
  // falls through to the document.
  m_bPainting = true;
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  m_paintRows = rows;
  m_paintCols = cols;
  std::sort(m_paintRows.begin(), m_paintRows.end());
  std::sort(m_paintCols.begin(), m_paintCols.end());
  // A cell's keys are its row's symbol and its column's names: each row and each column is asked
  // once, at a data cell of the paint, and each text is converted for the engine once.
  std::string symbol, column, output;
  const auto firstData = [](const std::vector<int>& items, int nFirst) {
    const auto found = std::lower_bound(items.begin(), items.end(), nFirst);
    return found == items.end() ? -1 : *found;
  };
  // The first data row and the first data column of the paint are used to read every column's keys
  // and every row's keys.
  const int nDataRow = firstData(m_paintRows, CGridWnd::kHeaderRows);
  const int nDataCol = firstData(m_paintCols, 1);
  if (nDataRow < 0 || nDataCol < 0) return;
  std::vector<std::u16string> engineNames;
  m_paintColumns.resize(m_paintCols.size());
  for (std::size_t j = 0; j < m_paintCols.size(); ++j) {
    // A column's names are read at the first data row. Output columns of one calculation share a
    // distinct index: columns Delta/x, Delta/y and Last/z give names [Delta, Last] and indexes 0,
    // 0, 1.
    if (m_paintCols[j] < 1 || !GetCellKeys(pGrid, nDataRow, m_paintCols[j], symbol, column, output)) continue;
    const auto known = std::find(m_paintNames.begin(), m_paintNames.end(), column);
    const int nDistinct = static_cast<int>(known - m_paintNames.begin());
    if (known == m_paintNames.end()) {
      m_paintNames.push_back(column);
      engineNames.push_back(plat::Utf8ToUtf16(column));
    }
    m_paintColumns[j] = {column, output, IsTradeColumn(pGrid, m_paintCols[j]), plat::Utf8ToUtf16(output), nDistinct};
  }
  m_paintSymbols.resize(m_paintRows.size());
  m_paintRowValues.assign(m_paintRows.size(), -1);
  // Past 4096 symbols, all kept texts start afresh, so the map's size stays bounded.
  if (m_pTextSlots->bySymbol.size() > kKeptTextRows) m_pTextSlots->bySymbol.clear();
  m_paintSlots.assign(m_paintRows.size(), nullptr);
  // Room up to the last painted column, since slots are indexed by grid column number; the paint's
  // columns are sorted and not empty here.
  const std::size_t nSlots = static_cast<std::size_t>(m_paintCols.back()) + 1;
  // Sized once and never resized, so the c_str pointers held by the keys stay valid until
  // GetFieldValues. engineNames is likewise left untouched after the column loop.
  std::vector<std::u16string> engineSymbols(m_paintRows.size());
  std::vector<tagFIELDVALUEKEY> keys;
  for (std::size_t i = 0; i < m_paintRows.size(); ++i) {
    if (m_paintRows[i] < CGridWnd::kHeaderRows || !GetCellKeys(pGrid, m_paintRows[i], nDataCol, symbol, column, output))
      continue;
    m_paintSymbols[i] = symbol;
    // Each keyed row adds one key per distinct name, so with 3 names the keyed rows start at 0, 3
    // and 6.
    m_paintRowValues[i] = static_cast<int>(keys.size());
    std::vector<CCellTextSlot>& rowSlots = m_pTextSlots->bySymbol[symbol];
    if (rowSlots.size() < nSlots) rowSlots.resize(nSlots);
    m_paintSlots[i] = &rowSlots;
    engineSymbols[i] = plat::Utf8ToUtf16(symbol);
    const char16_t* pszSymbol = symbol.empty() ? nullptr : engineSymbols[i].c_str();
    for (const std::u16string& name : engineNames) keys.push_back({pszSymbol, name.c_str()});
  }
  if (keys.empty()) return;
  std::vector<CValueRecord> records;
  std::vector<bool> found;
  // One batch read answers every cell of the paint.
  if (!pDoc->GetFieldValues(m_nKind, keys, records, found, GetOwnerKey(), bUpToDate)) {
    // No engine: no cell has values.
    m_paintValues.assign(keys.size(), PaintValue{});
    return;
  }
  m_paintValues.resize(keys.size());
  for (std::size_t i = 0; i < m_paintRows.size(); ++i) {
    if (m_paintRowValues[i] < 0) continue;
    for (std::size_t d = 0; d < m_paintNames.size(); ++d) {
      const std::size_t index = static_cast<std::size_t>(m_paintRowValues[i]) + d;
      // Shorter results stop the row, and the rest of its values keep their defaults.
      if (index >= records.size() || index >= found.size()) break;
      PaintValue& value = m_paintValues[index];
      value.found = found[index];
      if (!value.found) continue;
      // Records are moved out of the batch and adjusted once here, not at each lookup.
      value.record = std::move(records[index]);
      AdjustCellRecord(m_paintSymbols[i], m_paintNames[d], value.record);
    }
  }
}

void CCommonGridView::OnGridEndPaintCells(CGridWnd*) {
  m_bPainting = false;
  // The lazy index is cleared too, since its indexes refer to the values cleared with it.
  m_paintIndex.clear();
  m_paintValues.clear();
  m_paintColumns.clear();
  m_paintNames.clear();
  m_paintSymbols.clear();
  m_paintRowValues.clear();
  m_paintSlots.clear();
  m_paintRows.clear();
  m_paintCols.clear();
}

void CCommonGridView::PostDeferredUpdate() {
  // Posted, so the update runs once control returns to the event loop; each post runs it once
  // more.
  QCoreApplication::postEvent(this, new QEvent(kDeferredUpdateEvent));
}

bool CCommonGridView::event(QEvent* event) {
  if (event->type() == kDeferredUpdateEvent) {
    OnDeferredUpdate();
    return true;
  }
  if (event->type() == kDeferredLayoutEvent) {
    OnDeferredLayout();
    return true;
  }
  return CView::event(event);
}

// --- updates and routing ---

void CCommonGridView::OnUpdate(CView*, long lHint, CObject* pHint) {
  // Only the decimal-digits setting concerns the grids. The new count is kept and every grid is
  // redrawn, so cell texts are formatted with it.
  if (lHint == HINT_SETTING_CHANGED) {
    const auto* pVariant = dynamic_cast<const CVariantHint*>(pHint);
    if (pVariant == nullptr || pVariant->Type() != CVariantHint::kDecimalDigits) return;
    m_nDecimalDigits = pVariant->Value().toInt();
    for (CGridWnd* pGrid : Grids()) pGrid->Redraw();
  } else if (lHint == HINT_COLUMNS_CHANGED) {
    const auto* pKind = dynamic_cast<const CUpdateHint*>(pHint);
    if (pKind != nullptr && pKind->Value() == m_nKind) OnColumnsChanged();
  } else if (lHint == HINT_ENGINE_EVENT) {
    if (const auto* pCode = dynamic_cast<const CUpdateHint*>(pHint)) OnEngineEvent(pCode->Value());
  }
}

void CCommonGridView::AppendRoute(std::vector<CCmdTarget*>& route) {
  // The route is the view first, then its document, then each parent view's own route.
  route.push_back(this);
  if (CView::GetDocument() != nullptr) route.push_back(CView::GetDocument());
  for (CView* pParent = GetParentView(); pParent != nullptr; pParent = pParent->GetParentView())
    pParent->AppendRoute(route);
}

bool CCommonGridView::IsTradeColumn(CGridWnd* pGrid, int nCol) const {
  // Column 0 and columns outside the grid are never trade columns. A column is one when the stored
  // style of the top-left cell of its header-row-0 cover carries the trade mark, so all columns
  // under one covered header answer alike.
  if (nCol < 1 || nCol >= pGrid->GetColCount()) return false;
  const CGridRange cover = pGrid->GetCoveredRange(0, nCol);
  const CGridStyle* pStyle = pGrid->GetStoredStyle(cover.top, cover.left);
  return pStyle != nullptr && pStyle->HasUserMark() && pStyle->UserMark() == kTradeMark;
}

void CCommonGridView::SendCommand(unsigned nId) {
  // The main window routes the command to the active view, which may not be this one.
  CApplication* pApp = CApplication::Current();
  if (pApp != nullptr && pApp->GetMainWnd() != nullptr) {
    pApp->GetMainWnd()->RouteCommand(nId);
    return;
  }
  // No main window routes to a view: the command starts at this view.
  RouteCommand(nId);
}

// --- commands ---

StringArray CCommonGridView::SelectedPositions() {
  StringArray positions;
  GetSelectedPositions(positions);
  return positions;
}

void CCommonGridView::RegisterCommands() {
  OnCommand(ID_INSERT_TRADE, [this] { OnInsertTrade(); });
  // Insert Trade is enabled only on a data cell of a trade column that has a symbol, in views
  // other than position views.
  OnUpdateCommand(ID_INSERT_TRADE, [this](CCmdUI& ui) {
    std::string position, symbol;
    ui.Enable(CurrentTradeCell(position, symbol));
  });
  OnCommand(ID_FORMAT_INDICATOR_COLUMNS, [this] { OnFormatColumns(); });
  OnUpdateCommand(ID_FORMAT_INDICATOR_COLUMNS, [](CCmdUI& ui) { ui.Enable(true); });

  OnCommand(ID_FORMAT_SETTINGS, [this] {
    if (CVelmoraDoc* pDoc = GetDocument()) pDoc->ShowSettingsSheet(this);
  });
  for (const InsertTabCommand& command : kInsertTabCommands) {
    // Each tab command carries its own kind in the lambda.
    OnCommand(command.nId, [this, nKind = command.nKind] { InsertTab(GetDocument(), this, nKind); });
    OnUpdateCommand(command.nId, [nKind = command.nKind](CCmdUI& ui) { UpdateInsertTab(ui, nKind); });
  }
  OnCommand(ID_DELETE_POSITION, [this] { OnDeletePosition(); });
  OnUpdateCommand(ID_DELETE_POSITION, [this](CCmdUI& ui) { ui.Enable(!SelectedPositions().empty()); });
  OnCommand(ID_CLOSE_POSITION, [this] { OnClosePosition(); });
  OnUpdateCommand(ID_CLOSE_POSITION, [this](CCmdUI& ui) { ui.Enable(!SelectedPositions().empty()); });
  OnCommand(ID_POSITION_DESCRIPTION, [this] { OnPositionDescription(); });
  OnUpdateCommand(ID_POSITION_DESCRIPTION, [this](CCmdUI& ui) { ui.Enable(SelectedPositions().size() == 1); });
  OnCommand(ID_DISPLAY_OWNED_OPTIONS, [this] {
    if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetDisplayOwnedOptionsOnly(!pDoc->GetDisplayOwnedOptionsOnly());
  });
  OnUpdateCommand(ID_DISPLAY_OWNED_OPTIONS, [this](CCmdUI& ui) {
    CVelmoraDoc* pDoc = GetDocument();
    ui.Enable(pDoc != nullptr);
    ui.SetCheck(pDoc != nullptr && pDoc->GetDisplayOwnedOptionsOnly() ? 1 : 0);
  });
}

bool CCommonGridView::CurrentTradeCell(std::string& position, std::string& symbol) {
  CGridWnd* pGrid = GetActiveGrid();
  int nRow = -1, nCol = -1;
  if (pGrid == nullptr || !pGrid->GetCurrentCell(nRow, nCol) || nRow < CGridWnd::kHeaderRows) return false;
  if (m_nKind == COLUMN_KIND_POSITION || !IsTradeColumn(pGrid, nCol)) return false;
  position = HeaderText(pGrid, 0, nCol);
  symbol = RowSymbol(pGrid, nRow);
  return !symbol.empty();
}

void CCommonGridView::OnInsertTrade() {
  std::string position, symbol;
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc != nullptr && CurrentTradeCell(position, symbol)) pDoc->ShowTradeDialog(position.c_str(), symbol.c_str());
}

void CCommonGridView::OnFormatColumns() {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  CApplication* pApp = CApplication::Current();
  // The dialog is owned by the main window when there is one, and by this view otherwise.
  QWidget* pOwner = pApp != nullptr && pApp->GetMainWnd() != nullptr ? static_cast<QWidget*>(pApp->GetMainWnd()) : this;
  CInsertColumnDlg dialog(m_nKind, pDoc, pOwner);
  if (dialog.DoModal() != prompt::IDOK) return;
  // Every group's grids rebuild their columns from the lists the dialog stored.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const int nCode : {ENGINE_EVENT_ASSET_COLUMNS, ENGINE_EVENT_OPTION_COLUMNS, ENGINE_EVENT_POSITION_COLUMNS}) {
    CUpdateHint hint(nCode);
    pDoc->UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &hint);
  }
  QApplication::restoreOverrideCursor();
}

void CCommonGridView::OnDeletePosition() {
  CVelmoraDoc* pDoc = GetDocument();
  const StringArray positions = SelectedPositions();
  if (pDoc == nullptr || positions.empty()) return;
  // One question covers all the selected positions; each position is then removed by name.
  if (AfxMessageBox(kRemovePositionsQuestion, prompt::MB_ICONQUESTION | prompt::MB_OKCANCEL) != prompt::IDOK) return;
  for (const std::string& position : positions) pDoc->RemovePositionByName(position.c_str());
}

void CCommonGridView::OnClosePosition() {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  // Closing asks nothing.
  for (const std::string& position : SelectedPositions()) pDoc->ClosePositionByName(position.c_str());
}

void CCommonGridView::OnPositionDescription() {
  CVelmoraDoc* pDoc = GetDocument();
  const StringArray positions = SelectedPositions();
  // Reached without a selected position (a double click on the "Summary" row, automation) it does
  // nothing.
  if (pDoc == nullptr || positions.empty()) return;
  // With several positions selected, only the first is described.
  pDoc->ShowPositionDescription(positions.front().c_str(), nullptr);
}
