/*
 * Averaging, extreme and deviation functions over a bar series. Each opens a CFunctionCall keyed
 * by its name, the series hash and the length, then writes into the result series it gets from the
 * call, plus any helper series. All but Summation require enough history first. SumOfBars supplies
 * the windowed sum to Summation and MovingAverage, and StdDev takes its mean from MovingAverage.
 */
#include "engine/indicators/AverageFunctions.h"

#include "engine/indicators/CalcMath.h"
#include "engine/indicators/FunctionCall.h"

CCalcValue SumOfBars(CBarSeries* price, const CCalcValue& length) {
  CCalcValue sum(0);
  const int count = LoopCount(length);
  for (const CCalcValue& value : NearestFirst(price, count)) sum += value;
  return sum;
}

CBarSeries* Summation(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  // Unlike the other functions here, Summation does not call RequireHistory.
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"Summation", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  *result = SumOfBars(price, length);
  return result;
}

CBarSeries* MovingAverage(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"MovingAverage", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  *result = SumOfBars(price, length) / length;
  return result;
}

// The running sum starts from the previous bar's sum, so recomputing the newest bar in place
// (a quote within the bar) gives the same value instead of adding the bar twice.
CBarSeries* AverageFC(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"AverageFC", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* sum = call.Series(u"Sum");
  // Trace with length 3 and prices 10, 11, 12, 13: the seeding bar (p0 12) sums to 33. The next
  // bar gives 33 + 13 - 10 = 36, which is 11 + 12 + 13.
  if (call.CurrentBar() == CCalcValue(1)) {
    *sum = SumOfBars(price, length);
  } else {
    *sum = At(sum, 1) + At(price, 0) - At(price, length.ToInt());
  }
  // With a length of 0 or less the result is left unwritten rather than divided.
  if (length > CCalcValue(0)) *result = sum->Current() / length;
  return result;
}

CBarSeries* XAverage(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"XAverage", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Series(u"XAverage");  // keeps the value carried from the bar before
  context->RequireHistory();
  // A length of -1 would make the factor 2 / 0, so the carried result is returned untouched.
  if (length + CCalcValue(1) == CCalcValue(0)) return result;
  CBarSeries* factor = call.Series(u"Factor");
  // The factor is written only on the seeding bar and read back later. Length 9 gives 0.2, so
  // result = 0.2 x p0 + 0.8 x the previous result.
  if (call.CurrentBar() <= CCalcValue(1)) {
    *factor = CCalcValue(2.0) / (length + CCalcValue(1));
    *result = At(price, 0);
  } else {
    const CCalcValue weight = factor->Current();
    *result = weight * At(price, 0) + (CCalcValue(1) - weight) * At(result, 1);
  }
  return result;
}

CBarSeries* Highest(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"Highest", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  // If every value is below -999999, the result stays -999999; Lowest likewise stays 99999999 when
  // every value is above it.
  CCalcValue best(-999999);
  for (const CCalcValue& value : NearestFirst(price, LoopCount(length))) {
    if (value > best) best = value;
  }
  if (length <= CCalcValue(0)) best = At(price, 0);
  *result = best;
  return result;
}

CBarSeries* Lowest(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"Lowest", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CCalcValue best(99999999);
  for (const CCalcValue& value : NearestFirst(price, LoopCount(length))) {
    if (value < best) best = value;
  }
  if (length <= CCalcValue(0)) best = At(price, 0);
  *result = best;
  return result;
}

CBarSeries* StdDev(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"StdDev", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* sumSqr = call.Series(u"SumSqr");
  CBarSeries* average = call.Series(u"Avg");
  *sumSqr = CCalcValue(0);
  *average = CCalcValue(0);
  if (length == CCalcValue(0)) return result;
  const CCalcValue mean = MovingAverage(price, length, context)->Current();
  *average = mean;
  CCalcValue squares(0);
  for (const CCalcValue& value : NearestFirst(price, LoopCount(length))) {
    const CCalcValue deviation = value - mean;
    squares += deviation * deviation;
  }
  *sumSqr = squares;
  *result = SquareRoot(squares / length);
  return result;
}
