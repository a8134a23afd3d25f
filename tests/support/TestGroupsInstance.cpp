/*
 * Keeps the three test groups in slots 0 to 2 for kinds 1 to 3. It makes them from a registry,
 * resolves their dependencies in two ways, and empties and destroys them positions first.
 * CreateGroups must run before the resolvers, which use every group without a null check.
 */
#include "tests/support/TestGroupsInstance.h"

#include "columns/registry/ColumnPrototypeRegistry.h"

CQXIndicatorsGroup* CTestGroupsInstance::GetIndicatorsGroup(int nKind) const {
  // Kind 1 maps to slot 0 and kind 3 to slot 2; any other kind, such as 0 or 4, gives null.
  return nKind >= 1 && nKind <= 3 ? m_groups[static_cast<std::size_t>(nKind - 1)].get() : nullptr;
}

void CTestGroupsInstance::NotifySymbolsChanged(int, bool bReschedule) {
  if (bReschedule) ScheduleAllGroups();
}

void CTestGroupsInstance::ScheduleAllGroups() {
  for (auto& pGroup : m_groups) {
    if (pGroup) pGroup->ScheduleCalculation(nullptr);
  }
}

void CTestGroupsInstance::CreateGroups(const CColumnPrototypeRegistry& prototypes) {
  m_groups[0] = std::make_unique<CQXIndicatorsGroup>(u"Asset", COLUMN_KIND_ASSET, this);
  m_groups[1] = std::make_unique<CQXIndicatorsGroup>(u"Options", COLUMN_KIND_OPTION, this);
  m_groups[2] = std::make_unique<CQXIndicatorsGroup>(u"Positions", COLUMN_KIND_POSITION, this);
  for (auto& pGroup : m_groups) pGroup->Initialize(prototypes);
}

void CTestGroupsInstance::ResolveAllDependencies() {
  bool bAdded = true;
  while (bAdded) {
    bAdded = false;
    // ResolveDependencies is called first, so every group is asked in each pass even after one has
    // added something.
    for (auto& pGroup : m_groups) bAdded = pGroup->ResolveDependencies() || bAdded;
  }
}

void CTestGroupsInstance::ResolveDependenciesAsEngine() {
  bool bAgain = true;
  while (bAgain) {
    for (auto& pGroup : m_groups) {
      // The loop ends at the first group in a pass that adds nothing.
      bAgain = pGroup->ResolveDependencies();
      if (!bAgain) break;
    }
  }
}

void CTestGroupsInstance::EmptyGroups() {
  // Goes backwards: positions, then options, then asset.
  for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
    if (!*it) continue;
    (*it)->RemoveAllSymbols();
    (*it)->RemoveAllColumns();
  }
}

void CTestGroupsInstance::DestroyGroups() {
  EmptyGroups();
  for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) it->reset();
}
