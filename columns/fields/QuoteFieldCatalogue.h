#pragma once
// The quote field columns in the catalogue of column classes.

class CColumnPrototypeRegistry;

// Registers a prototype of each of the 25 quote field classes of the asset and options groups.
void RegisterQuoteFieldColumns(CColumnPrototypeRegistry& registry);
