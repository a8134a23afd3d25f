#pragma once
// CAssetSymbol: the row of the underlying. It requests bar history for its indicator columns and
// its last price is every option's "RawAsset".

#include "engine/symbols/Symbol.h"

class CAssetSymbol : public CSymbol {
 public:
  // Throws std::invalid_argument for a bar interval IsValidBarInterval refuses.
  CAssetSymbol(const char16_t* pszName, int nBarResolution, int nInterval, ISymbolGroup* pGroup, int nOwnerKey,
               double dPointValue);

 protected:
  // The asset's answers need the instance (its data source, its groups).
  bool CanAnswer() const override { return GetInstance() != nullptr; }
};
