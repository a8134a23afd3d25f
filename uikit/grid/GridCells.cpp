// A grid's stored cells: its rows and columns with their sizes and style parts, and its joins.

#include "uikit/grid/GridCells.h"

#include <iterator>

// A new grid holds the two header rows at the default height (-1) and one column, column 0, the
// row-header column.
CGridCells::CGridCells() {
  m_rowHeights.assign(kHeaderRows, -1);
  m_columns.resize(1);
}

// --- size ---

void CGridCells::SetRowCount(int nRows) {
  // Negative counts become 0. An unchanged count returns before the generation moves.
  nRows = std::max(nRows, 0);
  if (nRows == RowCount()) return;
  ++m_nGeneration;
  m_rowHeights.resize(static_cast<std::size_t>(nRows), -1);
  // lower_bound finds the first stored cell at row nRows or later, so each column drops exactly
  // the cells past the new count; growing erases nothing.
  for (Column& column : m_columns) column.cells.erase(column.cells.lower_bound(nRows), column.cells.end());
  // Joins that reach a removed row go whole rather than shrink: with 5 rows left, a join of rows
  // 3..6 is dropped.
  std::erase_if(m_joins, [nRows](const CGridRange& join) { return join.bottom >= nRows; });
  // Dropped joins may lower the lowest joined row that CoveredRange relies on.
  UpdateJoinExtent();
}

void CGridCells::InsertCols(int nCol, int nCount) {
  // A zero or negative count returns without moving the generation; nCol equal to the count
  // appends.
  if (nCount <= 0) return;
  nCol = std::clamp(nCol, 0, ColCount());
  ++m_nGeneration;
  m_columns.insert(m_columns.begin() + nCol, static_cast<std::size_t>(nCount), Column{});
  // Rows are unchanged, so the join extent needs no update here.
  ShiftJoins(nCol, nCount);
}

void CGridCells::RemoveCols(int nFirst, int nLast) {
  nFirst = std::max(nFirst, 0);
  nLast = std::min(nLast, ColCount() - 1);
  // A block with nothing left of it inside the grid, such as nFirst past the last column, returns
  // without a generation change.
  if (nLast < nFirst) return;
  const int nCount = nLast - nFirst + 1;
  ++m_nGeneration;
  m_columns.erase(m_columns.begin() + nFirst, m_columns.begin() + nLast + 1);
  // Joins lose the removed columns; one reduced to a single cell is no join.
  std::vector<CGridRange> joins;
  // Removing 3..5 (nCount 3) turns a join 6..8 into 3..5, 2..7 into 2..4, 4..7 into 3..4 and 1..4
  // into 1..2; a join 3..5 ends at 2, left of its start.
  for (CGridRange join : m_joins) {
    if (join.left > nLast) {
      join.left -= nCount;
      join.right -= nCount;
    } else if (join.right >= nFirst) {
      join.left = std::min(join.left, nFirst);
      join.right = join.right > nLast ? join.right - nCount : nFirst - 1;
    }
    // A join is kept only if it spans several columns, or one column and several rows; an inverted
    // or single-cell range goes.
    if (join.right > join.left || (join.right == join.left && join.bottom > join.top)) joins.push_back(join);
  }
  m_joins = std::move(joins);
  UpdateJoinExtent();
}

void CGridCells::MoveCols(int nFirst, int nLast, int nInsert) {
  // The columns are moved out rather than copied, and erased before the insert, so nInsert counts
  // in the shortened list: with 5 columns, moving 1..2 to 3 gives 0, 3, 4, 1, 2.
  std::vector<Column> block(std::make_move_iterator(m_columns.begin() + nFirst),
                            std::make_move_iterator(m_columns.begin() + nLast + 1));
  m_columns.erase(m_columns.begin() + nFirst, m_columns.begin() + nLast + 1);
  m_columns.insert(m_columns.begin() + nInsert, std::make_move_iterator(block.begin()),
                   std::make_move_iterator(block.end()));
  ++m_nGeneration;
}

void CGridCells::ShiftJoins(int nCol, int nDelta) {
  // A join left of nCol stays put, one starting at or after nCol moves whole, and one straddling
  // nCol widens. With 2 new columns, a join 2..4 becomes 2..6 if they go at 3, and 4..6 if they go
  // at 2.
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

bool CGridCells::SetColWidth(int nCol, int nWidth) {
  if (nCol < 0 || nCol >= ColCount()) return false;
  // Negative widths become 0, so -1, the default marker, cannot be set back through this setter.
  m_columns[static_cast<std::size_t>(nCol)].nWidth = std::max(nWidth, 0);
  return true;
}

bool CGridCells::IsColHidden(int nCol) const {
  return nCol >= 0 && nCol < ColCount() && m_columns[static_cast<std::size_t>(nCol)].bHidden;
}

bool CGridCells::HideCol(int nCol, bool bHide) {
  if (nCol < 0 || nCol >= ColCount()) return false;
  m_columns[static_cast<std::size_t>(nCol)].bHidden = bHide;
  return true;
}

bool CGridCells::SetRowHeight(int nRow, int nHeight) {
  if (nRow < 0 || nRow >= RowCount()) return false;
  // A set height is at least 1 pixel.
  m_rowHeights[static_cast<std::size_t>(nRow)] = std::max(nHeight, 1);
  return true;
}

// --- style parts ---

void CGridCells::SetColStyle(int nCol, const CGridStyle& style) {
  if (nCol < 0 || nCol >= ColCount()) return;
  m_columns[static_cast<std::size_t>(nCol)].style.Apply(style);
}

bool CGridCells::SetCellStyle(int nRow, int nCol, const CGridStyle& style) {
  if (nRow < 0 || nRow >= RowCount() || nCol < 0 || nCol >= ColCount()) return false;
  ++m_nGeneration;
  // operator[] creates an empty entry for a cell not stored before; Apply then merges, keeping the
  // parts style does not name.
  m_columns[static_cast<std::size_t>(nCol)].cells[nRow].Apply(style);
  return true;
}

const CGridStyle* CGridCells::CellStyle(int nRow, int nCol) const {
  if (nCol < 0 || nCol >= ColCount()) return nullptr;
  const auto& cells = m_columns[static_cast<std::size_t>(nCol)].cells;
  const auto found = cells.find(nRow);
  return found == cells.end() ? nullptr : &found->second;
}

QString CGridCells::Value(int nRow, int nCol) const {
  const CGridRange cover = CoveredRange(nRow, nCol);
  // The text lives on a join's top-left cell: in a join of rows 3..4 and columns 2..5, Value(4, 5)
  // reads cell (3, 2).
  const CGridStyle* pStyle = CellStyle(cover.top, cover.left);
  return pStyle != nullptr && pStyle->HasText() ? pStyle->Text() : QString();
}

CGridStyle CGridCells::StoredStyle(int nRow, int nCol) const {
  CGridStyle style = m_standardStyle;
  // Exactly one band part applies. Header rows take the column header style, even in column 0.
  // Column 0 below them takes the row header style. Other columns take their own part, and a
  // column past the count takes none.
  if (nRow < kHeaderRows) {
    style.Apply(m_columnHeaderStyle);
  } else if (nCol == 0) {
    style.Apply(m_rowHeaderStyle);
  } else if (nCol < ColCount()) {
    style.Apply(m_columns[static_cast<std::size_t>(nCol)].style);
  }
  // The cell's own part goes last so it wins; the cell is read as given, not through its join.
  if (const CGridStyle* pCell = CellStyle(nRow, nCol)) style.Apply(*pCell);
  return style;
}

// --- joins ---

void CGridCells::Join(int nTop, int nLeft, int nBottom, int nRight) {
  const CGridRange join = CGridRange::Cells(nTop, nLeft, nBottom, nRight);
  // Every join whose rectangle meets the new range is dropped, so the new join overlaps no earlier
  // one.
  std::erase_if(m_joins, [&join](const CGridRange& other) {
    return other.top <= join.bottom && other.bottom >= join.top && other.left <= join.right && other.right >= join.left;
  });
  ++m_nGeneration;
  // A single-cell range adds nothing, so Join(r, c, r, c) only removes the joins that met that
  // cell.
  if (nBottom > nTop || nRight > nLeft) m_joins.push_back(join);
  UpdateJoinExtent();
}

void CGridCells::UpdateJoinExtent() {
  // With no joins this stays -1, so CoveredRange skips the search for every row.
  m_nJoinBottom = -1;
  for (const CGridRange& join : m_joins) m_nJoinBottom = std::max(m_nJoinBottom, join.bottom);
}
