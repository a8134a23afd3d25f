#pragma once
// The part every engine instance of the tests shares: the asset, options and positions groups, made
// from a registry of columns and emptied last to first, and the answers of an instance that has no
// data source, no refresh timer and no series. A test instance derives from it, decides how it takes
// calculation requests and what else it records, and calls DestroyGroups in its own destructor, while
// it can still take the groups' last notifications.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/groups/GroupInstance.h"
#include "engine/groups/IndicatorsGroup.h"

class CColumnPrototypeRegistry;

class CTestGroupsInstance : public IGroupInstance {
 public:
  CTestGroupsInstance(const CTestGroupsInstance&) = delete;
  CTestGroupsInstance& operator=(const CTestGroupsInstance&) = delete;

  // --- IGroupInstance ---
  CQXIndicatorsGroup* GetIndicatorsGroup(int nKind) const override;
  // A rescheduling change schedules every group again.
  void NotifySymbolsChanged(int nKind, bool bReschedule) override;
  void NotifyColumnsChanged(int) override {}
  ISymbolGroup* GetGroup(int nKind) const override { return GetIndicatorsGroup(nKind); }
  IDataVendor* GetDataSource() const override { return nullptr; }
  int GetRefreshInterval() const override { return 0; }
  void NotifyValuesChanged(int, const char16_t*, const char16_t*, int) override {}
  std::vector<std::int32_t> GetSeriesMonthStarts() const override { return {}; }

 protected:
  CTestGroupsInstance() = default;
  ~CTestGroupsInstance() = default;

  // Makes the three groups and gives them the registry's columns.
  void CreateGroups(const CColumnPrototypeRegistry& prototypes);
  // Passes over every group until a whole pass adds nothing.
  void ResolveAllDependencies();
  // The engine's passes: another pass only while every group still adds something.
  void ResolveDependenciesAsEngine();
  // Removes every row and column, positions first.
  void EmptyGroups();
  // Empties the groups, then destroys them, positions first.
  void DestroyGroups();
  // Schedules every row of every group.
  void ScheduleAllGroups();

  // 0 the asset group, 1 the options, 2 the positions.
  CQXIndicatorsGroup& Group(std::size_t nIndex) const { return *m_groups[nIndex]; }

 private:
  std::array<std::unique_ptr<CQXIndicatorsGroup>, 3> m_groups;
};
