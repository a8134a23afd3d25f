#include "engine/manager/ColumnPrototypes.h"

#include "columns/catalogue/ColumnClasses.h"
#include "columns/registry/ColumnPrototypeRegistry.h"

// A second engine start registers again; the registry deletes the prototypes it replaces.
void RegisterColumnPrototypes() { RegisterColumnClasses(GetColumnPrototypeRegistry()); }
