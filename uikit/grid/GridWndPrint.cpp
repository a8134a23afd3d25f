// The grid on paper: rows that fit a page's height go on one page, columns that fit its width on one
// band of pages; the header rows and column 0 repeat on every page. A page breaks between columns,
// never inside the columns of a joined header, and nothing is drawn beyond the printable area: a
// column or a joined group wider than a page prints the whole grid smaller. Cells are composed as
// for the screen, but the owner is asked for values brought up to date.

#include <QPagedPaintDevice>
#include <QPainter>
#include <functional>

#include "uikit/grid/GridWnd.h"

namespace {

constexpr double kScreenDpi = 96.0;

}  // namespace

struct CGridWnd::PrintPlan {
  double scale = 1.0;  // device pixels per pixel of the grid
  QRect page;          // the printable area, in pixels of the grid
  std::vector<std::pair<int, int>> rowPages;  // first and last data row of each page
  std::vector<std::pair<int, int>> colBands;  // first and last column of each band
};

namespace {

// Splits the items (each a run of rows or columns that stays on one page) into pages whose sizes
// fit the space; an item larger than the space gets a page of its own.
std::vector<std::pair<int, int>> SplitIntoRuns(const std::vector<std::pair<int, int>>& items, int nSpace,
                                               const std::function<int(int)>& sizeOf) {
  std::vector<std::pair<int, int>> runs;
  int used = 0;
  for (const auto& [first, last] : items) {
    int size = 0;
    for (int i = first; i <= last; ++i) size += sizeOf(i);
    if (runs.empty() || (used > 0 && used + size > nSpace)) {
      runs.emplace_back(first, last);
      used = 0;
    }
    runs.back().second = last;
    used += size;
  }
  return runs;
}

}  // namespace

std::vector<std::pair<int, int>> CGridWnd::PrintedColumnItems() const {
  // How far right the joins reach from each column: a join ties its columns to one page, so that a
  // name over several outputs is never cut by a page's edge.
  std::vector<int> reach(static_cast<std::size_t>(std::max(GetColCount(), 0)));
  for (int col = 0; col < GetColCount(); ++col) reach[static_cast<std::size_t>(col)] = col;
  for (const CGridRange& join : Joins())
    for (int col = std::max(join.left, 1); col <= std::min(join.right, GetColCount() - 1); ++col)
      reach[static_cast<std::size_t>(col)] = std::max(reach[static_cast<std::size_t>(col)], join.right);
  std::vector<std::pair<int, int>> items;
  for (int col = 1; col < GetColCount();) {
    int last = col;
    for (int next = col; next <= last && next < GetColCount(); ++next)
      last = std::max(last, std::min(reach[static_cast<std::size_t>(next)], GetColCount() - 1));
    items.emplace_back(col, last);
    col = last + 1;
  }
  if (items.empty()) items.emplace_back(1, GetColCount() - 1);
  return items;
}

CGridWnd::PrintPlan CGridWnd::PlanPages(const QPagedPaintDevice& device) const {
  PrintPlan plan;
  const auto widthOf = [this](int col) { return GetColWidth(col); };
  const auto heightOf = [this](int row) { return GetRowHeight(row); };
  const std::vector<std::pair<int, int>> colItems = PrintedColumnItems();
  std::vector<std::pair<int, int>> rowItems;
  for (int row = kHeaderRows; row < GetRowCount(); ++row) rowItems.emplace_back(row, row);
  if (rowItems.empty()) rowItems.emplace_back(kHeaderRows, GetRowCount() - 1);

  // The widest column item and the tallest row must fit a page beside the frozen parts: where they
  // do not at the screen's size, the whole grid is printed smaller, so that nothing is cut by the
  // paper's edge.
  int widest = 0;
  for (const auto& [first, last] : colItems) {
    int width = 0;
    for (int col = first; col <= last; ++col) width += widthOf(col);
    widest = std::max(widest, width);
  }
  int tallest = 0;
  for (int row = kHeaderRows; row < GetRowCount(); ++row) tallest = std::max(tallest, heightOf(row));
  const double dpiScale = device.logicalDpiY() / kScreenDpi;
  const double areaWidth = device.width() / dpiScale;
  const double areaHeight = device.height() / dpiScale;
  double fit = 1.0;
  if (RowHeaderWidth() + widest > 0) fit = std::min(fit, areaWidth / (RowHeaderWidth() + widest));
  if (HeaderHeight() + tallest > 0) fit = std::min(fit, areaHeight / (HeaderHeight() + tallest));
  plan.scale = dpiScale * fit;
  // (A hair over the quotient, so that an item scaled to the width exactly still counts as fitting.)
  plan.page = QRect(0, 0, static_cast<int>(device.width() / plan.scale + 1e-6),
                    static_cast<int>(device.height() / plan.scale + 1e-6));

  plan.rowPages = SplitIntoRuns(rowItems, std::max(1, plan.page.height() - HeaderHeight()), heightOf);
  plan.colBands = SplitIntoRuns(colItems, std::max(1, plan.page.width() - RowHeaderWidth()), widthOf);
  return plan;
}

int CGridWnd::PrintPageCount(QPagedPaintDevice& device) {
  const PrintPlan plan = PlanPages(device);
  return static_cast<int>(plan.rowPages.size() * plan.colBands.size());
}

bool CGridWnd::Print(QPagedPaintDevice& device) {
  if (IsEditing()) EndEditing();
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const PrintPlan plan = PlanPages(device);
  painter.scale(plan.scale, plan.scale);
  bool bFirst = true;
  for (const auto& band : plan.colBands) {
    for (const auto& rows : plan.rowPages) {
      if (!bFirst) device.newPage();
      bFirst = false;
      // Nothing is drawn beyond the printable area.
      painter.setClipRect(plan.page);
      PrintPage(painter, plan.page, rows.first, rows.second, band.first, band.second);
    }
  }
  return painter.end();
}

void CGridWnd::PrintPage(QPainter& painter, const QRect&, int nFirstRow, int nLastRow, int nFirstCol, int nLastCol) {
  std::vector<int> rows;
  for (int row = 0; row < std::min(kHeaderRows, GetRowCount()); ++row) rows.push_back(row);
  for (int row = nFirstRow; row <= nLastRow; ++row) rows.push_back(row);
  std::vector<int> cols;
  if (GetColCount() > 0 && RowHeaderWidth() > 0) cols.push_back(0);
  for (int col = nFirstCol; col <= nLastCol; ++col)
    if (GetColWidth(col) > 0) cols.push_back(col);

  // Positions on the page: the frozen parts first, then the page's own rows and columns.
  const auto rectOf = [this, nFirstRow, nFirstCol](int row, int col) {
    return CoveredRect(row, col, nFirstRow, nFirstCol);
  };
  OnBeginPaintCells(rows, cols, true);
  PaintCells(painter, rows, cols, rectOf, false);
  OnEndPaintCells();
}
