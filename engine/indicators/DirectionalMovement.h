#pragma once
// Wilder's directional movement family and the commodity selection index.

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// Plus directional indicator: 100 x smoothed plus movement / smoothed true range over n bars.
CBarSeries* DMIPlus(const CCalcValue& length, const CCalcContext* context);
// Minus directional indicator, the twin of DMIPlus.
CBarSeries* DMIMinus(const CCalcValue& length, const CCalcContext* context);
// Directional movement index: 100 x |DI+ - DI-| / (DI+ + DI-).
CBarSeries* DMI(const CCalcValue& length, const CCalcContext* context);
// Average directional movement: the plain average of the DMI values while fewer than n exist,
// smoothed with weight 1 / n from then on.
CBarSeries* ADX(const CCalcValue& length, const CCalcContext* context);
// The mean of ADX now and n - 1 bars before (or on the first computable bar while fewer exist).
CBarSeries* ADXR(const CCalcValue& length, const CCalcContext* context);
// Commodity selection index: ADXR x average true range x 100 / (sqrt(margin) x (150 + commission)).
CBarSeries* CSI(const CCalcValue& margin, const CCalcValue& commission, const CCalcValue& length,
                const CCalcContext* context);
