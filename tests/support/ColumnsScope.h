#pragma once
// For tests of the real engine, which takes its columns from the process's column prototype
// registry and stores column inputs in the settings registry: for the life of the object the
// settings registry is a fresh folder of its own and the prototype registry holds only the columns
// the caller registers. Both are emptied and let go at the end.

#include <functional>

#include "columns/registry/ColumnPrototypeRegistry.h"
#include "tests/platform/registry/TempFolder.h"

class CColumnsScope {
 public:
  explicit CColumnsScope(const std::function<void(CColumnPrototypeRegistry&)>& registerColumns = nullptr);
  ~CColumnsScope();
  CColumnsScope(const CColumnsScope&) = delete;
  CColumnsScope& operator=(const CColumnsScope&) = delete;

 private:
  TempFolder m_registryFolder;
};
