/*
 * Builds the catalogue by calling each family's registration in turn: the quote fields, then the
 * technical indicator classes of the asset group one line each, then the option models with their
 * selectors and option outputs, and last the position columns. This function keeps no state of its
 * own, so every run makes all of these registration calls again.
 */
#include "columns/catalogue/ColumnClasses.h"

#include "columns/fields/QuoteFieldCatalogue.h"
#include "columns/models/ModelColumnRegistration.h"
#include "columns/positions/PositionColumns.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "columns/technical/CompositeColumns.h"
#include "columns/technical/SingleOutputColumns.h"

// Each column family adds its classes here, one RegisterPrototypeOf<CClass>(registry) line each.
void RegisterColumnClasses(CColumnPrototypeRegistry& registry) {
  // Casting the parameter to void changes nothing; every call below uses the registry as well.
  static_cast<void>(registry);
  // Quote fields of the asset and options groups.
  RegisterQuoteFieldColumns(registry);
  // Technical indicators of the asset group.
  RegisterPrototypeOf<CMovingAverageColumn>(registry);
  // Each line registers one class by its type. A technical column class that is not listed here
  // gets no prototype from this function.
  RegisterPrototypeOf<CXAverageColumn>(registry);
  RegisterPrototypeOf<CBollingerBandsColumn>(registry);
  RegisterPrototypeOf<CAverageTrueRangeColumn>(registry);
  RegisterPrototypeOf<CTrueRangeColumn>(registry);
  RegisterPrototypeOf<CDMIMinusColumn>(registry);
  RegisterPrototypeOf<CDMIPlusColumn>(registry);
  RegisterPrototypeOf<CADXColumn>(registry);
  RegisterPrototypeOf<CCCIColumn>(registry);
  RegisterPrototypeOf<CMACDColumn>(registry);
  RegisterPrototypeOf<CMomentumColumn>(registry);
  RegisterPrototypeOf<CMoneyFlowColumn>(registry);
  RegisterPrototypeOf<COnBalanceVolumeColumn>(registry);
  RegisterPrototypeOf<CPriceOscillatorColumn>(registry);
  RegisterPrototypeOf<CRateOfChangeColumn>(registry);
  RegisterPrototypeOf<CRSIColumn>(registry);
  RegisterPrototypeOf<CAccumulationDistributionColumn>(registry);
  RegisterPrototypeOf<CStochasticClassicColumn>(registry);
  RegisterPrototypeOf<CVolatilityColumn>(registry);
  RegisterPrototypeOf<CChaikinOscillatorColumn>(registry);
  RegisterPrototypeOf<CStochasticFastColumn>(registry);
  RegisterPrototypeOf<CParabolicColumn>(registry);
  RegisterPrototypeOf<CDetrendedPriceOscColumn>(registry);
  RegisterPrototypeOf<CTRIXColumn>(registry);
  RegisterPrototypeOf<CUlcerIndexColumn>(registry);
  RegisterPrototypeOf<CAccumulationSwingIndexColumn>(registry);
  RegisterPrototypeOf<CKeltnerChannelColumn>(registry);
  RegisterPrototypeOf<CMassIndexColumn>(registry);
  RegisterPrototypeOf<CUltimateOscillatorColumn>(registry);
  RegisterPrototypeOf<C52WeekHighLowColumn>(registry);
  RegisterPrototypeOf<CCommoditySelectionIndexColumn>(registry);
  // Option models, their selectors and the option output columns.
  RegisterModelColumns(registry);
  // Position figures of the positions group.
  RegisterPositionColumns(registry);
}
