// The symbol list of CQXIndicatorsGroup: the rows of an owner key, filtered to calls or puts in the
// options group, sorted by preset and named columns.

#include <algorithm>
#include <cstdint>

#include "engine/groups/IndicatorsGroup.h"
#include "engine/groups/SymbolSortLess.h"

namespace {

constexpr const char16_t* kOptionType = u"Option Type";
constexpr const char16_t* kStrike = u"Strike";
constexpr const char16_t* kExpiration = u"Expiration Date";

// The preset orders of the options group, by flags & 7 (0 and 7: none).
constexpr const char16_t* kPresetOrders[8][3] = {
    {nullptr, nullptr, nullptr},         {kOptionType, kStrike, kExpiration}, {kOptionType, kExpiration, kStrike},
    {kExpiration, kOptionType, kStrike}, {kExpiration, kStrike, kOptionType}, {kStrike, kOptionType, kExpiration},
    {kStrike, kExpiration, kOptionType}, {nullptr, nullptr, nullptr},
};

}  // namespace

// Returns column indexes in sort order: the preset names first (only in the options group), then
// the '|'-separated names from pszSortColumns. Duplicates are kept, so flags selecting Strike
// first plus "Strike" in the text list Strike twice; the second copy always compares equal.
std::vector<int> CQXIndicatorsGroup::SortColumns(int nFlags, const char16_t* pszSortColumns) const {
  std::vector<int> vColumns;
  const auto Add = [&](const std::u16string& strName) {
    const int nIndex = GetColumnIndex(strName.c_str());
    if (nIndex >= 0) vColumns.push_back(nIndex);  // names of no column are left out
  };
  if (m_nKind == COLUMN_KIND_OPTION) {
    for (const char16_t* pszName : kPresetOrders[nFlags & SYMBOL_LIST_PRESET_MASK]) {
      if (pszName != nullptr) Add(pszName);
    }
  }
  if (pszSortColumns != nullptr) {
    const std::u16string_view text(pszSortColumns);
    std::size_t nStart = 0;
    // Trace of "A|B" (size 3): piece "A", nStart 2; find gives npos, clamped to 3, piece "B",
    // nStart 4 ends the loop. "A||B" stops at the empty middle piece, so B is not added.
    while (nStart <= text.size()) {
      // Clamping npos to the size makes the last piece run to the end of the text.
      const std::size_t nBar = std::min(text.find(u'|', nStart), text.size());
      if (nBar == nStart) break;  // an empty piece ends the list
      Add(std::u16string(text.substr(nStart, nBar - nStart)));
      nStart = nBar + 1;
    }
  }
  return vColumns;
}

// Collects the rows of nOwnerKey, in map order; the final order comes only from the later sort.
std::vector<CSymbol*> CQXIndicatorsGroup::ListCandidates(int nFlags, int nOwnerKey) const {
  // Shifting as unsigned keeps the filter value non-negative even when the top bit of nFlags is
  // set.
  const int nFilter = static_cast<int>(static_cast<unsigned>(nFlags) >> SYMBOL_LIST_FILTER_SHIFT);
  const bool bFilter =
      m_nKind == COLUMN_KIND_OPTION && (nFilter == SYMBOL_LIST_ONLY_CALLS || nFilter == SYMBOL_LIST_ONLY_PUTS);
  std::vector<CSymbol*> vCandidates;
  for (const auto& [strName, row] : m_mSymbols) {
    CSymbol* pSymbol = row.pSymbol.get();
    if (pSymbol->GetOwnerKey() != nOwnerKey) continue;
    if (bFilter) {
      // Room for the widest answer: a column may answer a double.
      union {
        std::int32_t n;
        double d;
      } type{};
      // Under a filter, a row whose OpType cannot be read is dropped.
      if (!pSymbol->GetRaw(u"OpType", nullptr, &type, nOwnerKey)) continue;
      // Under the calls filter a row reading 1 is dropped; under the puts filter, a row reading 0.
      // Any other value passes both filters.
      if (nFilter == SYMBOL_LIST_ONLY_CALLS ? type.n == 1 : type.n == 0) continue;
    }
    vCandidates.push_back(pSymbol);
  }
  return vCandidates;
}

// Reads each row's keys once, sorts the rows and appends their names to vOut. Entries already in
// vOut stay in front, and the result is always 1.
int CQXIndicatorsGroup::GetSymbolList(NameList& vOut, int nFlags, int nOwnerKey, const char16_t* pszSortColumns) {
  const std::vector<int> vColumns = SortColumns(nFlags, pszSortColumns);
  std::vector<tagSYMBOLSORTROW> vRows;
  for (CSymbol* pSymbol : ListCandidates(nFlags, nOwnerKey)) {
    tagSYMBOLSORTROW row{pSymbol, pSymbol->GetName(), {}};
    for (const int nColumn : vColumns) {
      const CValueRecord* pRecord = pSymbol->GetValueRecord(nColumn, true, nOwnerKey, true);
      const bool bHasValue = pRecord != nullptr && pRecord->HasFlag(RECORD_FLAG_HAS_VALUE);
      // Every row gets exactly one key per sort column, even without a value, so rows compare key
      // by key at the same positions.
      row.vKeys.push_back(bHasValue ? pRecord->Values().GetAt(0) : g_UnknownReturn);
    }
    vRows.push_back(std::move(row));
  }
  std::sort(vRows.begin(), vRows.end(), CSymbolSortLess((nFlags & SYMBOL_LIST_ASCENDING) != 0));
  for (const tagSYMBOLSORTROW& row : vRows) vOut.push_back(row.strName);
  return 1;
}
