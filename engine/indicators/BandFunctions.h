#pragma once
// Bands around an average and smoothed true ranges.

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// Average + devs x standard deviation for each band; both multipliers are added, so the lower band
// takes a negative one. Too few bars leave both bands at integer 0 without an error.
void BollingerBand(CBarSeries* price, const CCalcValue& length, const CCalcValue& devsUp, const CCalcValue& devsDown,
                   CCalcValue& bottom, CCalcValue& top, const CCalcContext* context);
// The moving average of the true range over n bars.
CBarSeries* AvgTrueRange(const CCalcValue& length, const CCalcContext* context);
// The true range smoothed with weight 1 / n, seeded with the true range on the first computable bar.
CBarSeries* Volatility(const CCalcValue& length, const CCalcContext* context);
// One Keltner band: the moving average plus factor x the average true range.
CBarSeries* KeltnerChannel(CBarSeries* price, const CCalcValue& length, const CCalcValue& factor,
                           const CCalcContext* context);
