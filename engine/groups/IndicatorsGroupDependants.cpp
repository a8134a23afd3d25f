// The dependants map of CQXIndicatorsGroup and the invalidation that walks it.

#include <algorithm>

#include "engine/groups/IndicatorsGroup.h"
#include "engine/symbols/PositionSymbol.h"

bool CQXIndicatorsGroup::AddDependant(const char16_t* pszName, int nDependantKind, int nColumn) {
  if (pszName == nullptr) return false;
  std::vector<int>& vColumns = m_mDependants[pszName][nDependantKind];
  if (std::find(vColumns.begin(), vColumns.end(), nColumn) != vColumns.end()) return false;
  vColumns.push_back(nColumn);
  return true;
}

bool CQXIndicatorsGroup::RemoveDependant(const char16_t* pszName, int nDependantKind, int nColumn) {
  if (pszName == nullptr) return false;
  const auto itName = m_mDependants.find(pszName);
  if (itName == m_mDependants.end()) return false;
  const auto itKind = itName->second.find(nDependantKind);
  if (itKind == itName->second.end()) return false;
  std::vector<int>& vColumns = itKind->second;
  const auto it = std::find(vColumns.begin(), vColumns.end(), nColumn);
  if (it == vColumns.end()) return false;
  vColumns.erase(it);
  return true;
}

const std::vector<int>* CQXIndicatorsGroup::GetDependants(const char16_t* pszName, int nDependantKind) const {
  if (pszName == nullptr) return nullptr;
  const auto itName = m_mDependants.find(pszName);
  if (itName == m_mDependants.end()) return nullptr;
  const auto itKind = itName->second.find(nDependantKind);
  return itKind != itName->second.end() && !itKind->second.empty() ? &itKind->second : nullptr;
}

bool CQXIndicatorsGroup::ResolveDependencies() {
  // The walk adds to the very map (and often the very vector) it walks, so it keeps no iterator or
  // reference across an addition: names are taken up front, kinds and positions are looked up by
  // value each step. Entries added under a name are walked in the same pass, so a chain of columns
  // within one group is followed to its end.
  std::vector<std::u16string> vNames;
  for (const auto& [strName, mKinds] : m_mDependants) vNames.push_back(strName);

  bool bAdded = false;
  for (const std::u16string& strName : vNames) {
    for (int nKind = 0;;) {
      const DependantKinds& mKinds = m_mDependants[strName];
      const auto itKind = mKinds.lower_bound(nKind);
      if (itKind == mKinds.end()) break;
      const int nDependantKind = itKind->first;
      nKind = nDependantKind + 1;

      const CQXIndicatorsGroup* pDependants = GroupOfKind(nDependantKind);
      if (pDependants == nullptr) continue;
      for (std::size_t i = 0; i < m_mDependants[strName][nDependantKind].size(); ++i) {
        const int nColumn = m_mDependants[strName][nDependantKind][i];
        const char16_t* pszColumn = pDependants->ColumnName(nColumn);
        if (pszColumn == nullptr) continue;
        const auto itFurther = pDependants->m_mDependants.find(pszColumn);
        if (itFurther == pDependants->m_mDependants.end()) continue;
        const DependantKinds mFurther = itFurther->second;  // a copy: it may be the map being added to
        for (const auto& [nFurtherKind, vFurther] : mFurther) {
          for (const int nFurther : vFurther) {
            if (AddDependant(strName.c_str(), nFurtherKind, nFurther)) bAdded = true;
          }
        }
      }
    }
  }
  return bAdded;
}

bool CQXIndicatorsGroup::InvalidateDependantSymbols(const char16_t* pszName, const char16_t* pszSymbol, int nNewBars,
                                                    int nOwnerKey) {
  if (pszName == nullptr) return false;
  const auto itName = m_mDependants.find(pszName);
  if (itName == m_mDependants.end()) return false;
  // Walked in place: marking records only sets their flags and never changes a dependants map.
  for (const auto& [nDependantKind, vColumns] : itName->second) {
    if (CQXIndicatorsGroup* pDependants = GroupOfKind(nDependantKind)) {
      pDependants->InvalidateSymbolColumns(m_nKind, vColumns, pszSymbol, nNewBars, nOwnerKey);
    }
  }
  return true;
}

bool CQXIndicatorsGroup::InvalidateSymbolColumns(int nSupplierKind, const std::vector<int>& vColumns,
                                                 const char16_t* pszSymbol, int nNewBars, int nOwnerKey) {
  const auto Mark = [&](CSymbol& symbol) {
    if (!symbol.IsSymbol(nSupplierKind, pszSymbol)) return;
    for (const int nColumn : vColumns) symbol.MarkColumnPending(nColumn, nOwnerKey, nNewBars);
  };
  // Every quote of a row comes here once per changed field: a walk over all rows for each would make
  // a batch of quotes cost the square of the rows.
  if (OnlyTheNamedRowAnswers(nSupplierKind, pszSymbol)) {
    const auto it = m_mSymbols.find(pszSymbol);
    if (it != m_mSymbols.end()) Mark(*it->second.pSymbol);
    return true;
  }
  for (auto& [strName, row] : m_mSymbols) Mark(*row.pSymbol);
  return true;
}

bool CQXIndicatorsGroup::OnlyTheNamedRowAnswers(int nSupplierKind, const char16_t* pszSymbol) const {
  // An asset or option row answers a change of its own kind only under its own name (an option also
  // answers every asset name, a position every symbol it trades, positions included). So in the asset
  // and options groups, while each row is of the group's kind, a named change of that kind concerns
  // the row of that name alone; in the positions group too, while no position trades that name.
  if (pszSymbol == nullptr || nSupplierKind != m_nKind || m_nRowsOfOtherKinds != 0) return false;
  if (m_nKind == COLUMN_KIND_ASSET || m_nKind == COLUMN_KIND_OPTION) return true;
  return m_nKind == COLUMN_KIND_POSITION && !IsTradedSymbol(pszSymbol);
}

void CQXIndicatorsGroup::TradedSymbolsChanged(const std::vector<std::u16string>& vBefore,
                                              const std::vector<std::u16string>& vAfter) {
  for (const std::u16string& strSymbol : vBefore) {
    const auto it = m_mTradedSymbols.find(strSymbol);
    if (it != m_mTradedSymbols.end() && --it->second <= 0) m_mTradedSymbols.erase(it);
  }
  for (const std::u16string& strSymbol : vAfter) ++m_mTradedSymbols[strSymbol];
}

bool CQXIndicatorsGroup::IsTradedSymbol(const char16_t* pszSymbol) const {
  return pszSymbol != nullptr && m_mTradedSymbols.count(pszSymbol) != 0;
}

void CQXIndicatorsGroup::CountTradedSymbols(const CSymbol& row, int nDelta) {
  const auto* pPosition = dynamic_cast<const CPositionSymbol*>(&row);
  if (pPosition == nullptr) return;
  const std::vector<std::u16string> vLegs = pPosition->LegSymbols();
  if (nDelta > 0) {
    TradedSymbolsChanged({}, vLegs);
  } else {
    TradedSymbolsChanged(vLegs, {});
  }
}

int CQXIndicatorsGroup::InvalidateColumn(int nIndex, int nOwnerKey, int nNewBars) {
  for (auto& [strName, row] : m_mSymbols) row.pSymbol->MarkColumnPending(nIndex, nOwnerKey, nNewBars);
  InvalidateDependantSymbols(ColumnName(nIndex), nullptr, nNewBars, nOwnerKey);
  return 1;
}
