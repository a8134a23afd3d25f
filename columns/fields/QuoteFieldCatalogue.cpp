/*
 * Adds one prototype of each quote field column to the registry: the ten of the asset group, then
 * the fifteen of the options group, in the same order as their table in QuoteFieldColumns.cpp.
 */
#include "columns/fields/QuoteFieldCatalogue.h"

#include "columns/fields/QuoteFieldColumns.h"
#include "columns/registry/ColumnPrototypeRegistry.h"

// A class declared in QuoteFieldColumns.h but left out of this list has no prototype here, even
// though its kField is defined; a new quote field therefore needs a line in this function as well.
void RegisterQuoteFieldColumns(CColumnPrototypeRegistry& registry) {
  RegisterPrototypeOf<CAssetLastColumn>(registry);
  RegisterPrototypeOf<CAssetBidColumn>(registry);
  RegisterPrototypeOf<CAssetAskColumn>(registry);
  RegisterPrototypeOf<CAssetVolumeColumn>(registry);
  RegisterPrototypeOf<CAssetOpenInterestColumn>(registry);
  RegisterPrototypeOf<CAssetTradeDateColumn>(registry);
  RegisterPrototypeOf<CAssetTradeTimeColumn>(registry);
  RegisterPrototypeOf<CAssetAssetColumn>(registry);
  RegisterPrototypeOf<CAssetAskSizeColumn>(registry);
  RegisterPrototypeOf<CAssetBidSizeColumn>(registry);

  // The options group starts with CSymbolColumn, the only column in this list that reads no field
  // and so declares no dependency.
  RegisterPrototypeOf<CSymbolColumn>(registry);
  RegisterPrototypeOf<COptionLastColumn>(registry);
  RegisterPrototypeOf<COptionBidColumn>(registry);
  RegisterPrototypeOf<COptionAskColumn>(registry);
  RegisterPrototypeOf<COptionVolumeColumn>(registry);
  RegisterPrototypeOf<COptionOpenInterestColumn>(registry);
  RegisterPrototypeOf<COptionTradeDateColumn>(registry);
  RegisterPrototypeOf<COptionTradeTimeColumn>(registry);
  RegisterPrototypeOf<CStrikeColumn>(registry);
  RegisterPrototypeOf<CExpirationDateColumn>(registry);
  RegisterPrototypeOf<COpTypeColumn>(registry);
  RegisterPrototypeOf<COptionTypeColumn>(registry);
  RegisterPrototypeOf<COptionAssetColumn>(registry);
  RegisterPrototypeOf<COptionAskSizeColumn>(registry);
  RegisterPrototypeOf<COptionBidSizeColumn>(registry);
}
