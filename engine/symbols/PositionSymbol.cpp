#include "engine/symbols/PositionSymbol.h"

CPositionSymbol::CPositionSymbol(const char16_t* pszName, ISymbolGroup* pGroup, int nOwnerKey)
    : CSymbol(pszName, SYMBOL_KIND_POSITION, 0, 0, pGroup, nOwnerKey) {}
