// Start-up's access to the engine through the process's engine manager.

#include "program/startup/EngineAccess.h"

#include "engine/manager/EngineManager.h"

namespace {

class ProcessEngine final : public IEngineAccess {
 public:
  // Start only asks whether the engine runs; getting the manager is what starts its engine thread.
  bool Start() override { return GetEngineManager()->IsStarted(); }
  // Any nonzero answer of the manager's registration counts as success.
  bool RegisterDataSource(IDataVendor* pSource) override { return GetEngineManager()->RegisterDataSource(pSource) != 0; }
  void UnregisterDataSource(IDataVendor* pSource) override { GetEngineManager()->UnregisterDataSource(pSource); }
};

}  // namespace

std::unique_ptr<IEngineAccess> ProcessEngineAccess() { return std::make_unique<ProcessEngine>(); }
