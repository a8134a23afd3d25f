#include "engine/indicators/VolumeFunctions.h"

#include <algorithm>
#include <cmath>
#include <span>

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
  // Bars before the oldest one held read as integer 0 and change nothing, so the loop stops there
  // (a first computable bar that lies before the held bars cannot make it run away).
  const double steps = std::ceil(currentBar.AsDouble() - 1.0);
  const int barsHeld = std::max(context->m_iBarCount - context->m_iBarsAgo, 0);
  const int barsAfterFirst = steps >= static_cast<double>(barsHeld) ? barsHeld : static_cast<int>(steps);
  // Bar j of the loop is window element last - j; the close window reaches one bar further back.
  const std::span<const CCalcValue> volumes = call.Series(u"Volume")->Window(barsAfterFirst);
  const std::span<const CCalcValue> closes = call.Series(u"Close")->Window(barsAfterFirst + 1);
  CCalcValue balance(0);
  for (int j = barsAfterFirst - 1; j >= 0; --j) {
    const std::size_t day = static_cast<std::size_t>(barsAfterFirst - j);
    const CCalcValue& today = closes[day];
    const CCalcValue& yesterday = closes[day - 1];
    if (today > yesterday) {
      balance += volumes[day - 1];
    } else if (today < yesterday) {
      balance -= volumes[day - 1];
    }
  }
  *result = balance;
  return result;
}
