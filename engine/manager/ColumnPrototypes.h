#pragma once

// The first step of the engine start: hands one prototype of every column class to the column
// prototype registry, from which every indicator group clones its columns. The engine knows no
// column class itself: the program tells it, before the first start, which routine registers them.
// Runs on the thread of the first GetEngineManager caller, before the engine thread exists.

class CColumnPrototypeRegistry;

// The routine that registers every column class's prototype in a registry.
using ColumnPrototypeRegistration = void (*)(CColumnPrototypeRegistry& registry);

// Installs the routine each engine start runs; null: the start registers nothing.
void SetColumnPrototypeRegistration(ColumnPrototypeRegistration registration);
ColumnPrototypeRegistration GetColumnPrototypeRegistration();

// Runs the installed routine on the process's registry; nothing without one.
void RegisterColumnPrototypes();
