#pragma once
// Trades written briefly, for the tests and benchmarks of positions.

#include "engine/positions/Trade.h"

inline tagTRADE Buy(const char16_t* pszSymbol, int nUnits, double dPrice, int tTime = 0) {
  return {nUnits, dPrice, 1, tTime, pszSymbol};
}

inline tagTRADE Sell(const char16_t* pszSymbol, int nUnits, double dPrice, int tTime = 0) {
  return {nUnits, dPrice, 0, tTime, pszSymbol};
}
