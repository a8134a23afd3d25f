#include "engine/manager/ColumnPrototypes.h"

// No column class exists yet; each family registers its prototypes here as it is added.
void RegisterColumnPrototypes() {}
