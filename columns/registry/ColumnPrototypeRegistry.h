#pragma once
// CColumnPrototypeRegistry: one prototype of every column class, by kind and name. The engine start
// fills it before the engine thread exists; each indicator group then clones the prototypes of its
// kind, in name order. Names are ordered by UTF-16 code units, so case-sensitively with upper case
// first. The registry owns its prototypes. It has no lock: it is filled before the engine thread
// starts and only read on that thread afterwards.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "columns/base/IndicatorColumnBase.h"

class CColumnPrototypeRegistry {
 public:
  CColumnPrototypeRegistry() = default;
  ~CColumnPrototypeRegistry() { Clear(); }
  CColumnPrototypeRegistry(const CColumnPrototypeRegistry&) = delete;
  CColumnPrototypeRegistry& operator=(const CColumnPrototypeRegistry&) = delete;

  // Stores a new default object of the column's class (CreateInstance) under the new object's kind
  // and the column's name, replacing and deleting a prototype of that name and kind. The column
  // stays the caller's. False when no prototype could be made (nothing changes then).
  bool Register(const CIndicatorColumnBase& column);
  // Appends the prototypes of the kind to vColumns in name order; nothing for an absent kind. The
  // registry keeps them; callers clone them.
  void GetPrototypes(int nKind, std::vector<IIndicatorColumn*>& vColumns) const;
  // 0 when the kind is absent. Otherwise deletes the prototype of that name, if any, drops the
  // kind once it has no prototype left, and answers 1.
  int Unregister(std::u16string_view name, int nKind);
  // Deletes every prototype, kinds ascending and names in order.
  void Clear();

  bool HasKind(int nKind) const { return m_mKinds.count(nKind) != 0; }
  bool IsEmpty() const { return m_mKinds.empty(); }

 private:
  using NameMap = std::map<std::u16string, std::unique_ptr<IIndicatorColumn>, std::less<>>;
  std::map<int, NameMap> m_mKinds;  // a kind is present only while it has a prototype
};

// Registers the class's prototype the way the engine start does: a default object built on the
// stack, registered, and destroyed again.
template <class TColumn>
bool RegisterPrototypeOf(CColumnPrototypeRegistry& registry) {
  const TColumn column;
  return registry.Register(column);
}

// The process-wide registry. It is built on first use and deliberately never destroyed by static
// destruction, where it could be torn down while the engine thread, stopped only by the engine
// manager's own static destructor, still clones from it. The orderly shut-down empties it with
// Clear once the engine no longer builds instances.
CColumnPrototypeRegistry& GetColumnPrototypeRegistry();
