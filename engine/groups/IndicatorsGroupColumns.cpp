// The columns of CQXIndicatorsGroup: adding and removing them, the grid's active set, their
// descriptions, inputs and model choices, and their aggregation over the group.

#include <algorithm>
#include <set>

#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/persistence/ColumnInputs.h"

// AddColumn enters only each column's direct dependencies; the single ResolveDependencies pass
// afterwards adds the transitive entries, and a prototype whose name is already taken is skipped.
void CQXIndicatorsGroup::Initialize(const CColumnPrototypeRegistry& registry) {
  std::vector<IIndicatorColumn*> vPrototypes;
  registry.GetPrototypes(m_nKind, vPrototypes);
  for (const IIndicatorColumn* pPrototype : vPrototypes) AddColumn(pPrototype);
  ResolveDependencies();
}

void CQXIndicatorsGroup::Initialize() { Initialize(GetColumnPrototypeRegistry()); }

bool CQXIndicatorsGroup::AddColumn(const IIndicatorColumn* pPrototype) {
  // The prototype must derive from CIndicatorColumnBase, and a duplicate name is refused before
  // any instance is made.
  const auto* pBase = dynamic_cast<const CIndicatorColumnBase*>(pPrototype);
  if (pBase == nullptr || m_mColumnIndex.count(pBase->GetName()) != 0) return false;
  // Holding the new instance in a unique_ptr deletes it on the early return below when it is not a
  // CIndicatorColumnBase; once checked, ownership moves to a pointer of the derived type.
  std::unique_ptr<IIndicatorColumn> pMade(pPrototype->CreateInstance());
  auto* pColumn = dynamic_cast<CIndicatorColumnBase*>(pMade.get());
  if (pColumn == nullptr) return false;
  pMade.release();
  std::unique_ptr<CIndicatorColumnBase> pOwned(pColumn);
  // The user's stored inputs are loaded before the column is indexed and its outputs are copied as
  // the template.
  LoadColumnInputs(COLUMN_INPUTS_REGISTRY_PATH, *pOwned);

  // The new index is the column count before the push, so it equals the column's vector position:
  // with 5 columns the new one is index 5, and the template insert lands at the end.
  const int nIndex = GetColumnCount();
  m_mColumnIndex.emplace(pOwned->GetName(), nIndex);
  m_vColumns.push_back(std::move(pOwned));
  m_vTemplates.insert(m_vTemplates.begin() + nIndex, *pColumn->GetOutputs());
  // Each existing row gets a record at the same index, copied from the template, so row records
  // stay aligned with column indices.
  for (auto& [strName, row] : m_mSymbols) row.pSymbol->InsertColumn(nIndex, m_vTemplates[nIndex]);

  int nKind = 0;
  const char16_t* pszSupplied = nullptr;
  // Dependencies are enumerated from 0 until GetDependency answers false. Each is registered in
  // the supplier group under the supplied name, with this group's kind and the new index; a kind
  // with no group is skipped.
  for (unsigned i = 0; pColumn->GetDependency(i, &nKind, &pszSupplied); ++i) {
    if (CQXIndicatorsGroup* pSupplier = GroupOfKind(nKind)) pSupplier->AddDependant(pszSupplied, m_nKind, nIndex);
  }
  if (m_pInstance != nullptr) m_pInstance->NotifyColumnsChanged(m_nKind);
  return true;
}

bool CQXIndicatorsGroup::RemoveColumn(const char16_t* pszName) {
  const int nIndex = GetColumnIndex(pszName);
  if (nIndex < 0) return false;
  // The column is moved out before the erase, so its name and dependencies stay readable until the
  // reset below.
  std::unique_ptr<CIndicatorColumnBase> pColumn = std::move(m_vColumns[static_cast<std::size_t>(nIndex)]);
  m_vColumns.erase(m_vColumns.begin() + nIndex);
  m_mColumnIndex.erase(pColumn->GetName());
  // Indices above the removed one shift down by one: removing 2 of 5 makes 3 and 4 into 2 and 3.
  for (auto& [strName, nAt] : m_mColumnIndex) {
    if (nAt > nIndex) --nAt;
  }
  // The active list follows the new numbering, so that no other column is calculated in its place.
  std::erase(m_vActiveColumns, nIndex);
  for (int& nActive : m_vActiveColumns) {
    if (nActive > nIndex) --nActive;
  }
  m_vTemplates.erase(m_vTemplates.begin() + nIndex);
  for (auto& [strName, row] : m_mSymbols) row.pSymbol->RemoveColumn(nIndex);

  int nKind = 0;
  const char16_t* pszSupplied = nullptr;
  for (unsigned i = 0; pColumn->GetDependency(i, &nKind, &pszSupplied); ++i) {
    if (CQXIndicatorsGroup* pSupplier = GroupOfKind(nKind)) {
      pSupplier->RemoveDependant(pszSupplied, m_nKind, nIndex);
    }
  }
  // The column is destroyed only after its name (the erased key) and its dependencies are no
  // longer read.
  pColumn.reset();
  if (m_pInstance != nullptr) m_pInstance->NotifyColumnsChanged(m_nKind);
  return true;
}

void CQXIndicatorsGroup::RemoveAllColumns() {
  // Each pass removes the first name, and RemoveColumn always finds it and erases one entry, so
  // the loop ends.
  while (!m_mColumnIndex.empty()) {
    const std::u16string strFirst = m_mColumnIndex.begin()->first;
    RemoveColumn(strFirst.c_str());
  }
}

int CQXIndicatorsGroup::GetColumnIndex(const char16_t* pszName) const {
  // A null name answers -1, the same as an unknown one.
  if (pszName == nullptr) return -1;
  const auto it = m_mColumnIndex.find(pszName);
  return it != m_mColumnIndex.end() ? it->second : -1;
}

IIndicatorColumn* CQXIndicatorsGroup::GetColumnAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetColumnCount()) return nullptr;
  return m_vColumns[static_cast<std::size_t>(nIndex)].get();
}

unsigned CQXIndicatorsGroup::GetColumnFlags(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetColumnCount()) return 0;
  return m_vColumns[static_cast<std::size_t>(nIndex)]->GetFlags();
}

const char16_t* CQXIndicatorsGroup::ColumnName(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetColumnCount()) return nullptr;
  return m_vColumns[static_cast<std::size_t>(nIndex)]->GetName();
}

IIndicatorColumn* CQXIndicatorsGroup::GetColumn(int& nIndex, bool bFollow) const {
  IIndicatorColumn* pColumn = GetColumnAt(nIndex);
  // Out of range, without bFollow, or for a non-selector, the column at nIndex is returned and
  // nIndex is left untouched. Only one level is followed.
  if (pColumn == nullptr || !bFollow || (GetColumnFlags(nIndex) & COLUMN_FLAG_SELECTOR) == 0) return pColumn;
  const int nChosen = GetColumnIndex(pColumn->GetCurrentChoice());
  // An unknown choice answers null and leaves nIndex unchanged.
  if (nChosen < 0) return nullptr;
  nIndex = nChosen;
  return GetColumnAt(nChosen);
}

CIndicatorColumnBase* CQXIndicatorsGroup::FollowedColumn(const char16_t* pszName, int* pnIndex) const {
  int nIndex = GetColumnIndex(pszName);
  // An unknown name or an unresolved choice answers null without writing *pnIndex.
  if (nIndex < 0 || GetColumn(nIndex, true) == nullptr) return nullptr;
  if (pnIndex != nullptr) *pnIndex = nIndex;
  return m_vColumns[static_cast<std::size_t>(nIndex)].get();
}

void CQXIndicatorsGroup::SetActiveIndicator(const NameList& vNames) {
  const std::set<std::u16string> sNames(vNames.begin(), vNames.end());
  bool bChanged = false;
  // Columns are walked in name order, so newly wanted ones are appended in that order. Active ones
  // keep their place, and names the group lacks are ignored.
  for (const auto& [strName, nIndex] : m_mColumnIndex) {
    const bool bWanted = sNames.count(strName) != 0;
    const auto it = std::find(m_vActiveColumns.begin(), m_vActiveColumns.end(), nIndex);
    const bool bActive = it != m_vActiveColumns.end();
    if (bWanted && !bActive) {
      m_vActiveColumns.push_back(nIndex);
      bChanged = true;
    } else if (!bWanted && bActive) {
      m_vActiveColumns.erase(it);
      bChanged = true;
    }
  }
  // Rows are scheduled only when the active set actually changed.
  if (bChanged) ScheduleCalculation(nullptr);
}

int CQXIndicatorsGroup::GetColumnNames(NameList& vOut, bool bById, int) const {
  std::map<int, std::u16string> mById;
  // vOut is appended to, not cleared, and the answer is always 1.
  for (const auto& [strName, nIndex] : m_mColumnIndex) {
    const CIndicatorColumnBase& column = *m_vColumns[static_cast<std::size_t>(nIndex)];
    if (column.HasFlag(COLUMN_FLAG_HIDDEN)) continue;
    if (bById) {
      // emplace keeps an existing entry, so for each id the name met first survives.
      mById.emplace(column.GetId(), strName);  // one name per id: the first in name order
    } else {
      vOut.push_back(strName);
    }
  }
  for (const auto& [nId, strName] : mById) vOut.push_back(strName);
  return 1;
}

bool CQXIndicatorsGroup::GetColumnDescription(const char16_t* pszName, std::u16string& strOut) const {
  const int nIndex = GetColumnIndex(pszName);
  if (nIndex < 0) return false;
  const char16_t* pszDescription = m_vColumns[static_cast<std::size_t>(nIndex)]->GetDescription();
  // A null description becomes an empty string. The column is not followed, so a selector answers
  // its own description.
  strOut = pszDescription != nullptr ? pszDescription : u"";
  return true;
}

bool CQXIndicatorsGroup::GetColumnInputs(const char16_t* pszName, CFieldValueList& out) const {
  // The followed column is used, so a selector answers the inputs of its current choice.
  CIndicatorColumnBase* pColumn = FollowedColumn(pszName);
  if (pColumn == nullptr) return false;
  out = *pColumn->GetInputs();
  return true;
}

bool CQXIndicatorsGroup::GetColumnChoices(const char16_t* pszName, NameList& vChoices,
                                          std::u16string& strCurrent) const {
  const int nIndex = GetColumnIndex(pszName);
  if (nIndex < 0 || (GetColumnFlags(nIndex) & COLUMN_FLAG_SELECTOR) == 0) return false;
  const IIndicatorColumn* pSelector = GetColumnAt(nIndex);
  const char16_t* const* ppszChoices = pSelector->GetChoices();
  // The choices are a null-terminated array; a null array yields none, and vChoices is appended
  // to.
  for (; ppszChoices != nullptr && *ppszChoices != nullptr; ++ppszChoices) vChoices.emplace_back(*ppszChoices);
  const char16_t* pszCurrent = pSelector->GetCurrentChoice();
  strCurrent = pszCurrent != nullptr ? pszCurrent : u"";
  return true;
}

bool CQXIndicatorsGroup::SelectColumnChoice(const char16_t* pszName, const char16_t* pszChoice, bool bSchedule) {
  const int nIndex = GetColumnIndex(pszName);
  if (nIndex < 0) return false;
  // The dependants of the selector's name are invalidated whatever SelectChoice answers, and its
  // answer is returned.
  const bool bSelected = GetColumnAt(nIndex)->SelectChoice(pszChoice);
  InvalidateDependantSymbols(ColumnName(nIndex), nullptr, 0, 0);
  if (bSchedule) ScheduleCalculation(nullptr);
  return bSelected;
}

bool CQXIndicatorsGroup::SetIndicatorInput(const char16_t* pszName, const CFieldValueList& inputs) {
  int nIndex = -1;
  // nIndex receives the chosen column's index, so the restart hits the column whose inputs
  // changed.
  CIndicatorColumnBase* pColumn = FollowedColumn(pszName, &nIndex);
  if (pColumn == nullptr) return false;
  CFieldValueList& own = *pColumn->GetInputs();
  own.AssignValues(inputs);
  // Only a reported change is saved, restarts the column (nNewBars -1) and schedules every active
  // row.
  if (own.HasChanged()) {
    SaveColumnInputs(COLUMN_INPUTS_REGISTRY_PATH, *pColumn);
    InvalidateColumn(nIndex, 0, -1);
    ScheduleCalculation(nullptr);
  }
  return true;
}

bool CQXIndicatorsGroup::AggregateColumn(const char16_t* pszName, CValueRecord* pOut, int nOwnerKey) {
  CIndicatorColumnBase* pColumn = FollowedColumn(pszName);
  if (pColumn == nullptr || m_mSymbols.empty()) return false;
  // Aggregate is handed only the first row; an empty group answers false before reaching it.
  return pColumn->Aggregate(GetFirstSymbol(), pOut, nOwnerKey);
}
