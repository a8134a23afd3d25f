// Where the grid's rows and columns sit in the viewport, which of them an area or a point meets, and scrolling.

#include <QEvent>
#include <QMetaObject>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <vector>

#include "uikit/grid/GridWnd.h"

// --- geometry ---

namespace {

// Where an item (a row or a column) starts when the items from nFirst on follow one another from
// nOrigin; the items before nFirst lie before the origin.
template <typename TSize>
int StartFrom(int nItem, int nFirst, int nOrigin, TSize sizeOf) {
  int at = nOrigin;
  for (int item = nFirst; item < nItem; ++item) at += sizeOf(item);
  for (int item = nItem; item < nFirst; ++item) at -= sizeOf(item);
  return at;
}

// The size of the items nFirst to nLast together.
template <typename TSize>
int SpanOf(int nFirst, int nLast, TSize sizeOf) {
  return StartFrom(nLast + 1, nFirst, 0, sizeOf);
}

}  // namespace

int CGridWnd::HeaderHeight() const {
  return SpanOf(0, std::min(kHeaderRows, GetRowCount()) - 1, [this](int row) { return GetRowHeight(row); });
}

int CGridWnd::RowHeaderWidth() const { return GetColWidth(0); }

int CGridWnd::RowStartFrom(int nRow, int nFirstRow) const {
  const auto heightOf = [this](int row) { return GetRowHeight(row); };
  if (nRow < kHeaderRows) return StartFrom(nRow, 0, 0, heightOf);
  return StartFrom(nRow, nFirstRow, HeaderHeight(), heightOf);
}

int CGridWnd::ColStartFrom(int nCol, int nFirstCol) const {
  if (nCol == 0) return 0;
  return StartFrom(nCol, nFirstCol, RowHeaderWidth(), [this](int col) { return GetColWidth(col); });
}

QRect CGridWnd::CoveredRect(int nRow, int nCol, int nFirstRow, int nFirstCol) const {
  const CGridRange cover = GetCoveredRange(nRow, nCol);
  const int nWidth = SpanOf(cover.left, cover.right, [this](int col) { return GetColWidth(col); });
  const int nHeight = SpanOf(cover.top, cover.bottom, [this](int row) { return GetRowHeight(row); });
  return QRect(ColStartFrom(cover.left, nFirstCol), RowStartFrom(cover.top, nFirstRow), nWidth, nHeight);
}

int CGridWnd::RowTop(int nRow) const { return RowStartFrom(nRow, m_nTopRow); }

int CGridWnd::ColLeft(int nCol) const { return ColStartFrom(nCol, m_nLeftCol); }

QRect CGridWnd::CellRect(int nRow, int nCol) const {
  if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColCount()) return {};
  return CoveredRect(nRow, nCol, m_nTopRow, m_nLeftCol);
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
    if (nRow <= m_cells.JoinBottom()) return CellRect(nRow, nCol);  // a joined cell spans several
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
  // The ranges were set with the bars' signals blocked, so the scroll area has not heard of them:
  // it shows or hides its bars only when it lays them out, by the ranges it has then. A bar that is
  // shown without need, or needed and hidden (columns added or taken away, or the grid resized by a
  // section or a bar shown or hidden after the area laid out its bars by the ranges of its old
  // size), has the area lay them out again.
  if (BarShownAgainstNeed(horizontal, horizontalScrollBarPolicy()) ||
      BarShownAgainstNeed(vertical, verticalScrollBarPolicy()))
    LayOutBarsLater();
}

bool CGridWnd::BarShownAgainstNeed(const QScrollBar* pBar, Qt::ScrollBarPolicy policy) const {
  if (policy != Qt::ScrollBarAsNeeded) return false;
  return pBar->isVisibleTo(this) != (pBar->minimum() < pBar->maximum());
}

void CGridWnd::LayOutBarsLater() {
  if (m_bBarLayoutPending) return;
  m_bBarLayoutPending = true;
  // Later, not from within a layout of the area (a resize of the viewport lands here): laying the
  // bars out resizes the viewport, which refits the ranges and asks again only while a bar changed.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_bBarLayoutPending = false;
        QEvent request(QEvent::LayoutRequest);
        QAbstractScrollArea::event(&request);
      },
      Qt::QueuedConnection);
}

void CGridWnd::RefitAndRepaint() {
  UpdateScrollBars();
  viewport()->update();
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
  RefitAndRepaint();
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
