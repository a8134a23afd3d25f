#pragma once
// Volume-weighted lines.

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// Accumulation/distribution on the open-to-close move: adds (Close - Open) / Range x volume.
CBarSeries* AccumDist(CBarSeries* volume, const CCalcContext* context);
// Fast less slow exponential average of the accumulation/distribution line.
CBarSeries* ChaikinOsc(CBarSeries* volume, const CCalcValue& fastLength, const CCalcValue& slowLength,
                       const CCalcContext* context);
// On-balance volume from the first computable bar of the window (value 0 there) to the context's bar.
CBarSeries* OBV(const CCalcContext* context);
