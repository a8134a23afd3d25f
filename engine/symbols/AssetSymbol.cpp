/*
 * Constructs the underlying's symbol as an asset-kind symbol and records its point value.
 */
#include "engine/symbols/AssetSymbol.h"

CAssetSymbol::CAssetSymbol(const char16_t* pszName, int nBarResolution, int nInterval, ISymbolGroup* pGroup,
                           int nOwnerKey, double dPointValue)
    : CSymbol(pszName, SYMBOL_KIND_ASSET, nBarResolution, nInterval, pGroup, nOwnerKey) {
  StorePointValue(dPointValue);
}
