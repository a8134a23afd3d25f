#pragma once
// Tells the engine to register the whole column catalogue's prototypes at each engine start. Called
// once at start-up, before the first engine start.

void RegisterColumnCatalogue();
