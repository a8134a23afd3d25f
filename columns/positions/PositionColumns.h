#pragma once
// The eighteen columns of the positions group: each shows one figure of a position (its status,
// strategy name, money in and out, gross and theoretical profit and loss, maximum gain and loss,
// money greeks, days to expiration, a description of its legs, and an initial margin that is never
// filled). The aggregating ones also combine their values over the positions of one owner for the
// positions grid's "Summary" row. None has inputs.

#include "columns/base/IndicatorColumnBase.h"

template <class TColumn>
class TPositionColumn : public CIndicatorColumnBase {
 public:
  TPositionColumn() : CIndicatorColumnBase(COLUMN_KIND_POSITION, &TColumn::Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TColumn>(); }
};

#define VELMORA_POSITION_COLUMN(CLASS)                                             \
  class CLASS final : public TPositionColumn<CLASS> {                              \
   public:                                                                         \
    static void Describe(CColumnDescriber& describer);                             \
                                                                                   \
   protected:                                                                      \
    bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override; \
  }

#define VELMORA_AGGREGATING_POSITION_COLUMN(CLASS)                                 \
  class CLASS final : public TPositionColumn<CLASS> {                              \
   public:                                                                         \
    static void Describe(CColumnDescriber& describer);                             \
    bool Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) override;  \
                                                                                   \
   protected:                                                                      \
    bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override; \
  }

VELMORA_POSITION_COLUMN(CPositionStatusColumn);                    // 0 "Position Status"
VELMORA_POSITION_COLUMN(CPositionIDColumn);                        // 1 "Position ID"
VELMORA_AGGREGATING_POSITION_COLUMN(CGrossInActualColumn);         // 2 "Gross In Actual"
VELMORA_AGGREGATING_POSITION_COLUMN(CGrossOutActualColumn);        // 3 "Gross Out Actual"
VELMORA_AGGREGATING_POSITION_COLUMN(CGrossPLColumn);               // 4 "Gross P&L"
VELMORA_AGGREGATING_POSITION_COLUMN(CMaxGainLossColumn);           // 5 "Max Gain-Loss"
VELMORA_AGGREGATING_POSITION_COLUMN(CPositionDeltaDollarColumn);   // 6 "Position Delta$"
VELMORA_AGGREGATING_POSITION_COLUMN(CPositionGammaDollarColumn);   // 7 "Position Gamma$"
VELMORA_AGGREGATING_POSITION_COLUMN(CPositionThetaDollarColumn);   // 8 "Position Theta$"
VELMORA_AGGREGATING_POSITION_COLUMN(CPositionVegaDollarColumn);    // 9 "Position Vega$"
VELMORA_AGGREGATING_POSITION_COLUMN(CDaysToNearExpirationColumn);  // 10 "Days to Near Expiration"
VELMORA_AGGREGATING_POSITION_COLUMN(CDaysToFarExpirationColumn);   // 11 "Days to Far Expiration"
VELMORA_POSITION_COLUMN(CTheoreticalPLColumn);                     // 12 "Theoretical P&L"
VELMORA_POSITION_COLUMN(CComplexTheoreticalPLColumn);              // 13 "Theoretical  P&L"
VELMORA_POSITION_COLUMN(CPositionDescriptionColumn);               // 14 "Position Description"
VELMORA_POSITION_COLUMN(CInitialMarginColumn);                     // 15 "Initial Margin"
VELMORA_AGGREGATING_POSITION_COLUMN(CGrossOutSimpleColumn);        // 16 "Gross Out Simple"
VELMORA_AGGREGATING_POSITION_COLUMN(CGrossOutComplexColumn);       // 17 "Gross Out Complex"

#undef VELMORA_POSITION_COLUMN
#undef VELMORA_AGGREGATING_POSITION_COLUMN

class CColumnPrototypeRegistry;

// One prototype of each of the eighteen classes.
void RegisterPositionColumns(CColumnPrototypeRegistry& registry);
