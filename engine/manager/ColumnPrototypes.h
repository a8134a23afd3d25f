#pragma once

// The first step of the engine start: builds one prototype of every column class and hands each to
// the column prototype registry, from which every indicator group clones its columns. Runs on the
// thread of the first GetEngineManager caller, before the engine thread exists.
void RegisterColumnPrototypes();
