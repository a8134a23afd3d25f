#pragma once
// Prices and ranges of one bar, read from the base series of the context's store.

#include <functional>

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// High - Low.
CBarSeries* Range(const CCalcContext* context);
// (Open + High + Low + Close) / 4, or (High + Low + Close) / 3 when Open is 0.
CBarSeries* AvgPrice(const CCalcContext* context);
// AvgPrice of the bars 0 .. count - 1 back from the context's bar, written and valued as AvgPrice
// called on each shifted context would, under a single scope; `take` gets each bar's distance and
// value, nearest bar first. Nothing is written when count is 0 or below.
void EachAvgPrice(const CCalcContext* context, int count, const std::function<void(int, const CCalcValue&)>& take);
// The higher of High and the previous Close; needs a previous bar.
CBarSeries* TrueHigh(const CCalcContext* context);
// The lower of Low and the previous Close; needs a previous bar.
CBarSeries* TrueLow(const CCalcContext* context);
// TrueHigh - TrueLow; needs a previous bar.
CBarSeries* TrueRange(const CCalcContext* context);
