#pragma once
// Momentum, rates of change and trend oscillators.

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// p[0] - p[n].
CBarSeries* Momentum(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// (p[0] / p[n] - 1) x 100, integer 0 when p[n] is 0.
CBarSeries* ROC(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// The price less its moving average of n / 2 + 1 bars before.
CBarSeries* Detrend(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// Fast exponential average less slow exponential average.
CBarSeries* MACD(CBarSeries* price, const CCalcValue& fastLength, const CCalcValue& slowLength,
                 const CCalcContext* context);
// Fast running-sum average less slow running-sum average.
CBarSeries* PriceOscillator(CBarSeries* price, const CCalcValue& fastLength, const CCalcValue& slowLength,
                            const CCalcContext* context);
// The change, times 10000, of the triple exponential average of the price's logarithm.
CBarSeries* TRIX(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// Sum of the smoothed range over the sum length, divided by its second smoothing.
CBarSeries* MassIndex(const CCalcValue& smoothingLength, const CCalcValue& sumLength, const CCalcContext* context);
// Root mean square of the percentage drawdowns (rounded to 2 decimals) from the running high.
CBarSeries* UlcerIndex(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
