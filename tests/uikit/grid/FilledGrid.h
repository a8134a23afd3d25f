#pragma once
// A grid laid out as the program's sections are: two header rows named after each data column, and a
// symbol in the first column of each data row.

#include <QString>

#include "uikit/grid/GridWnd.h"

// nameFormat names a column from its number ("Col%1").
inline void FillGrid(CGridWnd& grid, int nDataRows, int nDataCols, const QString& nameFormat) {
  grid.SetRowCount(2 + nDataRows);
  grid.SetColCount(1 + nDataCols);
  for (int col = 1; col <= nDataCols; ++col) {
    grid.SetValueRowCol(0, col, nameFormat.arg(col));
    grid.SetValueRowCol(1, col, QStringLiteral("Out%1").arg(col));
  }
  for (int row = 2; row < 2 + nDataRows; ++row) grid.SetValueRowCol(row, 0, QStringLiteral("S%1").arg(row));
}
