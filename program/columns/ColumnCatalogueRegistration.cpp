// The column catalogue entered for the engine's starts.

#include "program/columns/ColumnCatalogueRegistration.h"

#include "columns/catalogue/ColumnClasses.h"
#include "engine/manager/ColumnPrototypes.h"

void RegisterColumnCatalogue() { SetColumnPrototypeRegistration(RegisterColumnClasses); }
