/*
 * Band and range indicators built on the averaging functions and TrueRange. BollingerBand and
 * KeltnerChannel offset a MovingAverage, by StdDev multiples or by a factor times AvgTrueRange.
 * AvgTrueRange averages TrueRange results, and Volatility smooths TrueRange using its own previous
 * value.
 */
#include "engine/indicators/BandFunctions.h"

#include "engine/indicators/AverageFunctions.h"
#include "engine/indicators/FunctionCall.h"
#include "engine/indicators/PriceFunctions.h"

void BollingerBand(CBarSeries* price, const CCalcValue& length, const CCalcValue& devsUp, const CCalcValue& devsDown,
                   CCalcValue& bottom, CCalcValue& top, const CCalcContext* context) {
  bottom = CCalcValue(0);
  top = CCalcValue(0);
  // HasHistory rather than RequireHistory, so too few bars return the zeros before any call is
  // opened.
  if (!context->HasHistory()) return;
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"BollingerBand", {price->NameHash(), length.ToInt()});
  CBarSeries* deviation = call.Series(u"StdDev");
  CBarSeries* average = call.Series(u"MovingAverage");
  *deviation = StdDev(price, length, context)->Current();
  *average = MovingAverage(price, length, context)->Current();
  // Trace: average 100 and deviation 2 with devsUp 2 and devsDown -2 give top 104 and bottom 96.
  top = average->Current() + devsUp * deviation->Current();
  bottom = average->Current() + devsDown * deviation->Current();
}

CBarSeries* AvgTrueRange(const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"AvgTrueRange", {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  if (call.CurrentBar() == CCalcValue(1)) {
    // The true ranges of the earlier bars of the first window are computed nowhere else here.
    const int count = LoopCount(length);
    // The loop starts at 1 because the bar itself (shift 0) is computed by the TrueRange call
    // below.
    for (int i = 1; i < count; ++i) {
      const CCalcContext shifted = context->Shifted(i);
      TrueRange(&shifted);
    }
  }
  *result = MovingAverage(TrueRange(context), length, context)->Current();
  return result;
}

CBarSeries* Volatility(const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"Volatility", {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  const CCalcValue currentBar = call.CurrentBar();
  // Bars numbered 0 or earlier leave the result unwritten. So does length 0, which would divide by
  // zero below.
  if (!(currentBar >= CCalcValue(1)) || length == CCalcValue(0)) return result;
  const CCalcValue trueRange = TrueRange(context)->Current();
  if (currentBar == CCalcValue(1)) {
    *result = trueRange;
  } else {
    *result = ((length - CCalcValue(1)) * At(result, 1) + trueRange) / length;
  }
  return result;
}

CBarSeries* KeltnerChannel(CBarSeries* price, const CCalcValue& length, const CCalcValue& factor,
                           const CCalcContext* context) {
  // The factor is part of the key, so channels that differ only in factor get separate series.
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d~%f">, u"KeltnerChannel",
                     {price->NameHash(), length.ToInt(), factor.AsDouble()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  const CCalcValue average = MovingAverage(price, length, context)->Current();
  *result = average + AvgTrueRange(length, context)->Current() * factor;
  return result;
}
