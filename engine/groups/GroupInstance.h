#pragma once
// What an indicator group needs of the engine instance that holds it, beyond what its symbols need:
// the groups of the three kinds (a column's dependencies are supplied by the group of their kind),
// and the instance's notifications and calculation requests. Engine thread only.

#include "engine/symbols/SymbolInstance.h"

class CQXIndicatorsGroup;

class IGroupInstance : public ISymbolInstance {
 public:
  // The instance's group of a kind (1 asset, 2 options, 3 positions), or null.
  virtual CQXIndicatorsGroup* GetIndicatorsGroup(int nKind) const = 0;
  // The rows of a kind changed; with bReschedule every active row of the three groups is first
  // scheduled for calculation.
  virtual void NotifySymbolsChanged(int nKind, bool bReschedule) = 0;
  // The columns of a kind changed.
  virtual void NotifyColumnsChanged(int nKind) = 0;
  // Posts one calculation request for the group of a kind; it arrives later as that group's
  // CalculateSymbol without a name.
  virtual void ScheduleCalculate(int nKind) = 0;

 protected:
  ~IGroupInstance() = default;
};
