// The value sets of CSymbol: one record per column of the group and owner key, how a column's
// record is found (following model selectors), when it is calculated, how a result is stored and
// announced, and the continuous calculation that drives a chart's sweep.

#include <algorithm>

#include "columns/base/IndicatorColumn.h"
#include "engine/events/CalcContinuousSink.h"
#include "engine/symbols/Symbol.h"
#include "engine/symbols/SymbolGroup.h"
#include "engine/symbols/SymbolInstance.h"
#include "engine/values/ColumnFlags.h"

int CSymbol::AddOwnerKey(int nKey) {
  if (nKey == OWN_OWNER_KEY) nKey = m_nOwnerKey;
  if (m_mValueSets.count(nKey) == 0) {
    static const std::vector<CValueRecord> kNoTemplates;
    m_mValueSets.emplace(nKey, m_pGroup != nullptr ? m_pGroup->GetTemplates() : kNoTemplates);
  }
  return 1;
}

bool CSymbol::RemoveOwnerKey(int nKey) {
  if (nKey == OWN_OWNER_KEY || nKey == m_nOwnerKey) return false;
  return m_mValueSets.erase(nKey) != 0;
}

void CSymbol::InsertColumn(int nIndex, const CValueRecord& templ) {
  if (nIndex < 0) return;
  for (auto& [nKey, vSet] : m_mValueSets) {
    const auto nAt = std::min(static_cast<std::size_t>(nIndex), vSet.size());
    vSet.insert(vSet.begin() + static_cast<std::ptrdiff_t>(nAt), templ);
  }
}

void CSymbol::RemoveColumn(int nIndex) {
  if (nIndex < 0) return;
  for (auto& [nKey, vSet] : m_mValueSets) {
    if (static_cast<std::size_t>(nIndex) < vSet.size()) vSet.erase(vSet.begin() + nIndex);
  }
}

std::vector<CValueRecord>& CSymbol::ValueSet(int nOwnerKey) {
  if (nOwnerKey == OWN_OWNER_KEY) nOwnerKey = m_nOwnerKey;
  AddOwnerKey(nOwnerKey);
  return m_mValueSets.find(nOwnerKey)->second;
}

bool CSymbol::IsColumnIndex(int nIndex) const {
  return m_pGroup != nullptr && nIndex >= 0 && nIndex < m_pGroup->GetColumnCount();
}

int CSymbol::FollowSelector(int nIndex) const {
  if (!IsColumnIndex(nIndex) || (m_pGroup->GetColumnFlags(nIndex) & COLUMN_FLAG_SELECTOR) == 0) return nIndex;
  const IIndicatorColumn* pSelector = m_pGroup->GetColumnAt(nIndex);
  const char16_t* pszChoice = pSelector != nullptr ? pSelector->GetCurrentChoice() : nullptr;
  const int nChosen = m_pGroup->GetColumnIndex(pszChoice);
  // A selector without a choice, or whose choice is no column here, stands for itself.
  return nChosen >= 0 ? nChosen : nIndex;
}

CValueRecord* CSymbol::GetValueRecord(int nIndex, bool bCalculate, int nOwnerKey, bool bFollow) {
  if (nOwnerKey == OWN_OWNER_KEY) nOwnerKey = m_nOwnerKey;
  ValueSet(nOwnerKey);
  if (bCalculate) CalculateIfStale(nIndex, nOwnerKey);
  if (bFollow) nIndex = FollowSelector(nIndex);
  // Looked up again: the calculation may have made value sets of other keys meanwhile.
  std::vector<CValueRecord>& vSet = ValueSet(nOwnerKey);
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= vSet.size()) return nullptr;
  return &vSet[static_cast<std::size_t>(nIndex)];
}

bool CSymbol::CalculateIfStale(int nIndex, int nOwnerKey) {
  if (!IsColumnIndex(nIndex)) return false;
  IIndicatorColumn* pColumn = m_pGroup->GetColumnAt(nIndex);
  CValueRecord* pRecord = GetValueRecord(nIndex, false, nOwnerKey, true);
  if (pColumn == nullptr || pRecord == nullptr || !pRecord->NeedsCalculation()) return false;
  // A column that reads itself, directly or through others, while it is being calculated finds
  // its record still stale; calculating it again there would never end.
  const auto entry = std::make_pair(nOwnerKey == OWN_OWNER_KEY ? m_nOwnerKey : nOwnerKey, nIndex);
  if (std::find(m_vCalculating.begin(), m_vCalculating.end(), entry) != m_vCalculating.end()) return false;
  m_vCalculating.push_back(entry);
  struct Leave {
    std::vector<std::pair<int, int>>& v;
    std::pair<int, int> e;
    ~Leave() { v.erase(std::find(v.begin(), v.end(), e)); }
  } leave{m_vCalculating, entry};
  return pColumn->Calculate(this, pRecord, nOwnerKey);
}

CValueRecord* CSymbol::GetField(const char16_t* pszColumn, bool bCalculate, int nOwnerKey) {
  if (m_pGroup == nullptr) return nullptr;
  const int nIndex = m_pGroup->GetColumnIndex(pszColumn);
  if (nIndex < 0) return nullptr;
  return GetValueRecord(nIndex, bCalculate, nOwnerKey, true);
}

int CSymbol::CopyValueRecord(int nIndex, bool bCalculate, int nOwnerKey, CValueRecord* pOut) {
  const CValueRecord* pRecord = GetValueRecord(nIndex, bCalculate, nOwnerKey, true);
  if (pRecord != nullptr && pOut != nullptr) *pOut = *pRecord;
  return 1;
}

void CSymbol::MarkColumnPending(int nIndex, int nOwnerKey, int nNewBars) {
  CValueRecord* pRecord = GetValueRecord(nIndex, false, nOwnerKey, true);
  if (pRecord != nullptr) pRecord->Invalidate(nNewBars);
}

int CSymbol::SetField(const char16_t* pszColumn, const CValueRecord* pRecord, bool bOk, int nOwnerKey, bool bNotify) {
  if (m_pGroup == nullptr) return 1;
  const int nColumn = m_pGroup->GetColumnIndex(pszColumn);
  if (nColumn < 0) return 1;
  // A selector's result lands in the record of the column it mirrors.
  const int nIndex = FollowSelector(nColumn);
  CValueRecord* pStored = GetValueRecord(nIndex, false, nOwnerKey, false);
  if (pStored == nullptr) return 1;
  if (bOk && pRecord != nullptr) pStored->Values().AssignValues(pRecord->Values());
  if (bNotify && bOk && pStored->Values().HasChanged()) {
    m_pGroup->InvalidateDependantSymbols(pszColumn, GetName(), 0, nOwnerKey);
  }
  pStored->ApplyStoreOutcome(bOk, m_pGroup->GetColumnFlags(nIndex));
  // Only the own key's values reach the client; what-if keys belong to the charts that set them.
  if (nOwnerKey == OWN_OWNER_KEY || nOwnerKey == m_nOwnerKey) {
    if (ISymbolInstance* pInstance = GetInstance()) {
      pInstance->NotifyValuesChanged(m_nKind, GetName(), pszColumn, nOwnerKey);
    }
  }
  return 1;
}

bool CSymbol::InvalidateDependants(const char16_t* pszColumn, int nOwnerKey) {
  return m_pGroup != nullptr && m_pGroup->InvalidateDependantSymbols(pszColumn, GetName(), 0, nOwnerKey);
}

void CSymbol::CalculateColumns(const std::vector<int>& vIndices) {
  for (const int nIndex : vIndices) CalculateIfStale(nIndex, m_nOwnerKey);
}

void CSymbol::CalculateContinuos(int nIndex, ICalcContinuousSink* pSink, int nOwnerKey) {
  if (pSink == nullptr) return;
  const int nColumn = IsColumnIndex(nIndex) ? FollowSelector(nIndex) : -1;
  IIndicatorColumn* pColumn = nColumn >= 0 ? m_pGroup->GetColumnAt(nColumn) : nullptr;
  if (pColumn == nullptr || GetValueRecord(nColumn, false, nOwnerKey, false) == nullptr) {
    pSink->Begin(nOwnerKey);
    pSink->End(nOwnerKey);
    return;
  }
  if (pSink->Begin(nOwnerKey)) {
    // Bounded, so that a sink that always asks again cannot hold the engine thread for ever.
    bool bMore = true;
    for (int nPass = 0; bMore && nPass < MAX_CONTINUOUS_PASSES; ++nPass) {
      // Looked up every pass: the sink may have touched the key's value sets in between.
      CValueRecord* pRecord = GetValueRecord(nColumn, false, nOwnerKey, false);
      if (pRecord == nullptr) break;
      const bool bOk = pColumn->Calculate(this, pRecord, nOwnerKey);
      bMore = pSink->OnValue(nOwnerKey, GetValueRecord(nColumn, false, nOwnerKey, false), bOk);
    }
  }
  pSink->End(nOwnerKey);
}

void CalculateContinuousOn(CSymbol* pSymbol, int nColumnIndex, ICalcContinuousSink* pSink, int nOwnerKey) {
  if (pSink == nullptr) return;
  if (pSymbol == nullptr) {
    pSink->Begin(nOwnerKey);
    pSink->End(nOwnerKey);
    return;
  }
  pSymbol->CalculateContinuos(nColumnIndex, pSink, nOwnerKey);
}
