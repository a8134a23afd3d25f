#include "charts/pages/ChartSymbolsSite.h"

#include "columns/base/ColumnKinds.h"

std::string ChartItemsPrompt(int nKind) {
  const char* pszKind = nKind == COLUMN_KIND_ASSET      ? "assets"
                        : nKind == COLUMN_KIND_OPTION   ? "options"
                        : nKind == COLUMN_KIND_POSITION ? "positions"
                                                        : "symbol";
  return std::string("Select a ") + pszKind + " to plot a chart.";
}
