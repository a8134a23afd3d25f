#pragma once
// CPositionSymbol: the row of one position. Its bars are not built from quotes (resolution 0); what
// it holds beyond the base symbol (trades, holdings, legs) comes with the position maths.

#include "engine/symbols/Symbol.h"

class CPositionSymbol : public CSymbol {
 public:
  CPositionSymbol(const char16_t* pszName, ISymbolGroup* pGroup, int nOwnerKey);
};
