// What the "Data Source" page asks of its chart view: the prompt for a kind of items, and the candidates
// a view lists, each with its text and whether it is picked.

#include "charts/pages/ChartSymbolsSite.h"

#include <QString>
#include <stdexcept>

#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"

// The kind picks the noun, so COLUMN_KIND_POSITION gives "Select positions to plot a chart." and
// an unlisted kind gives "Select a symbol to plot a chart."
std::string ChartItemsPrompt(int nKind) {
  const char* pszItems = nKind == COLUMN_KIND_ASSET      ? "assets"
                         : nKind == COLUMN_KIND_OPTION   ? "options"
                         : nKind == COLUMN_KIND_POSITION ? "positions"
                                                         : "a symbol";
  return std::string("Select ") + pszItems + " to plot a chart.";
}

// Starts from the item name, so every early return below still yields a usable row text. With an
// option named N whose description reads D, the result is "N [D]".
std::string ChartItemText(CVelmoraDoc* pDoc, int nKind, const std::string& symbol, int nOwnerKey) {
  std::string text = CVelmoraDoc::GetItemName(symbol);
  const char* pszColumn = nKind == COLUMN_KIND_OPTION     ? "Option Description"
                          : nKind == COLUMN_KIND_POSITION ? "Position ID"
                                                          : nullptr;
  // Asset and other kinds have no description column here, and a null document cannot be asked, so
  // both give the bare name.
  if (pszColumn == nullptr || pDoc == nullptr) return text;
  CValueRecord record;
  if (!pDoc->GetFieldValue(nKind, symbol.c_str(), pszColumn, record, nOwnerKey, true)) return text;
  // A record with no value, a pending one, or an empty value list falls back to the bare name
  // rather than showing an unfinished description.
  if (!record.HasFlag(RECORD_FLAG_HAS_VALUE) || record.HasFlag(RECORD_FLAG_PENDING) || record.Values().IsEmpty()) {
    return text;
  }
  // Only the first value of the record is used, and an empty description adds no brackets.
  const std::u16string described = record.Values().GetAt(0).Text();
  // QString converts the UTF-16 text to UTF-8 for the std::string.
  if (!described.empty()) text += " [" + QString::fromStdU16String(described).toStdString() + "]";
  return text;
}

void CChartCandidates::Load(CVelmoraDoc* pDoc, int nKind, int nOwnerKey) {
  // Clearing first means a null document leaves an empty list rather than the previous document's
  // symbols.
  m_symbols.clear();
  if (pDoc != nullptr) pDoc->GetSymbolList(nKind, m_symbols, nOwnerKey, nullptr);
}

const std::string* CChartCandidates::At(int nIndex) const {
  if (nIndex < 0 || nIndex >= Count()) return nullptr;
  return &m_symbols[static_cast<std::size_t>(nIndex)];
}

std::string CChartCandidates::Text(CVelmoraDoc* pDoc, int nKind, int nIndex, int nOwnerKey) const {
  const std::string* pSymbol = At(nIndex);
  // Unlike At, an index outside the list throws here, which is what the site contract of
  // GetItemText requires.
  if (pSymbol == nullptr) throw std::invalid_argument("chart item index out of range");
  return ChartItemText(pDoc, nKind, *pSymbol, nOwnerKey);
}

// Keeps the order of pIndices and drops any index outside the list. With three candidates, indices
// {0, 5} give one symbol. A count of 0 never reads pIndices, so null is accepted then.
std::vector<std::string> CChartCandidates::Pick(const int* pIndices, unsigned nCount) const {
  std::vector<std::string> picked;
  for (unsigned i = 0; i < nCount; ++i) {
    if (const std::string* pSymbol = At(pIndices[i])) picked.push_back(*pSymbol);
  }
  return picked;
}
