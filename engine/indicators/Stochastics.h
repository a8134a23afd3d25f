#pragma once
// Stochastic oscillators: where the close lies in the range of the last n bars, and its smoothings.

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// (Close - lowest Low) / (highest High - lowest Low) x 100 over n bars of the base series; integer 0
// when the range is not above 0.
CBarSeries* FastK(const CCalcValue& length, const CCalcContext* context);
// The same over the given high, low and close series.
CBarSeries* FastKCustom(CBarSeries* high, CBarSeries* low, CBarSeries* close, const CCalcValue& length,
                        const CCalcContext* context);
// FastK averaged over 3 bars.
CBarSeries* FastDClassic(const CCalcValue& length, const CCalcContext* context);
// FastKCustom smoothed by halves: R = R[1] + 0.5 x (FastKCustom - R[1]).
CBarSeries* FastDCustom(CBarSeries* high, CBarSeries* low, CBarSeries* close, const CCalcValue& length,
                        const CCalcContext* context);
// FastK averaged over the smoothing length.
CBarSeries* SlowKClassic(const CCalcValue& length, const CCalcValue& smoothing, const CCalcContext* context);
// FastDClassic averaged over the smoothing length.
CBarSeries* SlowDClassic(const CCalcValue& length, const CCalcValue& smoothing, const CCalcContext* context);
