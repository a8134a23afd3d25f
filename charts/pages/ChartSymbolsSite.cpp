#include "charts/pages/ChartSymbolsSite.h"

#include <QString>

#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"

std::string ChartItemsPrompt(int nKind) {
  const char* pszKind = nKind == COLUMN_KIND_ASSET      ? "assets"
                        : nKind == COLUMN_KIND_OPTION   ? "options"
                        : nKind == COLUMN_KIND_POSITION ? "positions"
                                                        : "symbol";
  return std::string("Select a ") + pszKind + " to plot a chart.";
}

std::string ChartItemText(CVelmoraDoc* pDoc, int nKind, const std::string& symbol, int nOwnerKey) {
  std::string text = CVelmoraDoc::GetItemName(symbol);
  const char* pszColumn = nKind == COLUMN_KIND_OPTION     ? "Option Description"
                          : nKind == COLUMN_KIND_POSITION ? "Position ID"
                                                          : nullptr;
  if (pszColumn == nullptr || pDoc == nullptr) return text;
  CValueRecord record;
  if (!pDoc->GetFieldValue(nKind, symbol.c_str(), pszColumn, record, nOwnerKey, true)) return text;
  if (!record.HasFlag(RECORD_FLAG_HAS_VALUE) || record.HasFlag(RECORD_FLAG_PENDING) || record.Values().IsEmpty()) {
    return text;
  }
  const std::u16string described = record.Values().GetAt(0).Text();
  if (!described.empty()) text += " [" + QString::fromStdU16String(described).toStdString() + "]";
  return text;
}
