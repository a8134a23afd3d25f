// The mirror of an option chain: the call, strike and put grids side by side, laid out, scrolled and
// selected together.

#include "app/chainscope/MultipleGridView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "app/chainscope/MirrorGridPane.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/VelmoraDoc.h"
#include "app/document/CommandIds.h"
#include "uikit/grid/MultipleGridWnd.h"

namespace {

// Reads a header cell as a std::string; row 0 holds a calculation column's name and row 1 its
// output, which is how GetCellKeys and CopyWidthsAcross match columns.
std::string HeaderText(const CGridWnd* pGrid, int nRow, int nCol) {
  return pGrid->GetValueRowCol(nRow, nCol).toStdString();
}

// Appends each name of names not yet in into, keeping the order names were first seen, so a name
// repeated within names is also added once; the search is linear, so the cost grows with the
// square of the list length.
void AddUnique(StringArray& into, const StringArray& names) {
  for (const std::string& name : names)
    if (std::find(into.begin(), into.end(), name) == into.end()) into.push_back(name);
}

}  // namespace

// The left pane holds the calls and aligns them right so their strike end meets the strike column;
// the right pane holds the puts against its left edge. The strike grid gets no pane and sits
// directly in the view.
CMultipleGridView::CMultipleGridView(int nKind, QWidget* parent)
    : CCommonGridView(nKind, parent),
      m_pLeftPane(new CMirrorGridPane(true, this)),
      m_pRightPane(new CMirrorGridPane(false, this)),
      m_pCalls(new CMultipleGridWnd(this, nullptr)),
      m_pStrikes(new CMultipleGridWnd(this, this)),
      m_pPuts(new CMultipleGridWnd(this, nullptr)),
      m_pVBar(new QScrollBar(Qt::Vertical, this)) {
  m_pCalls->SetDlgCtrlID(kCallsId);
  m_pStrikes->SetDlgCtrlID(kStrikesId);
  m_pPuts->SetDlgCtrlID(kPutsId);
  // SetGrid reparents each side grid into its pane, so from here on the panes, not the view, hold
  // the side grids.
  m_pRightPane->SetGrid(m_pPuts);
  m_pLeftPane->SetGrid(m_pCalls);
  // The panes do all horizontal scrolling, so no grid shows its own horizontal bar.
  for (CMultipleGridWnd* pGrid : {m_pCalls, m_pStrikes, m_pPuts}) {
    pGrid->setFrameShape(QFrame::NoFrame);
    pGrid->AttachScrollBars();
    pGrid->SetScrollBarShown(Qt::Horizontal, false);
  }
  // Only the puts grid has a vertical bar: the shared one at the view's right edge.
  m_pCalls->SetScrollBarShown(Qt::Vertical, false);
  m_pStrikes->SetScrollBarShown(Qt::Vertical, false);
  // Each pane's horizontal bar drives the mirror; the setValue made on the other pane fires its
  // valueChanged too, and m_nScrollPass stops that echo.
  connect(m_pRightPane->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int nValue) { OnGridHScroll(m_pRightPane, nValue); });
  connect(m_pLeftPane->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int nValue) { OnGridHScroll(m_pLeftPane, nValue); });
  AddOleCommands(kInsertTabOleCommands);
  AddOleCommands(kGridViewOleCommands);
  AddOleCommands({OLECMDID_VM_INSERT_TRADE});
}

CMultipleGridView::~CMultipleGridView() = default;

// False for the strike grid and for null, so callers can pass m_pLastSelecting before anything was
// selected.
bool CMultipleGridView::IsSideGrid(const CGridWnd* pGrid) const { return pGrid == m_pCalls || pGrid == m_pPuts; }

// While UnionOverSides runs, m_pQueryGrid makes the base class query that side; otherwise the side
// last selected, and the puts when the last selection was in the strike grid or none was made.
CGridWnd* CMultipleGridView::GetActiveGrid() {
  if (m_pQueryGrid != nullptr) return m_pQueryGrid;
  return IsSideGrid(m_pLastSelecting) ? m_pLastSelecting : m_pPuts;
}

std::vector<CGridWnd*> CMultipleGridView::Grids() { return {m_pCalls, m_pStrikes, m_pPuts}; }

// --- rows and keys ---

void CMultipleGridView::SetSymbolRowCount(int nSymbols) {
  // Two option-list entries make one row in each grid; an odd count drops its last entry, e.g. 7
  // entries give 3 data rows below the header rows.
  for (CGridWnd* pGrid : Grids()) pGrid->SetRowCount(CGridWnd::kHeaderRows + nSymbols / 2);
}

std::string CMultipleGridView::RowSymbol(CGridWnd* pGrid, int nRow) {
  if (!IsSideGrid(pGrid) || nRow < CGridWnd::kHeaderRows) return {};
  // The offsets match two header rows: grid row 2 maps to entry 0 on the calls and 1 on the puts,
  // row 3 to entries 2 and 3, following the call-then-put pairing of m_options.
  const int nEntry = pGrid == m_pPuts ? 2 * nRow - 3 : 2 * nRow - 4;
  // A row beyond the list, as after a row count set before the list shrank, has no symbol.
  return nEntry < static_cast<int>(m_options.size()) ? m_options[nEntry] : std::string();
}

bool CMultipleGridView::GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                                    std::string& output) {
  // The strike column shows the text written into it, never an engine value; a row without a call
  // or a put has nothing to ask on that side.
  if (!IsSideGrid(pGrid) || nRow < CGridWnd::kHeaderRows || nCol < 1 || nRow >= pGrid->GetRowCount() ||
      nCol >= pGrid->GetColCount())
    return false;
  // An empty side of a paired row (a call with no put, say) yields no keys, so no engine value is
  // asked for it.
  const std::string entry = RowSymbol(pGrid, nRow);
  if (entry.empty()) return false;
  symbol = entry;
  // Row 0 names the calculation column and row 1 its output; together with the row's option they
  // form the key of the cell.
  column = HeaderText(pGrid, 0, nCol);
  output = HeaderText(pGrid, 1, nCol);
  return true;
}

// --- clicks, cursor, selection ---

bool CMultipleGridView::OnGridCellClick(CGridWnd* pGrid, int nRow, int, Qt::KeyboardModifiers, const QPoint&) {
  // Only data rows of the strike column act; a click there selects that row in all three grids so
  // the call, strike and put read as one line.
  if (pGrid != m_pStrikes || nRow < CGridWnd::kHeaderRows || nRow >= pGrid->GetRowCount()) return false;
  for (CMultipleGridWnd* pSide : {m_pCalls, m_pStrikes, m_pPuts}) pSide->SelectGridRow(nRow);
  return true;
}

bool CMultipleGridView::OnGridCellDblClk(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys,
                                         const QPoint& point) {
  // Double-clicks on header rows of the strike column still return true but send nothing.
  if (pGrid != m_pStrikes) return CCommonGridView::OnGridCellDblClk(pGrid, nRow, nCol, keys, point);
  // The strike column stands for the symbol column of the options grid.
  if (nRow >= CGridWnd::kHeaderRows) SendCommand(ID_FORMAT_SYMBOL);
  return true;
}

// The hand cursor marks strike data cells as clickable; a point that hits no cell, or hits a
// header row, returns false.
bool CMultipleGridView::OnGridSetCursor(CGridWnd* pGrid, const QPoint& point) {
  int nRow = -1, nCol = -1;
  if (pGrid != m_pStrikes || !pGrid->HitTest(point, nRow, nCol) || nRow < CGridWnd::kHeaderRows) return false;
  pGrid->viewport()->setCursor(Qt::PointingHandCursor);
  return true;
}

// Records the strike grid too; GetActiveGrid skips it, falling back to the puts.
void CMultipleGridView::OnGridSelectionChanged(CGridWnd* pGrid, const CGridRange&, bool, bool) {
  m_pLastSelecting = pGrid;
}

// Runs the base query once per side by pointing m_pQueryGrid at that grid, puts first, so the
// puts' names come first in the result; the query's own result is ignored and only whether any
// name was gathered is returned.
template <class Query>
bool CMultipleGridView::UnionOverSides(StringArray& names, Query query) {
  for (CGridWnd* pGrid : {static_cast<CGridWnd*>(m_pPuts), static_cast<CGridWnd*>(m_pCalls)}) {
    m_pQueryGrid = pGrid;
    StringArray part;
    query(part);
    AddUnique(names, part);
  }
  // Reset so later calls to GetActiveGrid follow the selection again.
  m_pQueryGrid = nullptr;
  return !names.empty();
}

bool CMultipleGridView::GetSelectedSymbols(StringArray& symbols) {
  return UnionOverSides(symbols, [this](StringArray& part) { CCommonGridView::GetSelectedSymbols(part); });
}

bool CMultipleGridView::GetSelectedPositions(StringArray& positions) {
  return UnionOverSides(positions, [this](StringArray& part) { CCommonGridView::GetSelectedPositions(part); });
}

bool CMultipleGridView::GetSelectedColumns(StringArray& columns) {
  return UnionOverSides(columns, [this](StringArray& part) { CCommonGridView::GetSelectedColumns(part); });
}

// --- scrolling in step ---

QScrollBar* CMultipleGridView::GetGridScrollBar(CGridWnd* pGrid, Qt::Orientation orientation) {
  // Only the puts grid is given the shared vertical bar; the calls and strike grids get none and
  // follow through FollowTopRow.
  return pGrid == m_pPuts && orientation == Qt::Vertical ? m_pVBar : nullptr;
}

void CMultipleGridView::FollowTopRow(CGridWnd* pGrid) {
  if (m_nTopRowPass > 0) return;  // a change being passed on comes back here: nothing more to do
  // SetTopRow on the other grids reports their change back through OnGridTopRowChanged; the
  // counter makes those nested calls return at once instead of recursing.
  ++m_nTopRowPass;
  for (CGridWnd* pOther : Grids())
    if (pOther != pGrid && pOther->GetTopRow() != pGrid->GetTopRow()) pOther->SetTopRow(pGrid->GetTopRow());
  --m_nTopRowPass;
}

void CMultipleGridView::OnGridTopRowChanged(CGridWnd* pGrid, int, bool) { FollowTopRow(pGrid); }

// Any grid's vertical scroll moves the other two to its top row; false is always returned.
bool CMultipleGridView::OnGridScrolled(CGridWnd* pGrid, Qt::Orientation orientation, int) {
  if (orientation == Qt::Vertical) FollowTopRow(pGrid);
  return false;
}

// A pane's horizontal value is mirrored onto the other pane; re-entry from the other bar's
// valueChanged returns at once.
void CMultipleGridView::OnGridHScroll(CMirrorGridPane* pPane, int nValue) {
  if (m_nScrollPass > 0) return;
  ++m_nScrollPass;
  // The two positions always add up to the calls' range: as far as the puts are scrolled from the
  // strike column, the calls are scrolled from it too.
  QScrollBar* pCallsBar = m_pLeftPane->horizontalScrollBar();
  QScrollBar* pOther = (pPane == m_pRightPane ? m_pLeftPane : m_pRightPane)->horizontalScrollBar();
  // The calls bar's range is used in both directions. Example: calls range 0 to 300; puts at 0 put
  // the calls at 300, their strike end in view; puts at 100 put the calls at 200. QScrollBar
  // clamps a value outside the target's range.
  pOther->setValue(pCallsBar->maximum() + pCallsBar->minimum() - nValue);
  --m_nScrollPass;
}

// Recomputes the calls position from the current puts position, for use after widths or pane sizes
// changed the ranges.
void CMultipleGridView::AlignMirror() {
  OnGridHScroll(m_pRightPane, m_pRightPane->horizontalScrollBar()->value());
}

// --- widths and column moves ---

void CMultipleGridView::CopyWidthsAcross(CGridWnd* pGrid, const std::vector<int>& cols, int nWidth) {
  // The columns of the other side with the same name in row 0 and the same output in row 1 take
  // the new width; only the first match is changed, and a column without a match on the other side
  // keeps its width.
  CGridWnd* pOther = pGrid == m_pPuts ? static_cast<CGridWnd*>(m_pCalls) : static_cast<CGridWnd*>(m_pPuts);
  for (const int col : cols) {
    const QString name = pGrid->GetValueRowCol(0, col);
    const QString output = pGrid->GetValueRowCol(1, col);
    // Starts at 1 because column 0 is hidden.
    for (int other = 1; other < pOther->GetColCount(); ++other) {
      if (pOther->GetValueRowCol(0, other) != name || pOther->GetValueRowCol(1, other) != output) continue;
      pOther->SetColWidth(other, nWidth);
      break;
    }
  }
}

bool CMultipleGridView::OnGridColWidthChanged(CGridWnd* pGrid, int nCol, int nWidth) {
  std::vector<int> cols = {nCol};
  // When the resized column is one of several wholly selected ones, all of those are copied
  // across; the list is taken before the base handler runs.
  if (pGrid->IsColWhollySelected(nCol)) cols = pGrid->GetWhollySelectedCols();
  const bool bResult = CCommonGridView::OnGridColWidthChanged(pGrid, nCol, nWidth);
  if (IsSideGrid(pGrid)) CopyWidthsAcross(pGrid, cols, nWidth);
  // Both are posted, so the relayout and mirror alignment run after this handler returns, when the
  // new widths are in place.
  PostRelayout();
  PostRefresh();
  return bResult;
}

// An empty range, such as nLast = nFirst - 1 when there is nothing to remove, does nothing; column
// 0 is never removed.
void CMultipleGridView::RemoveColumns(CGridWnd* pGrid, int nFirst, int nLast) {
  if (nFirst <= nLast && nFirst >= 1 && nLast < pGrid->GetColCount()) pGrid->RemoveCols(nFirst, nLast);
}

// Only the calls grid needs its own move: its columns run opposite to the document's list.
// Dragging a trade column, or dropping onto column 0 or among the trade columns, is refused.
bool CMultipleGridView::OnGridMoveCols(CGridWnd* pGrid, int nFirst, int nLast, int nDestination) {
  if (pGrid != m_pCalls) return CCommonGridView::OnGridMoveCols(pGrid, nFirst, nLast, nDestination);
  // The calls grid shows the document's list reversed, its trade columns at its right end.
  if (IsTradeColumn(pGrid, nFirst) || nDestination < 1 || (nDestination < pGrid->GetColCount() && IsTradeColumn(pGrid, nDestination)))
    return false;
  // A drop inside the moved block or right after it leaves the order as it is.
  if (nDestination >= nFirst && nDestination <= nLast + 1) return false;
  // nEnd ends up at the first trade column, or the column count when there is none: the
  // calculation columns are 1 to nEnd - 1.
  int nEnd = 1;
  while (nEnd < pGrid->GetColCount() && !IsTradeColumn(pGrid, nEnd)) ++nEnd;
  // A calculation column may span several grid columns; only its leftmost grid column starts it,
  // and the loop below counts starts to turn grid columns into list indices.
  const auto isColumnStart = [pGrid](int col) { return pGrid->GetCoveredRange(0, col).left == col; };
  int nIndex = -1, nFirstIndex = -1, nLastIndex = -1, nDestIndex = 0;
  for (int col = 1; col < nEnd; ++col) {
    if (isColumnStart(col)) ++nIndex;
    if (col == nFirst) nFirstIndex = nIndex;
    if (col == nLast) nLastIndex = nIndex;
    // The destination index counts the columns that start before the drop point, leaving out those
    // being moved.
    if (col < nDestination && isColumnStart(col) && (col < nFirst || col > nLast)) ++nDestIndex;
  }
  StringArray columns;
  // Refused when the moved block starts nowhere or the grid and the document's list are out of
  // step.
  if (nFirstIndex < 0 || nLastIndex < nFirstIndex || !GetColumnList(columns) ||
      nLastIndex >= static_cast<int>(columns.size()))
    return false;
  // Reversed to the calls' order, edited there, then reversed back. Example: list A, B, C shows as
  // C, B, A; dragging A (column 3) to column 1 gives A, C, B on screen and B, C, A in the
  // document.
  std::reverse(columns.begin(), columns.end());
  StringArray moved(columns.begin() + nFirstIndex, columns.begin() + nLastIndex + 1);
  columns.erase(columns.begin() + nFirstIndex, columns.begin() + nLastIndex + 1);
  nDestIndex = std::min(nDestIndex, static_cast<int>(columns.size()));
  columns.insert(columns.begin() + nDestIndex, moved.begin(), moved.end());
  std::reverse(columns.begin(), columns.end());
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetColumns(GetKind(), columns);
  return false;  // the document's hint rebuilds the grids in the new order
}

// --- what is on screen ---

void CMultipleGridView::OnGridVisibleRange(CGridWnd* pGrid, int nTop, int nLeft, int nBottom, int nRight) {
  // Records what this side shows now, then reports the union of both sides so one side's paint
  // keeps the other's options active.
  if (!IsSideGrid(pGrid)) return;  // the strike column shows no engine values
  ShownLists& shown = m_shown[pGrid];
  shown = {};
  for (int row = nTop; row <= nBottom && row < pGrid->GetRowCount(); ++row)
    if (std::string symbol = RowSymbol(pGrid, row); !symbol.empty()) shown.symbols.push_back(std::move(symbol));
  // Column names are collected only when there are data rows, so an empty chain makes no column
  // active.
  if (pGrid->GetRowCount() > CGridWnd::kHeaderRows) {
    for (int col = std::max(nLeft, 1); col <= nRight && col < pGrid->GetColCount(); ++col) {
      std::string column = HeaderText(pGrid, 0, col);
      // Adjacent grid columns with the same name count once, so a calculation column spread over
      // several grid columns adds its name once.
      if (!shown.columns.empty() && shown.columns.back() == column) continue;
      shown.columns.push_back(std::move(column));
    }
  }
  // What both sides show, so that the paint of one side leaves the other's options calculated.
  StringArray symbols, columns;
  // A side not yet painted adds an empty entry to m_shown and contributes nothing.
  for (const CGridWnd* pSide : {static_cast<CGridWnd*>(m_pCalls), static_cast<CGridWnd*>(m_pPuts)}) {
    AddUnique(symbols, m_shown[pSide].symbols);
    AddUnique(columns, m_shown[pSide].columns);
  }
  // Empty names carry nothing to calculate and are dropped.
  std::erase(symbols, std::string());
  std::erase(columns, std::string());
  // Sent only on a change, so repaints of an unchanged screen send nothing.
  if (symbols != m_activeSymbols) {
    m_activeSymbols = std::move(symbols);
    SendActiveSymbols();
  }
  if (columns != m_activeColumns) {
    m_activeColumns = std::move(columns);
    SendActiveColumns();
  }
}

// --- layout ---

int CMultipleGridView::ScrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

void CMultipleGridView::RecalcLayout() {
  const int nWidth = width();
  const int nHeight = height();
  const int nBar = ScrollBarExtent();
  const int nStrike = m_pStrikes->GetColWidth(1);
  // The strike column and the shared bar stop one bar height above the bottom, level with the rows
  // above the panes' own horizontal bars.
  const int nRowsHeight = std::max(0, nHeight - nBar - kCaptionHeight);
  m_pCaption->setGeometry(0, 0, nWidth, kCaptionHeight);
  m_pVBar->setGeometry(nWidth - nBar, kCaptionHeight, nBar, nRowsHeight);
  const int nArea = std::max(0, nWidth - nBar);
  // Example: width 800, bar 16, strike 60: area 784, left pane 0 to 362, strike column 362 to 423,
  // right pane 423 to 784, ending at the shared bar; an odd area gives its extra pixel to the
  // right pane.
  const int nLeftWidth = std::max(0, nArea / 2 - nStrike / 2);
  const int nPaneHeight = std::max(0, nHeight - kCaptionHeight);
  m_pLeftPane->setGeometry(0, kCaptionHeight, nLeftWidth, nPaneHeight);
  m_pStrikes->setGeometry(nLeftWidth, kCaptionHeight, nStrike + 1, nRowsHeight);
  m_pRightPane->setGeometry(nArea / 2 + nStrike / 2 + 1, kCaptionHeight,
                            std::max(0, nArea / 2 + nArea % 2 - nStrike / 2 - 1), nPaneHeight);
  // Fitted after the geometry is set, since each grid takes its pane's new height.
  m_pLeftPane->FitGrid();
  m_pRightPane->FitGrid();
  m_pCalls->Redraw();
  m_pPuts->Redraw();
  update();
}

// A new size changes the panes' widths and so their scroll ranges; the calls are aligned again
// after the layout.
void CMultipleGridView::resizeEvent(QResizeEvent* event) {
  CCommonGridView::resizeEvent(event);
  RecalcLayout();
  AlignMirror();
}

void CMultipleGridView::showEvent(QShowEvent* event) {
  CCommonGridView::showEvent(event);
  // A side grid resized while the view was hidden (columns built behind another tab) tells its pane
  // only when it shows: the mirror was aligned on the pane's old range, so the calls side would keep
  // its strike end out of sight. Aligned again now that the panes know their grids' widths.
  RecalcLayout();
  AlignMirror();
}

// Fills the whole view; the child widgets cover all of it but the strip and the corner.
void CMultipleGridView::paintEvent(QPaintEvent*) {
  // The strip below the strike column and the corner below the shared bar.
  QPainter painter(this);
  painter.fillRect(rect(), QApplication::palette().color(QPalette::Button));
}

// A posted event runs later from the event loop, after the grid change in progress has finished.
void CMultipleGridView::PostRelayout() { QCoreApplication::postEvent(this, new QEvent(kGridsRelayoutEvent)); }

void CMultipleGridView::PostRefresh() { QCoreApplication::postEvent(this, new QEvent(kGridsRefreshEvent)); }

// The two posted events run the relayout and the mirror alignment; all others go to the base view.
bool CMultipleGridView::event(QEvent* event) {
  if (event->type() == kGridsRelayoutEvent) {
    RecalcLayout();
    return true;
  }
  if (event->type() == kGridsRefreshEvent) {
    AlignMirror();
    return true;
  }
  return CCommonGridView::event(event);
}
