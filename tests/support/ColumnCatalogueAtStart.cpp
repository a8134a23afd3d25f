// Linked into a test program whose engine starts take every column class of the catalogue, as the
// program's do: enters the catalogue's registration before main runs.

#include "columns/catalogue/ColumnClasses.h"
#include "engine/manager/ColumnPrototypes.h"

namespace {

[[maybe_unused]] const bool g_catalogueEntered = (SetColumnPrototypeRegistration(RegisterColumnClasses), true);

}  // namespace
