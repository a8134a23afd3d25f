/*
 * Points the settings registry at the scope's own folder, empties the prototype registry, then
 * lets the caller register columns; teardown empties it and unsets the folder.
 */
#include "tests/support/ColumnsScope.h"

#include "platform/registry/Registry.h"

CColumnsScope::CColumnsScope(const std::function<void(CColumnPrototypeRegistry&)>& registerColumns) {
  plat::SetRegistryFolder(m_registryFolder.Path());
  CColumnPrototypeRegistry& registry = GetColumnPrototypeRegistry();
  registry.Clear();
  if (registerColumns) registerColumns(registry);
}

CColumnsScope::~CColumnsScope() {
  GetColumnPrototypeRegistry().Clear();
  plat::SetRegistryFolder({});
}
