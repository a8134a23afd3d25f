#include "engine/manager/ColumnPrototypes.h"

#include <atomic>

#include "columns/registry/ColumnPrototypeRegistry.h"

namespace {

std::atomic<ColumnPrototypeRegistration> g_registration{nullptr};

}  // namespace

void SetColumnPrototypeRegistration(ColumnPrototypeRegistration registration) { g_registration.store(registration); }

ColumnPrototypeRegistration GetColumnPrototypeRegistration() { return g_registration.load(); }

// A second engine start registers again; the registry deletes the prototypes it replaces.
void RegisterColumnPrototypes() {
  if (ColumnPrototypeRegistration registration = g_registration.load()) registration(GetColumnPrototypeRegistry());
}
