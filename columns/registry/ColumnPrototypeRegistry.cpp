/*
 * Keeps column prototypes in a map from kind to a name-ordered map of owned prototypes. Register
 * fills it, GetPrototypes reads it, and Unregister and Clear empty it one entry at a time.
 */
#include "columns/registry/ColumnPrototypeRegistry.h"

bool CColumnPrototypeRegistry::Register(const CIndicatorColumnBase& column) {
  std::unique_ptr<IIndicatorColumn> pPrototype(column.CreateInstance());
  const auto* pBase = dynamic_cast<const CIndicatorColumnBase*>(pPrototype.get());
  if (!pBase) return false;
  const int nKind = pBase->GetKind();
  // The kind comes from the freshly made prototype and the name from the passed column.
  // insert_or_assign deletes any earlier prototype of that name through its unique_ptr.
  m_mKinds[nKind].insert_or_assign(std::u16string(column.GetName()), std::move(pPrototype));
  return true;
}

void CColumnPrototypeRegistry::GetPrototypes(int nKind, std::vector<IIndicatorColumn*>& vColumns) const {
  const auto kind = m_mKinds.find(nKind);
  if (kind == m_mKinds.end()) return;
  for (const auto& [name, pPrototype] : kind->second) vColumns.push_back(pPrototype.get());
}

int CColumnPrototypeRegistry::Unregister(std::u16string_view name, int nKind) {
  const auto kind = m_mKinds.find(nKind);
  if (kind == m_mKinds.end()) return 0;
  const auto entry = kind->second.find(name);
  if (entry != kind->second.end()) kind->second.erase(entry);
  if (kind->second.empty()) m_mKinds.erase(kind);
  return 1;
}

void CColumnPrototypeRegistry::Clear() {
  while (!m_mKinds.empty()) {
    const auto& [nKind, names] = *m_mKinds.begin();
    const std::u16string name = names.begin()->first;  // a copy: the entry is about to go
    // Unregister cannot answer 0 here because the kind was just found at begin(); the break only
    // stops an endless loop.
    if (Unregister(name, nKind) == 0) break;
  }
}

CColumnPrototypeRegistry& GetColumnPrototypeRegistry() {
  static CColumnPrototypeRegistry* const pRegistry = new CColumnPrototypeRegistry();
  return *pRegistry;
}
