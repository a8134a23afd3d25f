#pragma once
// What start-up and shut-down need of the calculation engine: start it and keep the application's
// data source registered with it. The process's engine manager stands behind it in the program;
// tests put a recording stand-in in its place.

#include <memory>

class IDataVendor;

class IEngineAccess {
 public:
  virtual ~IEngineAccess() = default;
  // Gets the engine manager, which starts the engine thread on first use; false when it cannot run.
  virtual bool Start() = 0;
  virtual bool RegisterDataSource(IDataVendor* pSource) = 0;
  // After this the engine no longer reaches the source, so its owner may delete it.
  virtual void UnregisterDataSource(IDataVendor* pSource) = 0;
};

// The process-wide engine manager.
std::unique_ptr<IEngineAccess> ProcessEngineAccess();
