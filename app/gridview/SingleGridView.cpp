// A grid view with one grid below its caption bar: its rows and columns built from the document's lists.

#include "app/gridview/SingleGridView.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <set>

#include "uikit/docview/Application.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/VelmoraDoc.h"
#include "app/document/CommandIds.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/gridview/CellFormat.h"
#include "columns/base/ColumnKinds.h"
#include "engine/protocol/EngineEvents.h"
#include "platform/text/Strings.h"

namespace {

// What each engine event changes in the view of a kind.
struct EventActions {
  // The engine event code that makes the view rebuild its symbol rows.
  int rows;
  // Two event codes that only repaint the grid; a kind with one such code repeats it in both
  // places.
  int repaint[2];
  int columns;
  // The event code that rebuilds the trade column pairs; 0 makes OnEngineEvent skip trade columns.
  int trades;  // 0: the view has no trade columns
};

// Asset and option views also repaint on position values and rebuild their trade columns when the
// position symbols change; every other kind takes the position events and has no trade action.
EventActions ActionsOf(int nKind) {
  switch (nKind) {
    case COLUMN_KIND_ASSET:
      return {ENGINE_EVENT_ASSET_SYMBOLS, {ENGINE_EVENT_ASSET_VALUES, ENGINE_EVENT_POSITION_VALUES},
              ENGINE_EVENT_ASSET_COLUMNS, ENGINE_EVENT_POSITION_SYMBOLS};
    case COLUMN_KIND_OPTION:
      return {ENGINE_EVENT_OPTION_SYMBOLS, {ENGINE_EVENT_OPTION_VALUES, ENGINE_EVENT_POSITION_VALUES},
              ENGINE_EVENT_OPTION_COLUMNS, ENGINE_EVENT_POSITION_SYMBOLS};
    default:
      return {ENGINE_EVENT_POSITION_SYMBOLS, {ENGINE_EVENT_POSITION_VALUES, ENGINE_EVENT_POSITION_VALUES},
              ENGINE_EVENT_POSITION_COLUMNS, 0};
  }
}

}  // namespace

// The substitution is registered once per process, by the static's initializer, before the first
// font is built from the family name.
QFont CSingleGridView::GridFont() {
  // Where the grid's font is missing, its condensed stand-in keeps the columns' texts within the
  // widths they were made for.
  static const bool bSubstituted = [] {
    QFont::insertSubstitution(QString::fromLatin1(CSingleGridView::kFontFamily),
                              QStringLiteral("DejaVu Sans Condensed"));
    return true;
  }();
  (void)bSubstituted;
  QFont font(QString::fromLatin1(CSingleGridView::kFontFamily));
  font.setPointSize(CSingleGridView::kFontPoints);
  font.setWeight(QFont::Normal);
  return font;
}

namespace {

bool HasTradeColumns(int nKind) { return nKind == COLUMN_KIND_ASSET || nKind == COLUMN_KIND_OPTION; }

}  // namespace

// The grid gets this view as both owner and parent; InitGrid runs before any document list is
// read.
CSingleGridView::CSingleGridView(int nKind, QWidget* parent)
    : CCommonGridView(nKind, parent), m_pGrid(new CSingleGridWnd(this, this)) {
  m_pGrid->SetDlgCtrlID(kGridId);
  InitGrid();
  // The three print commands differ only in how the job reaches the printer: with the dialog,
  // straight to it, or in a preview.
  OnCommand(ID_FILE_PRINT_FRAMEWORK, [this] { PrintGrid(EPrintMode::Dialog); });
  OnCommand(ID_FILE_PRINT_DIRECT, [this] { PrintGrid(EPrintMode::Direct); });
  OnCommand(ID_FILE_PRINT, [this] { PrintGrid(EPrintMode::Preview); });
  AddOleCommands(kInsertTabOleCommands);
  AddOleCommands(kGridViewOleCommands);
}

CSingleGridView::~CSingleGridView() = default;

void CSingleGridView::InitGrid() {
  // The grid starts with its header rows and the symbol column only; joining rows 0 and 1 of
  // column 0 makes the single header cell that later shows the section name.
  m_pGrid->SetRowCount(CGridWnd::kHeaderRows);
  m_pGrid->SetColCount(1);
  m_pGrid->JoinCells(0, 0, 1, 0);
  const QFont font = GridFont();
  // Data cells are static and right-aligned for numbers; the row header style, used by the symbol
  // column, is left-aligned.
  m_pGrid->StandardStyle().SetFont(font).SetControl(EGridControl::Static).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_pGrid->ColumnHeaderStyle().SetFont(font);
  m_pGrid->RowHeaderStyle().SetFont(font).SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_pGrid->SetColWidth(0, GetSymbolColumnWidth());
  m_pGrid->SetDefaultRowHeight(QFontMetrics(font).height() + 8);
}

std::string CSingleGridView::GetSectionName() { return {}; }

void CSingleGridView::OnInitialUpdate() {
  // A view made after the document set its digits shows them too, not only views that saw the change.
  if (CVelmoraDoc* pDoc = GetDocument(); pDoc != nullptr && pDoc->GetDecimalDigits() >= 0)
    m_nDecimalDigits = pDoc->GetDecimalDigits();
  const QString section = QString::fromStdString(GetSectionName());
  m_pCaption->setText(section);
  m_pGrid->SetValueRowCol(0, 0, section);
  // Trade columns are built before the calculation columns, so RebuildColumns finds them at column
  // 1 onward and removes only what lies after them.
  if (HasTradeColumns(m_nKind)) RebuildTradeColumns();
  RebuildColumns();
  RebuildRows();
}

void CSingleGridView::resizeEvent(QResizeEvent* event) {
  CCommonGridView::resizeEvent(event);
  const int nWidth = event->size().width();
  m_pCaption->setGeometry(0, 0, nWidth, kCaptionHeight);
  // The grid fills the space below the caption; its height is clamped at 0 when the view is
  // shorter than the caption.
  m_pGrid->setGeometry(0, kCaptionHeight, nWidth, std::max(0, event->size().height() - kCaptionHeight));
}

CGridWnd* CSingleGridView::GetActiveGrid() { return m_pGrid; }
std::vector<CGridWnd*> CSingleGridView::Grids() { return {m_pGrid}; }

void CSingleGridView::SetSymbolRowCount(int nSymbols) { m_pGrid->SetRowCount(CGridWnd::kHeaderRows + nSymbols); }

bool CSingleGridView::GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                                  std::string& output) {
  // Header rows, the symbol column and cells outside the grid have no keys; the keys are the texts
  // of the row's column 0 and of the column's two header rows.
  if (nRow < CGridWnd::kHeaderRows || nCol < 1 || nRow >= pGrid->GetRowCount() || nCol >= pGrid->GetColCount())
    return false;
  symbol = pGrid->GetValueRowCol(nRow, 0).toStdString();
  column = pGrid->GetValueRowCol(0, nCol).toStdString();
  output = pGrid->GetValueRowCol(1, nCol).toStdString();
  return true;
}

void CSingleGridView::OnEngineEvent(int nCode) {
  // Each code is tested against every action, so one code can cause several: for an asset view a
  // position symbols event only rebuilds the trade columns, while position values repaint.
  const EventActions actions = ActionsOf(m_nKind);
  if (nCode == actions.rows) RebuildRows();
  if (nCode == actions.repaint[0] || nCode == actions.repaint[1]) m_pGrid->Redraw();
  if (nCode == actions.columns) RebuildColumns();
  // The nonzero test keeps a code of 0 from matching the missing trade action.
  if (actions.trades != 0 && nCode == actions.trades) RebuildTradeColumns();
}

// --- rows ---

void CSingleGridView::RebuildRows() {
  StringArray symbols;
  // A failed list is treated as empty, which removes every symbol row.
  if (!GetSymbolList(m_nKind, symbols, nullptr)) symbols.clear();
  SetSymbolRowCount(static_cast<int>(symbols.size()));
  const QFontMetrics metrics(m_pGrid->RowHeaderStyle().Font());
  int nWidest = 0;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const QString name = QString::fromStdString(symbols[i]);
    // Symbol i goes to grid row kHeaderRows + i, in column 0.
    m_pGrid->SetValueRowCol(static_cast<int>(i) + CGridWnd::kHeaderRows, 0, name);
    nWidest = std::max(nWidest, metrics.horizontalAdvance(name));
  }
  // The symbol column is never narrower than its names, so no symbol is cut.
  m_pGrid->SetColWidth(0, std::max(GetSymbolColumnWidth(), nWidest + kSymbolMargins));
  m_pGrid->Redraw();
}

// --- calculation columns ---

int CSingleGridView::FirstCalculationColumn() {
  // Trade columns lie right after the symbol column; the first column without the trade mark, or
  // the column count when all are marked, starts the calculation columns.
  int nCol = 1;
  while (nCol < m_pGrid->GetColCount() && IsTradeColumn(m_pGrid, nCol)) ++nCol;
  return nCol;
}

void CSingleGridView::RebuildColumns() {
  const int nFirst = FirstCalculationColumn();
  // Every column from the first calculation column to the last is removed; the symbol and trade
  // columns stay.
  if (nFirst < m_pGrid->GetColCount()) m_pGrid->RemoveCols(nFirst, m_pGrid->GetColCount() - 1);
  StringArray columns;
  if (GetColumnList(columns))
    for (const std::string& name : columns) AppendCalculationColumn(name);
  m_pGrid->Redraw();
}

void CSingleGridView::AppendCalculationColumn(const std::string& name) {
  CValueRecord outputs;
  // An empty symbol asks the engine for the column's outputs alone; a column whose read fails is
  // left out.
  if (!GetCellValues(m_nKind, std::string(), name, outputs, GetOwnerKey())) return;
  InsertCalculationColumn(*m_pGrid, m_pGrid->GetColCount(), name, outputs.Values(), GetDocument(), m_nKind);
}

// Returns how many grid columns were inserted at nCol: 0 when the column has no outputs.
int CSingleGridView::InsertCalculationColumn(CGridWnd& grid, int nCol, const std::string& name,
                                             const CFieldValueList& values, CVelmoraDoc* pDoc, int nKind) {
  const int nOutputs = values.Size();
  if (nOutputs == 0) return 0;
  const QString columnText = QString::fromStdString(name);
  const auto outputName = [&values](int i) {
    const char16_t* pszName = values.GetAt(i).Name();
    return pszName != nullptr ? plat::Utf16ToUtf8(pszName) : std::string();
  };
  // A lone output named like its column, ignoring case, gets one grid column with both header rows
  // joined; otherwise, say three outputs, the name spans three columns in row 0 and each output
  // name sits in row 1 below it.
  if (nOutputs == 1 && plat::EqualsNoCase(outputName(0), name)) {
    grid.InsertCols(nCol, 1);
    grid.SetValueRowCol(0, nCol, columnText);
    grid.JoinCells(0, nCol, 1, nCol);
    SetWidthFromDocument(grid, nCol, name, name, pDoc, nKind);
    return 1;
  }
  grid.InsertCols(nCol, nOutputs);
  grid.SetValueRowCol(0, nCol, columnText);
  grid.JoinCells(0, nCol, 0, nCol + nOutputs - 1);
  for (int i = 0; i < nOutputs; ++i) {
    const std::string output = outputName(i);
    grid.SetValueRowCol(1, nCol + i, QString::fromStdString(output));
    SetWidthFromDocument(grid, nCol + i, name, output, pDoc, nKind);
  }
  return nOutputs;
}

int CSingleGridView::FontScaledWidth(int nWidth) {
  // Computed once: the measured width of ten digits over ten designed digit widths, never below 1,
  // so widths only grow. With digits measuring 80 and a designed width of 7, the scale is 80/70,
  // and a width of 100 becomes ceil(114.3) = 115.
  static const double dScale = [] {
    const double dDigits = QFontMetricsF(GridFont()).horizontalAdvance(QStringLiteral("0123456789"));
    return std::max(1.0, dDigits / (10 * kDesignedDigitWidth));
  }();
  return static_cast<int>(std::ceil(nWidth * dScale));
}

void CSingleGridView::SetWidthFromDocument(CGridWnd& grid, int nCol, const std::string& column,
                                           const std::string& output, CVelmoraDoc* pDoc, int nKind) {
  int nWidth = 0;
  // The width is left unchanged when there is no document or it answers none.
  if (pDoc == nullptr || !pDoc->GetColumnWidth(nKind, column, output, &nWidth)) return;
  // A width the document holds in its stored widths is used as it is; any other width it answers
  // is scaled to the grid font.
  const bool bStored = pDoc->GetColumnWidths().count(CVelmoraDoc::ColumnWidthKey(nKind, column, output)) != 0;
  grid.SetColWidth(nCol, bStored ? nWidth : FontScaledWidth(nWidth));
}

// --- trade columns ---

void CSingleGridView::RebuildTradeColumns() {
  int nTradeCols = 0;
  while (1 + nTradeCols < m_pGrid->GetColCount() && IsTradeColumn(m_pGrid, 1 + nTradeCols)) ++nTradeCols;
  int nPairs = nTradeCols / 2;
  StringArray positions;
  CVelmoraDoc* pDoc = GetDocument();
  // With position columns turned off, a failed list or no positions, every trade column is
  // removed.
  const bool bShow = pDoc != nullptr && pDoc->GetDisplayPositionColumns() &&
                     GetSymbolList(COLUMN_KIND_POSITION, positions, nullptr) && !positions.empty();
  if (!bShow) {
    if (nTradeCols > 0) m_pGrid->RemoveCols(1, nTradeCols);
    m_pGrid->Redraw();
    return;
  }
  std::set<std::string> shown;
  // The position of each pair is the text of the pair's first header cell in row 0.
  for (int nPair = 0; nPair < nPairs; ++nPair) shown.insert(m_pGrid->GetValueRowCol(0, 1 + 2 * nPair).toStdString());
  const bool bScrolled = m_pGrid->GetLeftCol() > 1;
  int nAddedCol = -1;  // the first pair of a position the grid did not show
  int nCol = 1;
  // Positions are laid out in list order, keeping a pair that already names the position and
  // replacing one that does not; once the old pairs are used up, new ones are inserted. With pairs
  // A, B shown and the list A, C, B, A stays, C replaces B at column 3, and B is inserted at
  // column 5; nAddedCol is 3.
  for (const std::string& position : positions) {
    if (nPairs > 0) {
      if (m_pGrid->GetValueRowCol(0, nCol).toStdString() != position) {
        m_pGrid->RemoveCols(nCol, nCol + 1);
        InsertTradePair(*m_pGrid, nCol, position, pDoc, m_nKind);
      }
      --nPairs;  // this place now holds the position's pair
    } else {
      InsertTradePair(*m_pGrid, nCol, position, pDoc, m_nKind);
    }
    if (nAddedCol < 0 && shown.count(position) == 0) nAddedCol = nCol;
    nCol += 2;
  }
  // Pairs left over after the last position are removed.
  if (nPairs > 0) m_pGrid->RemoveCols(nCol, nCol + 2 * nPairs - 1);
  // A position added while the user looks at columns further right would land out of sight (the
  // grid keeps its first scrolled column by number): its pair is brought into view.
  if (bScrolled && nAddedCol > 0) ScrollPairIntoView(nAddedCol);
  m_pGrid->Redraw();
}

void CSingleGridView::ScrollPairIntoView(int nCol) {
  // A pair starting left of the view becomes the first visible column; a pair whose second column
  // lies past the right edge shifts the view right by the overshoot.
  if (nCol < m_pGrid->GetLeftCol()) {
    m_pGrid->SetLeftCol(nCol);
    return;
  }
  const int nRight = m_pGrid->VisibleRange().right;
  if (nCol + 1 > nRight) m_pGrid->SetLeftCol(m_pGrid->GetLeftCol() + (nCol + 1 - nRight));
}

void CSingleGridView::BuildTradePair(CGridWnd& grid, int nCol, const std::string& position) {
  grid.InsertCols(nCol, 2);
  CGridStyle trade;
  trade.SetBackColor(kTradeBackColour).SetTextColor(kTradeTextColour);
  CGridStyle header = trade;
  // The header cells carry kTradeMark, which is what IsTradeColumn tests and what
  // RebuildTradeColumns and FirstCalculationColumn count on.
  header.SetUserMark(kTradeMark);
  grid.SetStyleRowCol(0, nCol, CGridStyle(header).SetText(QString::fromStdString(position)));
  grid.SetStyleRowCol(0, nCol + 1, header);
  grid.JoinCells(0, nCol, 0, nCol + 1);
  grid.SetStyleRowCol(1, nCol, CGridStyle(header).SetText(QString::fromLatin1(kUnitsOutput)));
  grid.SetStyleRowCol(1, nCol + 1, CGridStyle(header).SetText(QString::fromLatin1(kPriceOutput)));
  // The column styles give the pair's data cells the trade colours as well.
  grid.SetColStyle(nCol, trade);
  grid.SetColStyle(nCol + 1, trade);
}

void CSingleGridView::InsertTradePair(CGridWnd& grid, int nCol, const std::string& position, CVelmoraDoc* pDoc,
                                      int nKind) {
  BuildTradePair(grid, nCol, position);
  // Widths are looked up with the position name as the column and the units or price output as the
  // output.
  SetWidthFromDocument(grid, nCol, position, kUnitsOutput, pDoc, nKind);
  SetWidthFromDocument(grid, nCol + 1, position, kPriceOutput, pDoc, nKind);
}

// --- printing ---

bool CSingleGridView::PrintGrid(EPrintMode mode) {
  const bool bStarted =
      GridPrintJob().Run(mode, this, [this](QPagedPaintDevice& device) { return m_pGrid->Print(device); });
  if (!bStarted) AfxMessageBox(kPrintFailed);
  return bStarted;
}
