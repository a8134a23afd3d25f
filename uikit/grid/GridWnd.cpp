#include "uikit/grid/GridWnd.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

// The look of a trader's grid: quiet headers, light rules, a clear selection.
const QColor kHeaderBack(0xEC, 0xEF, 0xF3);
const QColor kHeaderRule(0xB8, 0xBF, 0xC8);
const QColor kCellRule(0xDD, 0xE1, 0xE6);
const QColor kSelectionBack(0xC9, 0xDD, 0xF5);
const QColor kCurrentFrame(0x2F, 0x5F, 0xA8);
constexpr int kTextMargin = 4;

}  // namespace

CGridWnd::CGridWnd(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  m_standardStyle.SetTextColor(Qt::black).SetBackColor(Qt::white).SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_standardStyle.SetFont(font()).SetControl(EGridControl::Static);
  m_columnHeaderStyle.SetBackColor(kHeaderBack).SetAlignment(Qt::AlignCenter);
  m_rowHeaderStyle.SetBackColor(kHeaderBack);
  m_rowHeights.assign(kHeaderRows, -1);
  m_columns.resize(1);
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(1);
  UpdateScrollBars();
}

CGridWnd::~CGridWnd() = default;

// --- size ---

void CGridWnd::SetRowCount(int nRows) {
  nRows = std::max(nRows, 0);
  if (nRows == GetRowCount()) return;
  ++m_nGeneration;
  m_rowHeights.resize(static_cast<std::size_t>(nRows), -1);
  for (Column& column : m_columns) column.cells.erase(column.cells.lower_bound(nRows), column.cells.end());
  std::erase_if(m_joins, [nRows](const CGridRange& join) { return join.bottom >= nRows; });
  UpdateJoinExtent();
  if (m_nCurRow >= nRows) ClearCurrentCell();
  std::erase_if(m_selection, [nRows](const CGridRange& range) { return range.top >= nRows; });
  m_nTopRow = std::clamp(m_nTopRow, kHeaderRows, LastTopRow());
  UpdateScrollBars();
  viewport()->update();
}

void CGridWnd::SetColCount(int nCols) {
  nCols = std::max(nCols, 0);
  if (nCols > GetColCount())
    InsertCols(GetColCount(), nCols - GetColCount());
  else if (nCols < GetColCount())
    RemoveCols(nCols, GetColCount() - 1);
}

void CGridWnd::InsertCols(int nCol, int nCount) {
  if (nCount <= 0) return;
  nCol = std::clamp(nCol, 0, GetColCount());
  ++m_nGeneration;
  m_columns.insert(m_columns.begin() + nCol, static_cast<std::size_t>(nCount), Column{});
  ShiftJoins(nCol, nCount);
  if (m_nCurCol >= nCol) m_nCurCol += nCount;
  for (CGridRange& range : m_selection) {
    if (range.kind == CGridRange::EKind::Rows) continue;
    if (range.left >= nCol) range.left += nCount;
    if (range.right >= nCol) range.right += nCount;
  }
  UpdateScrollBars();
  viewport()->update();
}

void CGridWnd::RemoveCols(int nFirst, int nLast) {
  nFirst = std::max(nFirst, 0);
  nLast = std::min(nLast, GetColCount() - 1);
  if (nLast < nFirst) return;
  if (IsEditing() && m_nEditCol >= nFirst) CloseEditor();
  const int nCount = nLast - nFirst + 1;
  ++m_nGeneration;
  m_columns.erase(m_columns.begin() + nFirst, m_columns.begin() + nLast + 1);
  // Joins lose the removed columns; one reduced to a single cell is no join.
  std::vector<CGridRange> joins;
  for (CGridRange join : m_joins) {
    if (join.left > nLast) {
      join.left -= nCount;
      join.right -= nCount;
    } else if (join.right >= nFirst) {
      join.left = std::min(join.left, nFirst);
      join.right = join.right > nLast ? join.right - nCount : nFirst - 1;
    }
    if (join.right > join.left || (join.right == join.left && join.bottom > join.top)) joins.push_back(join);
  }
  m_joins = std::move(joins);
  UpdateJoinExtent();
  if (m_nCurCol >= nFirst && m_nCurCol <= nLast) ClearCurrentCell();
  else if (m_nCurCol > nLast) m_nCurCol -= nCount;
  std::erase_if(m_selection, [](const CGridRange& range) { return range.kind != CGridRange::EKind::Rows; });
  m_nLeftCol = std::clamp(m_nLeftCol, 1, std::max(1, LastLeftCol()));
  UpdateScrollBars();
  viewport()->update();
}

void CGridWnd::ShiftJoins(int nCol, int nDelta) {
  for (CGridRange& join : m_joins) {
    if (join.left >= nCol) {
      join.left += nDelta;
      join.right += nDelta;
    } else if (join.right >= nCol) {
      join.right += nDelta;  // the new columns land inside the join
    }
  }
}

// --- widths and heights ---

int CGridWnd::GetColWidth(int nCol) const {
  if (nCol < 0 || nCol >= GetColCount()) return 0;
  const Column& column = m_columns[static_cast<std::size_t>(nCol)];
  if (column.bHidden) return 0;
  return column.nWidth >= 0 ? column.nWidth : m_nDefaultColWidth;
}

void CGridWnd::SetColWidth(int nCol, int nWidth) {
  if (nCol < 0 || nCol >= GetColCount()) return;
  m_columns[static_cast<std::size_t>(nCol)].nWidth = std::max(nWidth, 0);
  UpdateScrollBars();
  viewport()->update();
}

bool CGridWnd::IsColHidden(int nCol) const {
  return nCol >= 0 && nCol < GetColCount() && m_columns[static_cast<std::size_t>(nCol)].bHidden;
}

void CGridWnd::HideCol(int nCol, bool bHide) {
  if (nCol < 0 || nCol >= GetColCount()) return;
  m_columns[static_cast<std::size_t>(nCol)].bHidden = bHide;
  UpdateScrollBars();
  viewport()->update();
}

int CGridWnd::GetRowHeight(int nRow) const {
  if (nRow < 0 || nRow >= GetRowCount()) return 0;
  const int nHeight = m_rowHeights[static_cast<std::size_t>(nRow)];
  return nHeight >= 0 ? nHeight : m_nDefaultRowHeight;
}

void CGridWnd::SetRowHeight(int nRow, int nHeight) {
  if (nRow < 0 || nRow >= GetRowCount()) return;
  m_rowHeights[static_cast<std::size_t>(nRow)] = std::max(nHeight, 1);
  UpdateScrollBars();
  viewport()->update();
}

void CGridWnd::SetDefaultRowHeight(int nHeight) {
  m_nDefaultRowHeight = std::max(nHeight, 1);
  UpdateScrollBars();
  viewport()->update();
}

void CGridWnd::FitRowHeights() {
  for (int row = 0; row < GetRowCount(); ++row) {
    int nHeight = m_nDefaultRowHeight;
    for (int col = 0; col < GetColCount(); ++col) {
      const CGridRange cover = GetCoveredRange(row, col);
      if (cover.top != row || cover.left != col) continue;
      const CGridStyle style = ComposeStyle(row, col);
      const QFontMetrics metrics(style.Font());
      int nSpan = 0;
      for (int c = cover.left; c <= cover.right; ++c) nSpan += GetColWidth(c);
      const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(nSpan - 2 * kTextMargin, 1), 100000),
                                                Qt::TextWordWrap, style.Text());
      const int nRows = cover.bottom - cover.top + 1;
      nHeight = std::max(nHeight, (needed.height() + 6 + nRows - 1) / nRows);
    }
    m_rowHeights[static_cast<std::size_t>(row)] = nHeight;
  }
  UpdateScrollBars();
  viewport()->update();
}

void CGridWnd::FitColWidths() {
  for (int col = 0; col < GetColCount(); ++col) {
    int nWidth = 0;
    for (int row = 0; row < GetRowCount(); ++row) {
      const CGridRange cover = GetCoveredRange(row, col);
      if (cover.left != cover.right) continue;  // a join spreads over several columns
      if (cover.top != row) continue;
      const CGridStyle style = ComposeStyle(row, col);
      const QFontMetrics metrics(style.Font());
      for (const QString& line : style.Text().split(QLatin1Char('\n')))
        nWidth = std::max(nWidth, metrics.horizontalAdvance(line) + 2 * kTextMargin + 2);
    }
    if (nWidth > 0) m_columns[static_cast<std::size_t>(col)].nWidth = nWidth;
  }
  UpdateScrollBars();
  viewport()->update();
}

// --- styles ---

void CGridWnd::SetColStyle(int nCol, const CGridStyle& style) {
  if (nCol < 0 || nCol >= GetColCount()) return;
  m_columns[static_cast<std::size_t>(nCol)].style.Apply(style);
}

void CGridWnd::SetStyleRowCol(int nRow, int nCol, const CGridStyle& style) {
  if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColCount()) return;
  ++m_nGeneration;
  m_columns[static_cast<std::size_t>(nCol)].cells[nRow].Apply(style);
  RedrawRowCol(nRow, nCol);
}

const CGridStyle* CGridWnd::GetStoredStyle(int nRow, int nCol) const {
  if (nCol < 0 || nCol >= GetColCount()) return nullptr;
  const auto& cells = m_columns[static_cast<std::size_t>(nCol)].cells;
  const auto found = cells.find(nRow);
  return found == cells.end() ? nullptr : &found->second;
}

void CGridWnd::SetValueRowCol(int nRow, int nCol, const QString& text) {
  SetStyleRowCol(nRow, nCol, CGridStyle().SetText(text));
}

QString CGridWnd::GetValueRowCol(int nRow, int nCol) const {
  const CGridRange cover = GetCoveredRange(nRow, nCol);
  const CGridStyle* pStyle = GetStoredStyle(cover.top, cover.left);
  return pStyle != nullptr && pStyle->HasText() ? pStyle->Text() : QString();
}

CGridStyle CGridWnd::StoredStyle(int nRow, int nCol) const {
  CGridStyle style = m_standardStyle;
  if (nRow < kHeaderRows) {
    style.Apply(m_columnHeaderStyle);
  } else if (nCol == 0) {
    style.Apply(m_rowHeaderStyle);
  } else if (nCol < GetColCount()) {
    style.Apply(m_columns[static_cast<std::size_t>(nCol)].style);
  }
  if (const CGridStyle* pCell = GetStoredStyle(nRow, nCol)) style.Apply(*pCell);
  return style;
}

CGridStyle CGridWnd::ComposeStyle(int nRow, int nCol) {
  CGridStyle style = StoredStyle(nRow, nCol);
  GetStyleRowCol(nRow, nCol, style);
  return style;
}

// --- joins ---

void CGridWnd::JoinCells(int nTop, int nLeft, int nBottom, int nRight) {
  const CGridRange join = CGridRange::Cells(nTop, nLeft, nBottom, nRight);
  std::erase_if(m_joins, [&join](const CGridRange& other) {
    return other.top <= join.bottom && other.bottom >= join.top && other.left <= join.right && other.right >= join.left;
  });
  ++m_nGeneration;
  if (nBottom > nTop || nRight > nLeft) m_joins.push_back(join);
  UpdateJoinExtent();
  viewport()->update();
}

void CGridWnd::UpdateJoinExtent() {
  m_nJoinBottom = -1;
  for (const CGridRange& join : m_joins) m_nJoinBottom = std::max(m_nJoinBottom, join.bottom);
}

CGridRange CGridWnd::GetCoveredRange(int nRow, int nCol) const {
  if (nRow > m_nJoinBottom) return CGridRange::Cells(nRow, nCol, nRow, nCol);
  for (const CGridRange& join : m_joins)
    if (join.Contains(nRow, nCol)) return join;
  return CGridRange::Cells(nRow, nCol, nRow, nCol);
}

// --- selection ---

bool CGridWnd::GetCurrentCell(int& nRow, int& nCol) const {
  if (m_nCurRow < 0 || m_nCurCol < 0) return false;
  nRow = m_nCurRow;
  nCol = m_nCurCol;
  return true;
}

void CGridWnd::SetCurrentCell(int nRow, int nCol) { MoveCurrentCell(nRow, nCol, false); }

void CGridWnd::ClearCurrentCell() {
  if (IsEditing()) CloseEditor();
  m_nCurRow = m_nCurCol = -1;
  viewport()->update();
}

void CGridWnd::MoveCurrentCell(int nRow, int nCol, bool bKey) {
  if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColCount()) return;
  if (nRow == m_nCurRow && nCol == m_nCurCol) return;
  if (IsEditing() && !EndEditing()) return;
  m_nCurRow = nRow;
  m_nCurCol = nCol;
  OnInitCurrentCell(nRow, nCol);
  OnMovedCurrentCell(nRow, nCol);
  if (bKey) {
    if (nRow >= kHeaderRows && nRow < m_nTopRow) SetTopRow(nRow);
    const CGridRange visible = VisibleRange();
    if (nRow > visible.bottom && nRow >= kHeaderRows) SetTopRow(m_nTopRow + (nRow - visible.bottom));
    if (nCol >= 1 && nCol < m_nLeftCol) SetLeftCol(nCol);
    if (nCol > visible.right && nCol >= 1) SetLeftCol(m_nLeftCol + (nCol - visible.right));
  }
  viewport()->update();
}

void CGridWnd::ClearSelection() {
  if (m_selection.empty()) return;
  m_selection.clear();
  viewport()->update();
}

void CGridWnd::SelectRange(const CGridRange& range, bool bAdd) {
  if (!bAdd) m_selection.clear();
  m_selection.push_back(range);
  OnSelectionChanged(range, false, false);
  viewport()->update();
}

bool CGridWnd::IsRowWhollySelected(int nRow) const {
  return std::any_of(m_selection.begin(), m_selection.end(), [nRow](const CGridRange& range) {
    return range.kind == CGridRange::EKind::Rows && range.ContainsRow(nRow);
  });
}

bool CGridWnd::IsColWhollySelected(int nCol) const {
  return std::any_of(m_selection.begin(), m_selection.end(), [nCol](const CGridRange& range) {
    return range.kind == CGridRange::EKind::Columns && range.ContainsColumn(nCol);
  });
}

std::vector<int> CGridWnd::GetWhollySelectedRows() const {
  std::vector<int> rows;
  for (int row = kHeaderRows; row < GetRowCount(); ++row)
    if (IsRowWhollySelected(row)) rows.push_back(row);
  return rows;
}

std::vector<int> CGridWnd::GetWhollySelectedCols() const {
  std::vector<int> cols;
  for (int col = 1; col < GetColCount(); ++col)
    if (IsColWhollySelected(col)) cols.push_back(col);
  return cols;
}

bool CGridWnd::IsCellSelected(int nRow, int nCol) const {
  return std::any_of(m_selection.begin(), m_selection.end(),
                     [nRow, nCol](const CGridRange& range) { return range.Contains(nRow, nCol); });
}

// --- geometry ---

int CGridWnd::HeaderHeight() const {
  int nHeight = 0;
  for (int row = 0; row < std::min(kHeaderRows, GetRowCount()); ++row) nHeight += GetRowHeight(row);
  return nHeight;
}

int CGridWnd::RowHeaderWidth() const { return GetColWidth(0); }

int CGridWnd::RowTop(int nRow) const {
  if (nRow < kHeaderRows) {
    int y = 0;
    for (int row = 0; row < nRow; ++row) y += GetRowHeight(row);
    return y;
  }
  int y = HeaderHeight();
  if (nRow >= m_nTopRow) {
    for (int row = m_nTopRow; row < nRow; ++row) y += GetRowHeight(row);
  } else {
    for (int row = nRow; row < m_nTopRow; ++row) y -= GetRowHeight(row);
  }
  return y;
}

int CGridWnd::ColLeft(int nCol) const {
  if (nCol == 0) return 0;
  int x = RowHeaderWidth();
  if (nCol >= m_nLeftCol) {
    for (int col = m_nLeftCol; col < nCol; ++col) x += GetColWidth(col);
  } else {
    for (int col = nCol; col < m_nLeftCol; ++col) x -= GetColWidth(col);
  }
  return x;
}

QRect CGridWnd::CellRect(int nRow, int nCol) const {
  if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColCount()) return {};
  const CGridRange cover = GetCoveredRange(nRow, nCol);
  int nWidth = 0;
  for (int col = cover.left; col <= cover.right; ++col) nWidth += GetColWidth(col);
  int nHeight = 0;
  for (int row = cover.top; row <= cover.bottom; ++row) nHeight += GetRowHeight(row);
  return QRect(ColLeft(cover.left), RowTop(cover.top), nWidth, nHeight);
}

namespace {

// Where each scrolling row (or column) from the first one up to the last painted one starts, by
// summing their sizes once from the origin.
template <typename TSize>
std::vector<int> StartsOf(const std::vector<int>& painted, int nFirst, int nOrigin, TSize sizeOf) {
  std::vector<int> starts;
  int at = nOrigin;
  for (const int item : painted) {
    for (int next = nFirst + static_cast<int>(starts.size()); next <= item; ++next) {
      starts.push_back(at);
      at += sizeOf(next);
    }
  }
  return starts;
}

}  // namespace

std::function<QRect(int, int)> CGridWnd::ScreenRectsOf(const std::vector<int>& rows, const std::vector<int>& cols) const {
  // The tops of the painted scrolling rows and the lefts of the painted scrolling columns, summed
  // once: a cell's rectangle is then two look-ups instead of a walk from the top row.
  std::vector<int> tops = StartsOf(rows, m_nTopRow, HeaderHeight(), [this](int row) { return GetRowHeight(row); });
  std::vector<int> lefts = StartsOf(cols, m_nLeftCol, RowHeaderWidth(), [this](int col) { return GetColWidth(col); });
  return [this, tops = std::move(tops), lefts = std::move(lefts)](int nRow, int nCol) {
    if (nRow <= m_nJoinBottom) return CellRect(nRow, nCol);  // a joined cell spans several
    const std::size_t row = static_cast<std::size_t>(nRow - m_nTopRow);
    const std::size_t col = static_cast<std::size_t>(nCol - m_nLeftCol);
    const int y = nRow >= m_nTopRow && row < tops.size() ? tops[row] : RowTop(nRow);
    const int x = nCol >= m_nLeftCol && col < lefts.size() ? lefts[col] : ColLeft(nCol);
    return QRect(x, y, GetColWidth(nCol), GetRowHeight(nRow));
  };
}

std::vector<int> CGridWnd::RowsIn(int nTop, int nBottom) const {
  std::vector<int> rows;
  int y = 0;
  for (int row = 0; row < std::min(kHeaderRows, GetRowCount()); ++row) {
    const int h = GetRowHeight(row);
    if (y <= nBottom && y + h > nTop) rows.push_back(row);
    y += h;
  }
  const int nViewBottom = std::min(nBottom, viewport()->height() - 1);
  for (int row = m_nTopRow; row < GetRowCount() && y <= nViewBottom; ++row) {
    const int h = GetRowHeight(row);
    if (y + h > nTop) rows.push_back(row);
    y += h;
  }
  return rows;
}

std::vector<int> CGridWnd::ColsIn(int nLeft, int nRight) const {
  std::vector<int> cols;
  int x = RowHeaderWidth();
  if (GetColCount() > 0 && x > 0 && nLeft < x) cols.push_back(0);
  const int nViewRight = std::min(nRight, viewport()->width() - 1);
  for (int col = m_nLeftCol; col < GetColCount() && x <= nViewRight; ++col) {
    const int w = GetColWidth(col);
    if (w > 0 && x + w > nLeft) cols.push_back(col);
    x += w;
  }
  return cols;
}

CGridRange CGridWnd::VisibleRange() const {
  const std::vector<int> rows = RowsIn(0, viewport()->height() - 1);
  const std::vector<int> cols = ColsIn(0, viewport()->width() - 1);
  CGridRange range = CGridRange::Cells(m_nTopRow, m_nLeftCol, m_nTopRow - 1, m_nLeftCol - 1);
  for (const int row : rows)
    if (row >= kHeaderRows) range.bottom = row;
  for (const int col : cols)
    if (col >= 1) range.right = col;
  return range;
}

bool CGridWnd::HitTest(const QPoint& point, int& nRow, int& nCol) const {
  const std::vector<int> rows = RowsIn(point.y(), point.y());
  const std::vector<int> cols = ColsIn(point.x(), point.x());
  if (rows.empty() || cols.empty()) return false;
  nRow = rows.back();
  nCol = cols.back();
  return true;
}

void CGridWnd::RedrawRowCol(int nRow, int nCol) {
  const QRect rect = CellRect(nRow, nCol);
  if (!rect.isEmpty()) viewport()->update(rect.intersected(viewport()->rect()));
}

// --- scrolling ---

int CGridWnd::LastTopRow() const {
  const int nArea = viewport()->height() - HeaderHeight();
  int nTop = GetRowCount();
  int nUsed = 0;
  while (nTop > kHeaderRows && nUsed + GetRowHeight(nTop - 1) <= nArea) nUsed += GetRowHeight(--nTop);
  return std::max(kHeaderRows, std::min(nTop, GetRowCount() - 1));
}

int CGridWnd::LastLeftCol() const {
  const int nArea = viewport()->width() - RowHeaderWidth();
  int nLeft = GetColCount();
  int nUsed = 0;
  while (nLeft > 1 && nUsed + GetColWidth(nLeft - 1) <= nArea) nUsed += GetColWidth(--nLeft);
  return std::max(1, std::min(nLeft, GetColCount() - 1));
}

void CGridWnd::UpdateScrollBars() {
  const CGridRange visible = VisibleRange();
  QScrollBar* vertical = verticalScrollBar();
  const QSignalBlocker blockVertical(vertical);
  vertical->setRange(0, LastTopRow() - kHeaderRows);
  vertical->setPageStep(std::max(1, visible.bottom - visible.top));
  vertical->setValue(m_nTopRow - kHeaderRows);
  QScrollBar* horizontal = horizontalScrollBar();
  const QSignalBlocker blockHorizontal(horizontal);
  horizontal->setRange(0, LastLeftCol() - 1);
  horizontal->setPageStep(std::max(1, visible.right - visible.left));
  horizontal->setValue(m_nLeftCol - 1);
  for (int i = 0; i < 2; ++i) {
    QScrollBar* outside = m_pOutsideBars[i];
    if (outside == nullptr) continue;
    QScrollBar* inside = i == 0 ? horizontal : vertical;
    const QSignalBlocker blockOutside(outside);
    outside->setRange(inside->minimum(), inside->maximum());
    outside->setPageStep(inside->pageStep());
    outside->setValue(inside->value());
  }
}

void CGridWnd::SetTopRow(int nRow) {
  verticalScrollBar()->setValue(std::clamp(nRow, kHeaderRows, LastTopRow()) - kHeaderRows);
}

void CGridWnd::SetLeftCol(int nCol) { horizontalScrollBar()->setValue(std::clamp(nCol, 1, LastLeftCol()) - 1); }

void CGridWnd::scrollContentsBy(int, int) {
  const int nTop = kHeaderRows + verticalScrollBar()->value();
  const int nLeft = 1 + horizontalScrollBar()->value();
  const bool bVertical = nTop != m_nTopRow;
  const bool bHorizontal = nLeft != m_nLeftCol;
  m_nTopRow = nTop;
  m_nLeftCol = nLeft;
  if (IsEditing()) CloseEditor();
  UpdateScrollBars();
  viewport()->update();
  if (bVertical) {
    OnScrolled(Qt::Vertical, nTop);
    // The first change of the top row after creation is the grid settling, not the user scrolling.
    if (m_bTopRowEventSeen) OnTopRowChanged(nTop, true);
    m_bTopRowEventSeen = true;
  }
  if (bHorizontal) OnScrolled(Qt::Horizontal, nLeft);
}

void CGridWnd::SetScrollBarShown(Qt::Orientation orientation, bool bShown) {
  const Qt::ScrollBarPolicy policy = bShown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  if (orientation == Qt::Vertical)
    setVerticalScrollBarPolicy(policy);
  else
    setHorizontalScrollBarPolicy(policy);
}

void CGridWnd::SetOutsideScrollBar(Qt::Orientation orientation, QScrollBar* pBar) {
  const int i = orientation == Qt::Horizontal ? 0 : 1;
  if (m_pOutsideBars[i] != nullptr) m_pOutsideBars[i]->disconnect(this);
  m_pOutsideBars[i] = pBar;
  SetScrollBarShown(orientation, pBar == nullptr);
  if (pBar == nullptr) return;
  QScrollBar* inside = i == 0 ? horizontalScrollBar() : verticalScrollBar();
  connect(pBar, &QScrollBar::valueChanged, this, [inside](int value) { inside->setValue(value); });
  UpdateScrollBars();
}

void CGridWnd::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  m_nTopRow = std::clamp(m_nTopRow, kHeaderRows, LastTopRow());
  m_nLeftCol = std::clamp(m_nLeftCol, 1, std::max(1, LastLeftCol()));
  UpdateScrollBars();
}

// --- painting ---

void CGridWnd::paintEvent(QPaintEvent* event) {
  const QRect area = event->rect();
  if (area.isEmpty()) return;
  // What is on screen, whatever part is repainted: the engine calculates only the rows reported.
  const CGridRange visible = VisibleRange();
  OnPaintVisibleRange(visible.top, visible.left, visible.bottom, visible.right);

  QPainter painter(viewport());
  const std::vector<int> rows = RowsIn(area.top(), area.bottom());
  const std::vector<int> cols = ColsIn(area.left(), area.right());
  OnBeginPaintCells(rows, cols, false);
  PaintCells(painter, rows, cols, ScreenRectsOf(rows, cols), true);
  OnEndPaintCells();

  // What no cell covers.
  const int nRight = cols.empty() ? 0 : ColLeft(cols.back()) + GetColWidth(cols.back());
  int nBottom = 0;
  if (!rows.empty()) {
    const int last = rows.back();
    nBottom = RowTop(last) + GetRowHeight(last);
  }
  const QColor back = palette().color(QPalette::Base);
  if (nRight < area.right() + 1) painter.fillRect(QRect(nRight, area.top(), area.right() + 1 - nRight, area.height()), back);
  if (nBottom < area.bottom() + 1)
    painter.fillRect(QRect(area.left(), nBottom, area.width(), area.bottom() + 1 - nBottom), back);

  if (m_drag == EDrag::Move && m_nDropBoundary >= 0) {
    const int x = m_nDropBoundary < GetColCount() ? ColLeft(m_nDropBoundary)
                                                   : ColLeft(GetColCount() - 1) + GetColWidth(GetColCount() - 1);
    painter.fillRect(QRect(x - 1, 0, 3, viewport()->height()), kCurrentFrame);
  }
}

void CGridWnd::PaintCells(QPainter& painter, const std::vector<int>& rows, const std::vector<int>& cols,
                          const std::function<QRect(int, int)>& rectOf, bool bScreen) {
  // The scrolling part first, then the frozen bands over it, each clipped to its own area. Each
  // band composes its cells once, then fills them, rules them with one pen and writes their texts.
  const QRect all = painter.viewport();
  const int nHeaderHeight = HeaderHeight();
  const int nRowHeaderWidth = RowHeaderWidth();
  struct Band {
    bool frozenRow;
    bool frozenCol;
  };
  // The items' storage is kept from paint to paint: a large paint composes thousands of them.
  std::vector<PaintItem> items = std::move(m_paintItems);
  items.reserve(rows.size() * cols.size());
  std::vector<QRect> rules;  // one pixel wide or high: filled, which is far cheaper than drawing lines
  for (const Band band : {Band{false, false}, Band{false, true}, Band{true, false}, Band{true, true}}) {
    const QRect clip(band.frozenCol ? 0 : nRowHeaderWidth, band.frozenRow ? 0 : nHeaderHeight,
                     band.frozenCol ? nRowHeaderWidth : all.width() * 4,
                     band.frozenRow ? nHeaderHeight : all.height() * 4);
    if (clip.isEmpty()) continue;
    items.clear();
    std::vector<const CGridRange*> drawnJoins;
    for (const int row : rows) {
      if ((row < kHeaderRows) != band.frozenRow) continue;
      for (const int col : cols) {
        if ((col == 0) != band.frozenCol) continue;
        const CGridRange cover = GetCoveredRange(row, col);
        if (cover.top != cover.bottom || cover.left != cover.right) {
          const auto join = std::find(m_joins.begin(), m_joins.end(), cover);
          if (join != m_joins.end()) {
            if (std::find(drawnJoins.begin(), drawnJoins.end(), &*join) != drawnJoins.end()) continue;
            drawnJoins.push_back(&*join);
          }
        }
        const QRect rect = rectOf(cover.top, cover.left);
        if (!rect.isEmpty()) items.push_back({rect, cover.top, cover.left, ComposeStyle(cover.top, cover.left)});
      }
    }
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    const bool bHeader = band.frozenRow || band.frozenCol;
    // A band without joins is filled once and ruled with one line per row and column boundary;
    // only cells of another colour are filled again.
    const bool bPlain = !band.frozenRow && m_nJoinBottom < kHeaderRows && !items.empty();
    const QColor plainBack =
        m_standardStyle.HasBackColor() ? m_standardStyle.BackColor() : QColor(Qt::white);
    rules.clear();
    const QColor rule = bHeader ? kHeaderRule : kCellRule;
    if (bPlain) {
      QRect area;
      std::vector<int> rights, bottoms;
      for (const PaintItem& item : items) {
        area |= item.rect;
        rights.push_back(item.rect.right());
        bottoms.push_back(item.rect.bottom());
      }
      std::sort(rights.begin(), rights.end());
      rights.erase(std::unique(rights.begin(), rights.end()), rights.end());
      std::sort(bottoms.begin(), bottoms.end());
      bottoms.erase(std::unique(bottoms.begin(), bottoms.end()), bottoms.end());
      FillRuled(painter, m_ruledLines[band.frozenCol ? 1 : 0], area, rights, bottoms, plainBack, rule);
      // Every cell's right and bottom edges are rules already.
      for (const PaintItem& item : items) {
        const QColor back = CellBackground(item.style, item.row, item.col, bScreen);
        if (back != plainBack) painter.fillRect(item.rect.adjusted(0, 0, -1, -1), back);
      }
    } else {
      for (const PaintItem& item : items) {
        painter.fillRect(item.rect, CellBackground(item.style, item.row, item.col, bScreen));
        rules.emplace_back(item.rect.right(), item.rect.top(), 1, item.rect.height());
        rules.emplace_back(item.rect.left(), item.rect.bottom(), item.rect.width(), 1);
      }
    }
    for (const QRect& line : rules) painter.fillRect(line, rule);
    m_glyphs.BeginPaint(painter);  // the band's area was just filled
    for (const PaintItem& item : items) PaintCellText(painter, item.rect, item.row, item.col, item.style, bScreen);
    painter.restore();
  }
  items.clear();
  m_paintItems = std::move(items);
}

void CGridWnd::FillRuled(QPainter& painter, RuledLines& kept, const QRect& area, const std::vector<int>& rights,
                         const std::vector<int>& bottoms, const QColor& back, const QColor& rule) {
  const std::optional<QImage::Format> format = m_bKeepPixels ? ExactCopyFormat(painter) : std::nullopt;
  if (!format) {
    painter.fillRect(area, back);
    for (const int x : rights) painter.fillRect(QRect(x, area.top(), 1, area.height()), rule);
    for (const int y : bottoms) painter.fillRect(QRect(area.left(), y, area.width(), 1), rule);
    return;
  }
  // A rule one pixel wide is filled line by line, a call for each line it crosses; the lines between
  // two row rules are all alike, so they are copied in blocks from lines ruled once.
  const int nLines = std::min(area.height(), kRuledLines);
  std::vector<int> ruledAt;
  for (const int x : rights) ruledAt.push_back(x - area.left());
  const bool bSame = kept.lines.size() == QSize(area.width(), nLines) && kept.lines.format() == *format &&
                     kept.back == back && kept.rule == rule && kept.at == ruledAt;
  if (!bSame) {
    kept.lines = QImage(area.width(), nLines, *format);
    QPainter linePainter(&kept.lines);
    linePainter.fillRect(kept.lines.rect(), back);
    for (const int x : ruledAt) linePainter.fillRect(QRect(x, 0, 1, nLines), rule);
    kept.back = back;
    kept.rule = rule;
    kept.at = std::move(ruledAt);
  }
  int y = area.top();
  auto nextRule = std::lower_bound(bottoms.begin(), bottoms.end(), y);
  while (y <= area.bottom()) {
    const int nEnd = nextRule != bottoms.end() ? std::min(*nextRule, area.bottom() + 1) : area.bottom() + 1;
    for (int from = y; from < nEnd; from += nLines) {
      const int nCount = std::min(nLines, nEnd - from);
      painter.drawImage(QRect(area.left(), from, area.width(), nCount), kept.lines, QRect(0, 0, area.width(), nCount));
    }
    if (nextRule == bottoms.end() || *nextRule > area.bottom()) break;
    painter.fillRect(QRect(area.left(), *nextRule, area.width(), 1), rule);
    y = *nextRule + 1;
    ++nextRule;
  }
}

QColor CGridWnd::CellBackground(const CGridStyle& style, int nRow, int nCol, bool bScreen) const {
  const QColor back = style.HasBackColor() ? style.BackColor() : QColor(Qt::white);
  if (!bScreen || nRow < kHeaderRows || nCol == 0 || !IsCellSelected(nRow, nCol)) return back;
  // The selection tints the cell's own colour, so coloured columns stay recognisable.
  return QColor((back.red() + kSelectionBack.red() * 2) / 3, (back.green() + kSelectionBack.green() * 2) / 3,
                (back.blue() + kSelectionBack.blue() * 2) / 3);
}

void CGridWnd::PaintCellText(QPainter& painter, const QRect& rect, int nRow, int nCol, const CGridStyle& style,
                             bool bScreen) {
  const bool bFramed = bScreen && nRow == m_nCurRow && nCol == m_nCurCol && !IsEditing();
  if (bFramed) {
    painter.setPen(QPen(kCurrentFrame, 2));
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
  }
  if (DrawCellContent(painter, rect, nRow, nCol, style)) return;
  if (!style.HasText() || style.Text().isEmpty()) return;
  const QRect textRect = rect.adjusted(kTextMargin, 1, -kTextMargin - 1, -1);
  const QColor text = style.HasTextColor() ? style.TextColor() : QColor(Qt::black);
  const Qt::Alignment alignment = style.Alignment();
  // Header texts wrap within their cells; data cells are one line, drawn from cached glyphs.
  const bool bHeader = nRow < kHeaderRows;
  if (bScreen && (bHeader || !style.Text().contains(QLatin1Char('\n')))) {
    m_glyphs.DrawOver(painter, style.Font(), text, CellBackground(style, nRow, nCol, bScreen),
                      rect.adjusted(0, 0, -1, -1), textRect, alignment, style.Text(), bFramed, bHeader);
    return;
  }
  const int wrap = bHeader ? Qt::TextWordWrap : 0;
  m_glyphs.DrawLaidOut(painter, style.Font(), text, rect, textRect, static_cast<int>(alignment) | wrap, style.Text());
}

// --- hooks: defaults ---

bool CGridWnd::DrawCellContent(QPainter&, const QRect&, int, int, const CGridStyle&) { return false; }
bool CGridWnd::GetStyleRowCol(int, int, CGridStyle&) { return false; }
void CGridWnd::OnPaintVisibleRange(int, int, int, int) {}
void CGridWnd::OnBeginPaintCells(const std::vector<int>&, const std::vector<int>&, bool) {}
void CGridWnd::OnEndPaintCells() {}
bool CGridWnd::OnLButtonClickedRowCol(int, int, Qt::KeyboardModifiers, const QPoint&) { return false; }
bool CGridWnd::OnRButtonClickedRowCol(int, int, Qt::KeyboardModifiers, const QPoint&) { return false; }
bool CGridWnd::OnLButtonDblClkRowCol(int nRow, int nCol, Qt::KeyboardModifiers, const QPoint&) {
  if (nRow == m_nCurRow && nCol == m_nCurCol) StartEditing();
  return false;
}
bool CGridWnd::OnGridSetCursor(const QPoint&) { return false; }
bool CGridWnd::OnTrackColWidthEnd(int, int) { return false; }
void CGridWnd::OnColWidthChangeDone() {}
bool CGridWnd::OnStartMoveCols(int, int, int) { return true; }
bool CGridWnd::OnMoveCols(int, int, int) { return true; }
bool CGridWnd::OnKeyNotUsed(int, Qt::KeyboardModifiers) { return false; }
void CGridWnd::OnSelectionChanged(const CGridRange&, bool, bool) {}
void CGridWnd::OnScrolled(Qt::Orientation, int) {}
void CGridWnd::OnTopRowChanged(int, bool) {}
void CGridWnd::OnModifyCell(int, int) {}
bool CGridWnd::OnEndEditing(int, int) { return true; }
bool CGridWnd::OnStartEditing(int, int) { return true; }
bool CGridWnd::OnDeleteCell(int, int) { return true; }
void CGridWnd::OnCanceledEditing(int, int) {}
bool CGridWnd::OnValidateCell(int, int) { return true; }
bool CGridWnd::OnCancelEditing(int, int) { return true; }
void CGridWnd::OnInitCurrentCell(int, int) {}
void CGridWnd::OnMovedCurrentCell(int, int) {}
