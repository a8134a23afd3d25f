#pragma once
// Sums, averages and extremes of a series over a length of bars.

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// p[0] + ... + p[n-1], from integer 0.
CBarSeries* Summation(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// The sum over n bars divided by n (an integer length of 0 is a calculation error).
CBarSeries* MovingAverage(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// The same average kept as a running sum, seeded on the first computable bar.
CBarSeries* AverageFC(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// Exponential average with factor 2 / (n + 1), seeded with the price on the first computable bar.
CBarSeries* XAverage(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// The highest value over n bars, starting from -999999 (p[0] when n <= 0).
CBarSeries* Highest(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// The lowest value over n bars, starting from 99999999 (p[0] when n <= 0).
CBarSeries* Lowest(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);
// Population standard deviation over n bars about their average (divisor n).
CBarSeries* StdDev(CBarSeries* price, const CCalcValue& length, const CCalcContext* context);

// The plain sum p[0] + ... over the loop count of n; shared by the functions above.
CCalcValue SumOfBars(CBarSeries* price, const CCalcValue& length);
