#include "engine/indicators/VolumeFunctions.h"

#include <cmath>
#include <limits>

#include "engine/indicators/AverageFunctions.h"
#include "engine/indicators/FunctionCall.h"
#include "engine/indicators/PriceFunctions.h"

CBarSeries* AccumDist(CBarSeries* volume, const CCalcContext* context) {
  CFunctionCall call(context, u"%s~%d", {u"AccumDist", volume->NameHash()});
  CBarSeries* result = call.Result(u"AccumDist");
  const CCalcValue range = Range(context)->Current();
  const CCalcValue barVolume = At(volume, 0);
  if (range * barVolume <= CCalcValue(0)) {
    if (call.CurrentBar() != CCalcValue(0)) *result = At(result, 1);
    return result;
  }
  const CCalcValue move = At(call.Series(u"Close"), 0) - At(call.Series(u"Open"), 0);
  *result = At(result, 1) + move / range * barVolume;
  return result;
}

CBarSeries* ChaikinOsc(CBarSeries* volume, const CCalcValue& fastLength, const CCalcValue& slowLength,
                       const CCalcContext* context) {
  CFunctionCall call(context, u"%s~%d~%d~%d",
                     {u"ChaikinOsc", volume->NameHash(), fastLength.ToInt(), slowLength.ToInt()});
  CBarSeries* result = call.Result(u"ChaikinOsc");
  context->RequireHistory();
  if (call.CurrentBar() == CCalcValue(1)) {
    const CCalcValue longest = fastLength > slowLength ? fastLength : slowLength;
    const int count = LoopCount(longest);
    for (int l = 1; l < count; ++l) {
      const CCalcContext shifted = context->Shifted(l);
      AccumDist(volume->BarsAgo(l), &shifted);
    }
  }
  const CCalcValue slow = XAverage(AccumDist(volume, context), slowLength, context)->Current();
  *result = XAverage(AccumDist(volume, context), fastLength, context)->Current() - slow;
  return result;
}

// Evaluated as one loop over the window's bars rather than one level per bar: the value at the
// first computable bar is 0, and each later bar adds or subtracts its volume.
CBarSeries* OBV(const CCalcContext* context) {
  CFunctionCall call(context, u"OBV", {});
  CBarSeries* result = call.Result(u"OBV");
  const CCalcValue currentBar = call.CurrentBar();
  if (currentBar <= CCalcValue(1)) return result;
  const double steps = std::ceil(currentBar.AsDouble() - 1.0);
  const int barsAfterFirst = steps >= static_cast<double>(std::numeric_limits<int>::max())
                                 ? std::numeric_limits<int>::max()
                                 : static_cast<int>(steps);
  CBarSeries* close = call.Series(u"Close");
  CBarSeries* volume = call.Series(u"Volume");
  CCalcValue balance(0);
  for (int j = barsAfterFirst - 1; j >= 0; --j) {
    const CCalcValue today = At(close, j);
    const CCalcValue yesterday = At(close, j + 1);
    if (today > yesterday) {
      balance += At(volume, j);
    } else if (today < yesterday) {
      balance -= At(volume, j);
    }
  }
  *result = balance;
  return result;
}
