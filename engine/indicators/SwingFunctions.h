#pragma once
// Wilder's swing index and the parabolic stop and reverse.

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"

// Wilder's swing index of this bar against the previous one, scaled by the daily limit (10000 when
// the DailyLimit series holds 0).
CBarSeries* SwingIndex(const CCalcContext* context);
// The running sum of the swing index.
CBarSeries* AccumSwingIndex(const CCalcContext* context);
// The parabolic stop and reverse with the given acceleration step (capped at 0.2).
CBarSeries* Parabolic(const CCalcValue& accelerationFactor, const CCalcContext* context);
