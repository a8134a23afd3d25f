#pragma once
// The catalogue of column classes: the program has each engine start register one prototype of each.

class CColumnPrototypeRegistry;

// Registers a prototype of every column class of every kind. Names are unique within a kind, so
// the order of registration does not matter and a second run replaces each prototype with a new
// one.
void RegisterColumnClasses(CColumnPrototypeRegistry& registry);
