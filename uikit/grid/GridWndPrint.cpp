// The grid on paper: rows that fit a page's height go on one page, columns that fit its width on one
// band of pages; the header rows and column 0 repeat on every page. Cells are composed as for the
// screen, but the owner is asked for values brought up to date.

#include <QPagedPaintDevice>
#include <QPainter>
#include <functional>

#include "uikit/grid/GridWnd.h"

namespace {

constexpr double kScreenDpi = 96.0;

}  // namespace

struct CGridWnd::PrintPlan {
  std::vector<std::pair<int, int>> rowPages;  // first and last data row of each page
  std::vector<std::pair<int, int>> colBands;  // first and last column of each band
};

namespace {

// Splits items first..count-1 into runs whose sizes fit the space; an item larger than the space
// gets a run of its own.
std::vector<std::pair<int, int>> SplitIntoRuns(int nFirst, int nCount, int nSpace, const std::function<int(int)>& sizeOf) {
  std::vector<std::pair<int, int>> runs;
  int first = nFirst;
  int used = 0;
  for (int i = nFirst; i < nCount; ++i) {
    const int size = sizeOf(i);
    if (used > 0 && used + size > nSpace) {
      runs.emplace_back(first, i - 1);
      first = i;
      used = 0;
    }
    used += size;
  }
  if (first < nCount || runs.empty()) runs.emplace_back(first, nCount - 1);
  return runs;
}

}  // namespace

CGridWnd::PrintPlan CGridWnd::PlanPages(const QRect& page, double) const {
  PrintPlan plan;
  plan.rowPages = SplitIntoRuns(kHeaderRows, GetRowCount(), std::max(1, page.height() - HeaderHeight()),
                                [this](int row) { return GetRowHeight(row); });
  plan.colBands = SplitIntoRuns(1, GetColCount(), std::max(1, page.width() - RowHeaderWidth()),
                                [this](int col) { return GetColWidth(col); });
  return plan;
}

int CGridWnd::PrintPageCount(QPagedPaintDevice& device) {
  const double scale = device.logicalDpiY() / kScreenDpi;
  const QRect page(0, 0, static_cast<int>(device.width() / scale), static_cast<int>(device.height() / scale));
  const PrintPlan plan = PlanPages(page, scale);
  return static_cast<int>(plan.rowPages.size() * plan.colBands.size());
}

bool CGridWnd::Print(QPagedPaintDevice& device) {
  if (IsEditing()) EndEditing();
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const double scale = device.logicalDpiY() / kScreenDpi;
  painter.scale(scale, scale);
  const QRect page(0, 0, static_cast<int>(device.width() / scale), static_cast<int>(device.height() / scale));
  const PrintPlan plan = PlanPages(page, scale);
  bool bFirst = true;
  for (const auto& band : plan.colBands) {
    for (const auto& rows : plan.rowPages) {
      if (!bFirst) device.newPage();
      bFirst = false;
      PrintPage(painter, page, rows.first, rows.second, band.first, band.second);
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
