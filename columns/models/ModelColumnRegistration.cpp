/*
 * Fills the registry with the option analytics. It registers the three model selectors, then the
 * eleven pricing, volatility and bid-ask model columns, and finally the option output columns
 * through RegisterOptionOutputColumns.
 */
#include "columns/models/ModelColumnRegistration.h"

#include "columns/models/BidAskModelColumns.h"
#include "columns/models/ModelSelectors.h"
#include "columns/models/PricingModelColumns.h"
#include "columns/models/VolatilityModelColumns.h"
#include "columns/options/OptionOutputColumns.h"
#include "columns/registry/ColumnPrototypeRegistry.h"

void RegisterModelColumns(CColumnPrototypeRegistry& registry) {
  // The three selectors come first. Their choice tables name the model columns registered after
  // them, by the names those columns give in Describe.
  RegisterPrototypeOf<CModelPriceColumn>(registry);
  RegisterPrototypeOf<CModelVolatilityColumn>(registry);
  RegisterPrototypeOf<CModelBidAskColumn>(registry);
  RegisterPrototypeOf<CBinomialModelColumn>(registry);
  RegisterPrototypeOf<CBlackScholesModelColumn>(registry);
  RegisterPrototypeOf<CBjerksundStenslandModelColumn>(registry);
  RegisterPrototypeOf<CBlackModelColumn>(registry);
  RegisterPrototypeOf<CImpliedWeightedAvgColumn>(registry);
  RegisterPrototypeOf<CSeriesImpliedWeightedAvgColumn>(registry);
  RegisterPrototypeOf<CStatisticalExtremeValueColumn>(registry);
  RegisterPrototypeOf<CStatisticalStandardDeviationColumn>(registry);
  RegisterPrototypeOf<CCloseOfOptionColumn>(registry);
  RegisterPrototypeOf<CRawBidAskColumn>(registry);
  RegisterPrototypeOf<CBidAskTheoreticalValueColumn>(registry);
  // The output columns come last, after the models and selectors whose results they present.
  RegisterOptionOutputColumns(registry);
}
