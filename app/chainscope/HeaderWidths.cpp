// Calculation columns widened to their header texts where neither the user nor the document set a width.

#include "app/chainscope/HeaderWidths.h"

#include <QFontMetrics>
#include <algorithm>
#include <string>

#include "app/document/VelmoraDoc.h"
#include "uikit/grid/GridWnd.h"
#include "engine/protocol/EngineEvents.h"

namespace {

constexpr int kPadding = 14;  // the cell's margins and a little air on both sides

}  // namespace

void FitUnsetHeaderWidths(CGridWnd& grid, CVelmoraDoc* pDoc, int nKind) {
  const QFontMetrics metrics(grid.ColumnHeaderStyle().Font());
  for (int col = 1; col < grid.GetColCount(); ++col) {
    const QString column = grid.GetValueRowCol(0, col);
    const QString output = grid.GetValueRowCol(1, col);
    if (pDoc != nullptr && pDoc->GetColumnWidth(nKind, column.toStdString(), output.toStdString(), nullptr)) continue;
    // A name over several output columns shares their widths.
    const CGridRange name = grid.GetCoveredRange(0, col);
    const int nSpan = std::max(1, name.right - name.left + 1);
    const int nWanted = std::max(metrics.horizontalAdvance(output), metrics.horizontalAdvance(column) / nSpan) + kPadding;
    if (nWanted > grid.GetColWidth(col)) grid.SetColWidth(col, nWanted);
  }
}

bool IsColumnsEvent(int nCode) {
  return nCode == ENGINE_EVENT_ASSET_COLUMNS || nCode == ENGINE_EVENT_OPTION_COLUMNS ||
         nCode == ENGINE_EVENT_POSITION_COLUMNS || nCode == ENGINE_EVENT_POSITION_SYMBOLS;
}
