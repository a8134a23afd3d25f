#pragma once
// CGridCells: what a grid stores of its cells, apart from showing them. Rows 0 and 1 are the
// header rows and column 0 the row-header column. It keeps the row heights, the columns (width,
// hidden, style part and the style parts of their cells by row), the joined cells and the grid-wide
// style parts; it stores cells only where something was set, so a grid of thousands of rows whose
// values come from elsewhere costs a few vectors.

#include <algorithm>
#include <map>
#include <vector>

#include "uikit/grid/GridStyle.h"

class CGridCells {
 public:
  static constexpr int kHeaderRows = 2;  // rows 0 and 1
  static constexpr int kDefaultColumnWidth = 80;

  CGridCells();

  // --- size: counts include the header rows and column 0 ---
  int RowCount() const { return static_cast<int>(m_rowHeights.size()); }
  int ColCount() const { return static_cast<int>(m_columns.size()); }
  // Rows beyond the count go, with their cells and the joins that reach them; new ones come empty.
  void SetRowCount(int nRows);
  // New empty columns at nCol (clamped to the count), shifting the later ones and the joins right.
  void InsertCols(int nCol, int nCount);
  // Columns removed with their cells, styles and widths (nFirst..nLast within the count); a join
  // cut short shrinks and one reduced to a single cell goes.
  void RemoveCols(int nFirst, int nLast);
  // The block nFirst..nLast, with its cells, styles and widths, moved to start at column nInsert of
  // what remains; the joins stay where they are.
  void MoveCols(int nFirst, int nLast, int nInsert);

  // --- widths and heights: out-of-range rows and columns are 0 high or wide ---
  int ColWidth(int nCol) const {
    if (nCol < 0 || nCol >= ColCount()) return 0;
    const Column& column = m_columns[static_cast<std::size_t>(nCol)];
    if (column.bHidden) return 0;
    return column.nWidth >= 0 ? column.nWidth : m_nDefaultColWidth;
  }
  // The setters of a row or a column are false, and change nothing, outside the grid.
  bool SetColWidth(int nCol, int nWidth);
  bool IsColHidden(int nCol) const;
  bool HideCol(int nCol, bool bHide);
  int RowHeight(int nRow) const {
    if (nRow < 0 || nRow >= RowCount()) return 0;
    const int nHeight = m_rowHeights[static_cast<std::size_t>(nRow)];
    return nHeight >= 0 ? nHeight : m_nDefaultRowHeight;
  }
  bool SetRowHeight(int nRow, int nHeight);
  int DefaultRowHeight() const { return m_nDefaultRowHeight; }
  void SetDefaultRowHeight(int nHeight) { m_nDefaultRowHeight = std::max(nHeight, 1); }
  void SetDefaultColWidth(int nWidth) { m_nDefaultColWidth = nWidth; }

  // --- style parts ---
  CGridStyle& StandardStyle() { return m_standardStyle; }
  const CGridStyle& StandardStyle() const { return m_standardStyle; }
  CGridStyle& ColumnHeaderStyle() { return m_columnHeaderStyle; }  // rows 0 and 1
  CGridStyle& RowHeaderStyle() { return m_rowHeaderStyle; }        // column 0
  // A column's own part, used by its data cells (not its header cells).
  void SetColStyle(int nCol, const CGridStyle& style);
  // Applies style over the cell's own part; false, storing nothing, outside the grid.
  bool SetCellStyle(int nRow, int nCol, const CGridStyle& style);
  const CGridStyle* CellStyle(int nRow, int nCol) const;
  // The stored text of the cell, or of the joined cell that covers it.
  QString Value(int nRow, int nCol) const;
  // Every stored part that reaches the cell, in order.
  CGridStyle StoredStyle(int nRow, int nCol) const;

  // --- joined cells ---
  // Replaces the joins the range meets; a range of one cell only removes them.
  void Join(int nTop, int nLeft, int nBottom, int nRight);
  // The join that covers the cell, or a range of that cell alone.
  CGridRange CoveredRange(int nRow, int nCol) const {
    if (nRow > m_nJoinBottom) return CGridRange::Cells(nRow, nCol, nRow, nCol);
    for (const CGridRange& join : m_joins)
      if (join.Contains(nRow, nCol)) return join;
    return CGridRange::Cells(nRow, nCol, nRow, nCol);
  }
  const std::vector<CGridRange>& Joins() const { return m_joins; }
  // The lowest row any join reaches (-1 with none): rows below it need no join lookup.
  int JoinBottom() const { return m_nJoinBottom; }

  // Grows with every change of the rows, columns, joins or stored cells: equal generations mean
  // the same keys in the same places.
  unsigned long Generation() const { return m_nGeneration; }

 private:
  struct Column {
    int nWidth = -1;  // -1: the default width
    bool bHidden = false;
    CGridStyle style;
    std::map<int, CGridStyle> cells;  // by row
  };

  void ShiftJoins(int nCol, int nDelta);
  void UpdateJoinExtent();

  std::vector<int> m_rowHeights;  // -1: the default height
  std::vector<Column> m_columns;
  std::vector<CGridRange> m_joins;
  int m_nJoinBottom = -1;
  unsigned long m_nGeneration = 0;
  CGridStyle m_standardStyle;
  CGridStyle m_columnHeaderStyle;
  CGridStyle m_rowHeaderStyle;
  int m_nDefaultRowHeight = 20;
  int m_nDefaultColWidth = kDefaultColumnWidth;
};
