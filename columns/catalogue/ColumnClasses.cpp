#include "columns/catalogue/ColumnClasses.h"

#include "columns/registry/ColumnPrototypeRegistry.h"

// Each column family adds its classes here, one RegisterPrototypeOf<CClass>(registry) line each.
void RegisterColumnClasses(CColumnPrototypeRegistry& registry) { static_cast<void>(registry); }
