// The rows of CQXIndicatorsGroup, their scheduling and the value queries.

#include "engine/groups/IndicatorsGroup.h"

#include <climits>
#include <set>
#include <stdexcept>

#include "engine/groups/NetPositionSource.h"
#include "engine/symbols/AssetSymbol.h"
#include "engine/symbols/OptionSymbol.h"
#include "engine/symbols/PositionSymbol.h"
#include "engine/symbols/RawFields.h"

CQXIndicatorsGroup::CQXIndicatorsGroup(const char16_t* pszName, int nKind, IGroupInstance* pInstance)
    : m_pszName(pszName), m_pInstance(pInstance), m_nKind(nKind) {}

// Rows leave through RemoveSymbol one at a time, so each removal still notifies the instance and
// invalidates dependants before the columns go.
CQXIndicatorsGroup::~CQXIndicatorsGroup() {
  RemoveAllSymbols();
  RemoveAllColumns();
}

// Without an instance a group can supply only its own kind; any other kind answers null.
CQXIndicatorsGroup* CQXIndicatorsGroup::GroupOfKind(int nKind) const {
  if (m_pInstance != nullptr) return m_pInstance->GetIndicatorsGroup(nKind);
  return nKind == m_nKind ? const_cast<CQXIndicatorsGroup*>(this) : nullptr;
}

// Appends without clearing vOut, in the map's key order.
void CQXIndicatorsGroup::GetSymbols(std::vector<CSymbol*>& vOut) const {
  for (const auto& [strName, row] : m_mSymbols) vOut.push_back(row.pSymbol.get());
}

CSymbol* CQXIndicatorsGroup::FindSymbol(const char16_t* pszName) const {
  if (pszName == nullptr) return nullptr;
  const auto it = m_mSymbols.find(pszName);
  return it != m_mSymbols.end() ? it->second.pSymbol.get() : nullptr;
}

CSymbol* CQXIndicatorsGroup::GetFirstSymbol() const {
  return m_mSymbols.empty() ? nullptr : m_mSymbols.begin()->second.pSymbol.get();
}

// --- rows ---

bool CQXIndicatorsGroup::AddSymbol(std::unique_ptr<CSymbol> pSymbol, bool bActive, bool bSchedule, int nOwnerKey) {
  // pSymbol is owned here, so a rejected symbol, null or with a name already present, is destroyed
  // on return.
  if (pSymbol == nullptr) return false;
  // Name and kind are copied before the move below empties pSymbol.
  const std::u16string strName = pSymbol->GetName();
  const int nSymbolKind = pSymbol->GetKind();
  if (m_mSymbols.count(strName) != 0) return false;
  const CSymbol& row = *pSymbol;
  // A new row starts with no pending requests and so stays outside the pending set until
  // scheduled.
  m_mSymbols.emplace(strName, tagSYMBOLROW{std::move(pSymbol), bActive ? 1u : 0u, 0});
  if (nSymbolKind != m_nKind) ++m_nRowsOfOtherKinds;
  CountTradedSymbols(row, 1);
  if (m_pInstance != nullptr) m_pInstance->NotifySymbolsChanged(m_nKind, bSchedule);
  // The group that supplies the new symbol's kind invalidates the values depending on the symbol
  // count for this name.
  if (CQXIndicatorsGroup* pSupplier = GroupOfKind(nSymbolKind)) {
    pSupplier->InvalidateDependantSymbols(g_RawFieldNameTable[RAW_SYMBOLS_COUNT], strName.c_str(), 0, nOwnerKey);
  }
  if (bSchedule) ScheduleCalculation(nullptr);
  return true;
}

bool CQXIndicatorsGroup::AddAssetSymbol(const char16_t* pszName, int nBarResolution, int nInterval, bool bActive,
                                        bool bSchedule, int nOwnerKey, double dPointValue) {
  // The name is checked before construction, so no symbol is built for a taken name; a constructor
  // throwing std::invalid_argument answers false, other exceptions are not caught.
  if (pszName == nullptr || m_mSymbols.count(pszName) != 0) return false;
  std::unique_ptr<CSymbol> pSymbol;
  try {
    pSymbol = std::make_unique<CAssetSymbol>(pszName, nBarResolution, nInterval, this, nOwnerKey, dPointValue);
  } catch (const std::invalid_argument&) {
    return false;  // a bar interval no symbol accepts
  }
  return AddSymbol(std::move(pSymbol), bActive, bSchedule, nOwnerKey);
}

bool CQXIndicatorsGroup::AddOptionSymbol(const char16_t* pszName, int nBarResolution, int nInterval,
                                         const char16_t* pszSeries, std::int32_t nExpiration, int nOptionType,
                                         bool bActive, bool bSchedule, int nOwnerKey, double dPointValue,
                                         double dStrike) {
  if (pszName == nullptr || m_mSymbols.count(pszName) != 0) return false;
  std::unique_ptr<CSymbol> pSymbol;
  try {
    pSymbol = std::make_unique<COptionSymbol>(pszName, nBarResolution, nInterval, this, nOwnerKey, pszSeries,
                                              nExpiration, nOptionType, dStrike, dPointValue);
  } catch (const std::invalid_argument&) {
    return false;
  }
  return AddSymbol(std::move(pSymbol), bActive, bSchedule, nOwnerKey);
}

bool CQXIndicatorsGroup::RemoveSymbol(const char16_t* pszName, bool bSchedule) {
  return RemoveRow(pszName, true, bSchedule);
}

bool CQXIndicatorsGroup::RemoveSymbolSchedulingConcerned(const char16_t* pszName) {
  return RemoveRow(pszName, false, false);
}

bool CQXIndicatorsGroup::RemoveRow(const char16_t* pszName, bool bRescheduleAll, bool bSchedule) {
  if (pszName == nullptr) return false;
  const auto it = m_mSymbols.find(pszName);
  if (it == m_mSymbols.end()) return false;
  // A copy, since erasing the row destroys its key.
  const std::u16string strName = it->first;
  // Out of the map first, so that nothing reached from here finds the row any more.
  const std::unique_ptr<CSymbol> pRemoved = std::move(it->second.pSymbol);
  // The pending set holds map iterators, so the row must leave it before the map erase, or the set
  // would keep an erased iterator.
  SetPending(it, 0);
  m_mSymbols.erase(it);
  if (pRemoved->GetKind() != m_nKind) --m_nRowsOfOtherKinds;
  CountTradedSymbols(*pRemoved, -1);
  if (m_pInstance != nullptr) m_pInstance->NotifySymbolsChanged(m_nKind, bRescheduleAll);
  // Dependants in this group are invalidated with owner key 0, not a caller's key.
  InvalidateDependantSymbols(g_RawFieldNameTable[RAW_SYMBOLS_COUNT], strName.c_str(), 0, 0);
  if (bSchedule) ScheduleCalculation(nullptr);
  // Without a full reschedule only active rows that answer IsSymbol for the removed kind and name
  // are scheduled.
  if (!bRescheduleAll) ScheduleConcernedRows(pRemoved->GetKind(), strName.c_str());
  return true;
}

void CQXIndicatorsGroup::RemoveAllSymbols() {
  while (!m_mSymbols.empty()) {
    // Copied because RemoveSymbol erases the key; only the removal of the last row passes
    // bSchedule.
    const std::u16string strFirst = m_mSymbols.begin()->first;
    RemoveSymbol(strFirst.c_str(), m_mSymbols.size() == 1);
  }
}

bool CQXIndicatorsGroup::SetSymbolOwner(const char16_t* pszName, int nOwnerKey) {
  if (pszName != nullptr) {
    CSymbol* pSymbol = FindSymbol(pszName);
    if (pSymbol == nullptr) return false;
    pSymbol->SetOwnerKey(nOwnerKey);
    return true;
  }
  // A null name gives the key to every row; false only when the group has none.
  for (auto& [strName, row] : m_mSymbols) row.pSymbol->SetOwnerKey(nOwnerKey);
  return !m_mSymbols.empty();
}

void CQXIndicatorsGroup::SetActiveSymbol(const NameList& vNames) {
  // A set gives each row a logarithmic lookup and collapses repeated names.
  const std::set<std::u16string> sNames(vNames.begin(), vNames.end());
  for (auto it = m_mSymbols.begin(); it != m_mSymbols.end(); ++it) {
    if (sNames.count(it->first) != 0) {
      it->second.dwActive = 1;
      // Every listed row gets one more request, also one already pending; unlisted rows lose all
      // their pending requests.
      ScheduleRow(it);
    } else {
      it->second.dwActive = 0;
      SetPending(it, 0);
    }
  }
}

bool CQXIndicatorsGroup::IsSymbolActive(const char16_t* pszName) const {
  const auto it = pszName != nullptr ? m_mSymbols.find(pszName) : m_mSymbols.end();
  return it != m_mSymbols.end() && (it->second.dwActive & 1) != 0;
}

int CQXIndicatorsGroup::GetPendingCount(const char16_t* pszName) const {
  const auto it = pszName != nullptr ? m_mSymbols.find(pszName) : m_mSymbols.end();
  return it != m_mSymbols.end() ? it->second.nPending : 0;
}

// Answers 1 whether or not the group has rows.
int CQXIndicatorsGroup::AddOwnerKey(int nOwnerKey) {
  for (auto& [strName, row] : m_mSymbols) row.pSymbol->AddOwnerKey(nOwnerKey);
  return 1;
}

int CQXIndicatorsGroup::RemoveOwnerKey(int nOwnerKey) {
  // The symbol refuses -1 and its own key itself.
  for (auto& [strName, row] : m_mSymbols) row.pSymbol->RemoveOwnerKey(nOwnerKey);
  return 1;
}

void CQXIndicatorsGroup::PropagateAllChanges() {
  for (auto& [strName, row] : m_mSymbols) row.pSymbol->PropagateChanges();
}

std::u16string CQXIndicatorsGroup::NextPositionName() {
  std::u16string strName = u"Pos";
  for (const char c : std::to_string(m_nNextPosition)) strName += static_cast<char16_t>(c);
  // The counter stops at the last value a saved document can bring back.
  if (IsValidPositionCounter(m_nNextPosition + 1)) ++m_nNextPosition;
  return strName;
}

// --- point value ---

int CQXIndicatorsGroup::SetPointValue(const char16_t* pszSymbol, double dValue) {
  // Positions carry no point value and answer 0; an unknown name or an empty group answers 1
  // without scheduling anything.
  if (IsPositions()) return 0;
  if (pszSymbol != nullptr) {
    CSymbol* pSymbol = FindSymbol(pszSymbol);
    if (pSymbol == nullptr) return 1;
    pSymbol->SetPointValue(dValue);
  } else {
    if (m_mSymbols.empty()) return 1;
    for (auto& [strName, row] : m_mSymbols) row.pSymbol->SetPointValue(dValue);
  }
  ScheduleCalculation(pszSymbol);
  return 1;
}

bool CQXIndicatorsGroup::GetPointValue(const char16_t* pszSymbol, double* pdValue) const {
  if (IsPositions() || pdValue == nullptr) return false;
  const CSymbol* pSymbol = FindSymbol(pszSymbol);
  if (pSymbol == nullptr) return false;
  *pdValue = pSymbol->GetPointValue();
  return true;
}

// --- scheduling ---

void CQXIndicatorsGroup::ScheduleCalculation(const char16_t* pszSymbol) {
  // A named row is scheduled even when inactive; without a name only active rows are.
  if (pszSymbol != nullptr) {
    const auto it = m_mSymbols.find(pszSymbol);
    if (it != m_mSymbols.end()) ScheduleRow(it);
    return;
  }
  for (auto it = m_mSymbols.begin(); it != m_mSymbols.end(); ++it) {
    if (it->second.dwActive & 1) ScheduleRow(it);
  }
}

void CQXIndicatorsGroup::ScheduleConcernedRows(int nKind, const char16_t* pszSymbol) {
  if (pszSymbol == nullptr) {
    ScheduleCalculation(nullptr);
    return;
  }
  // When the named row alone can be concerned, one lookup replaces asking every row.
  if (OnlyTheNamedRowAnswers(nKind, pszSymbol)) {
    const auto it = m_mSymbols.find(pszSymbol);
    if (it != m_mSymbols.end() && (it->second.dwActive & 1) != 0 && it->second.pSymbol->IsSymbol(nKind, pszSymbol))
      ScheduleRow(it);
    return;
  }
  for (auto it = m_mSymbols.begin(); it != m_mSymbols.end(); ++it) {
    if ((it->second.dwActive & 1) != 0 && it->second.pSymbol->IsSymbol(nKind, pszSymbol)) ScheduleRow(it);
  }
}

void CQXIndicatorsGroup::ScheduleRow(SymbolMap::iterator it) {
  // Each call adds one request and posts one calculation request to the instance, so two calls on
  // a row count 2 and post twice.
  SetPending(it, it->second.nPending + 1);
  if (m_pInstance != nullptr) m_pInstance->ScheduleCalculate(m_nKind);
}

bool CQXIndicatorsGroup::tagMOSTPENDINGFIRST::operator()(SymbolMap::iterator a, SymbolMap::iterator b) const {
  // More requests come first and equal counts fall back to name order: A with 1, B and C with 3
  // order as B, C, A.
  if (a->second.nPending != b->second.nPending) return a->second.nPending > b->second.nPending;
  return SymbolMap::key_compare()(a->first, b->first);
}

void CQXIndicatorsGroup::SetPending(SymbolMap::iterator it, int nCount) {
  // The count is part of the row's place in the order: out of it before the count changes.
  m_sPendingRows.erase(it);
  it->second.nPending = nCount;
  // A count of 0 leaves the row out of the set, so only rows with requests are candidates.
  if (nCount > 0) m_sPendingRows.insert(it);
}

CSymbol* CQXIndicatorsGroup::CalculateSymbol(const char16_t* pszSymbol) {
  auto chosen = m_mSymbols.end();
  if (pszSymbol != nullptr) {
    // A named row is calculated whether or not it has pending requests.
    chosen = m_mSymbols.find(pszSymbol);
  } else if (!m_sPendingRows.empty()) {
    chosen = *m_sPendingRows.begin();  // the most requests, the first in name order among equals
  }
  if (chosen == m_mSymbols.end()) return nullptr;
  const std::u16string strName = chosen->first;
  CSymbol* pSymbol = chosen->second.pSymbol.get();
  // A copy: the calculation must not see the active list change under it.
  const std::vector<int> vColumns = m_vActiveColumns;
  pSymbol->CalculateColumns(vColumns);
  // Looked up again by name: the row is cleared only if it is still there.
  const auto after = m_mSymbols.find(strName);
  if (after != m_mSymbols.end()) SetPending(after, 0);
  return pSymbol;
}

// --- values ---

bool CQXIndicatorsGroup::AnswerNetPosition(const char16_t* pszSymbol, const char16_t* pszPosition,
                                           CValueRecord* pOut) const {
  // Only asset and option groups answer a net position; pszColumn is then taken as the name of a
  // row of the positions group.
  if (m_nKind != COLUMN_KIND_ASSET && m_nKind != COLUMN_KIND_OPTION) return false;
  const CQXIndicatorsGroup* pPositions = GroupOfKind(COLUMN_KIND_POSITION);
  CSymbol* pPosition = pPositions != nullptr ? pPositions->FindSymbol(pszPosition) : nullptr;
  // The row answers only if it implements INetPositionSource; a missing row casts to null and
  // answers false.
  auto* pSource = dynamic_cast<INetPositionSource*>(pPosition);
  if (pSource == nullptr || pszSymbol == nullptr) return false;
  return pSource->GetNetPosition(pszSymbol, pOut);
}

bool CQXIndicatorsGroup::GetFieldValue(const char16_t* pszSymbol, const char16_t* pszColumn, CValueRecord* pOut,
                                       bool bCalculate, int nOwnerKey) {
  if (pOut == nullptr) return false;
  const int nColumn = GetColumnIndex(pszColumn);
  if (nColumn < 0) return AnswerNetPosition(pszSymbol, pszColumn, pOut);
  // An empty group asked with no name answers a template record: the one at the index GetColumn
  // writes into nFollowed when it returns a column, else the column's own.
  if (pszSymbol == nullptr && m_mSymbols.empty()) {
    int nFollowed = nColumn;
    const bool bFollowed = GetColumn(nFollowed, true) != nullptr;
    *pOut = m_vTemplates[static_cast<std::size_t>(bFollowed ? nFollowed : nColumn)];
    return true;
  }
  // With no name the first row in key order answers.
  CSymbol* pSymbol = pszSymbol != nullptr ? FindSymbol(pszSymbol) : GetFirstSymbol();
  if (pSymbol == nullptr) return false;
  pSymbol->CopyValueRecord(nColumn, bCalculate, nOwnerKey, pOut);
  return true;
}

int CQXIndicatorsGroup::SetFieldValue(const char16_t* pszSymbol, const char16_t* pszColumn, const CValueRecord* pRecord,
                                      int nOwnerKey, bool bNotify) {
  // A named row that is missing is ignored, and the answer is 1 in every case.
  if (pszSymbol != nullptr) {
    if (CSymbol* pSymbol = FindSymbol(pszSymbol)) pSymbol->SetField(pszColumn, pRecord, true, nOwnerKey, bNotify);
    return 1;
  }
  // Collected first: storing may reach other rows through their dependants.
  std::vector<CSymbol*> vSymbols;
  GetSymbols(vSymbols);
  for (CSymbol* pSymbol : vSymbols) pSymbol->SetField(pszColumn, pRecord, true, nOwnerKey, bNotify);
  return 1;
}

void CQXIndicatorsGroup::CalculateContinuous(const char16_t* pszSymbol, const char16_t* pszColumn,
                                             ICalcContinuousSink* pSink, int nOwnerKey) {
  // Lookups are passed on unchecked: an unknown symbol arrives as null.
  CalculateContinuousOn(FindSymbol(pszSymbol), GetColumnIndex(pszColumn), pSink, nOwnerKey);
}
