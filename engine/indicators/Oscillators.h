#pragma once
// Relative strength, commodity channel, money flow and the ultimate oscillator.

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// Wilder's relative strength with smoothing 1 / n, seeded from the n changes before the first
// computable bar; 0..100.
CBarSeries* RSI(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// Commodity channel index of High + Low + Close over n bars.
CBarSeries* CCI(const CCalcValue& length, const CCalcContext* context);
// Money flow index over n bars of average price times volume; an unchanged price counts as negative.
CBarSeries* MoneyFlow(const CCalcValue& length, const CCalcContext* context);
// Ultimate oscillator of three lengths, weighted 4 : 2 : 1 and divided by 7 (a fraction, not percent).
CBarSeries* UltimateOsc(const CCalcValue& shortLength, const CCalcValue& middleLength, const CCalcValue& longLength,
                        const CCalcContext* context);
