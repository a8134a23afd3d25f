#pragma once
// The indicator function library: free functions that compute one indicator value for one bar of a
// column's series store. Each takes its series inputs standing at the caller's bar, its parameters as
// calculation values and the context last, and returns its result series standing at the context's
// bar. Too few bars and domain errors throw the calculation error (kCalcError).

#include "engine/indicators/AverageFunctions.h"
#include "engine/indicators/BandFunctions.h"
#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"
#include "engine/indicators/CalcMath.h"
#include "engine/indicators/CalcValue.h"
#include "engine/indicators/DirectionalMovement.h"
#include "engine/indicators/Oscillators.h"
#include "engine/indicators/PriceFunctions.h"
#include "engine/indicators/SeriesScope.h"
#include "engine/indicators/SeriesStore.h"
#include "engine/indicators/Stochastics.h"
#include "engine/indicators/SwingFunctions.h"
#include "engine/indicators/TrendFunctions.h"
#include "engine/indicators/VolumeFunctions.h"
