/*
 * Computes the stochastic oscillator for the context's bar and its smoothed forms. Each public
 * function opens a CFunctionCall from its name and integer parameters (the custom ones also from
 * their input series' name hashes), writes into call.Result() and returns it. StochasticOf finds
 * the lowest low and highest high over the length. SmoothedInner averages an inner function's
 * values, kept in a series of the calling function, and FastDCustom smooths FastKCustom by halves
 * from its own previous value.
 */
#include "engine/indicators/Stochastics.h"

#include "engine/indicators/AverageFunctions.h"
#include "engine/indicators/FunctionCall.h"

namespace {

CCalcValue StochasticOf(CBarSeries* high, CBarSeries* low, CBarSeries* close, const CCalcValue& length,
                        const CFunctionCall& call) {
  const CCalcContext* context = call.Context();
  const CCalcValue lowest = Lowest(low, length, context)->Current();
  // Example: lows down to 90, highs up to 110 and a close of 105 give a range of 20 and (105 - 90)
  // / 20 x 100 = 75.
  const CCalcValue range = Highest(high, length, context)->Current() - lowest;
  const CCalcValue last = At(close, 0);
  *call.Series(u"Value1") = lowest;
  *call.Series(u"Value2") = range;
  *call.Series(u"Value3") = last;
  // A flat window (range 0) returns 0 instead of dividing by zero.
  if (range <= CCalcValue(0)) return CCalcValue(0);
  return (last - lowest) / range * CCalcValue(100);
}

using InnerFunction = CBarSeries* (*)(const CCalcValue& length, const CCalcContext* context);

// The average over m bars of an inner function's values, kept in an own series named after it; on
// the first computable bar the m - 1 earlier values are filled once.
CCalcValue SmoothedInner(InnerFunction inner, const CSeriesName& innerName, const CCalcValue& length,
                         const CCalcValue& smoothing, const CFunctionCall& call) {
  const CCalcContext* context = call.Context();
  CBarSeries* own = call.Series(innerName);
  // On the first bar the average would find no earlier values, so the inner function is evaluated
  // on contexts shifted 1 .. count - 1 bars back. With a count of 3, offsets 1 and 2 are filled
  // here and the current bar below completes the three.
  if (call.CurrentBar() == CCalcValue(1)) {
    const int count = LoopCount(smoothing);
    for (int i = 1; i < count; ++i) {
      const CCalcContext shifted = context->Shifted(i);
      SetAt(own, i, inner(length, &shifted)->Current());
    }
  }
  *own = inner(length, context)->Current();
  return MovingAverage(own, smoothing, context)->Current();
}

}  // namespace

CBarSeries* FastK(const CCalcValue& length, const CCalcContext* context) {
  // The length is keyed by its ToInt, so lengths with the same ToInt share one call's series.
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"FastK", {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  *result = StochasticOf(call.Series(u"High"), call.Series(u"Low"), call.Series(u"Close"), length, call);
  return result;
}

CBarSeries* FastKCustom(CBarSeries* high, CBarSeries* low, CBarSeries* close, const CCalcValue& length,
                        const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d~%d~%d">, u"FastKCustom",
                     {high->NameHash(), low->NameHash(), close->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  *result = StochasticOf(high, low, close, length, call);
  return result;
}

CBarSeries* FastDClassic(const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"FastDClassic", {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  *result = SmoothedInner(FastK, u"FastK", length, CCalcValue(3), call);
  return result;
}

CBarSeries* FastDCustom(CBarSeries* high, CBarSeries* low, CBarSeries* close, const CCalcValue& length,
                        const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d~%d~%d">, u"FastDCustom",
                     {high->NameHash(), low->NameHash(), close->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  const CCalcValue fastK = FastKCustom(high, low, close, length, context)->Current();
  // A bar numbered 1 or less has no previous value to smooth from. Example for later bars: a
  // previous 40 and a FastKCustom of 60 give 40 + 0.5 x 20 = 50.
  if (call.CurrentBar() <= CCalcValue(1)) {
    *result = fastK;
  } else {
    const CCalcValue previous = At(result, 1);
    *result = previous + CCalcValue(0.5) * (fastK - previous);
  }
  return result;
}

CBarSeries* SlowKClassic(const CCalcValue& length, const CCalcValue& smoothing, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"SlowKClassic", {length.ToInt(), smoothing.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  *result = SmoothedInner(FastK, u"FastK", length, smoothing, call);
  return result;
}

CBarSeries* SlowDClassic(const CCalcValue& length, const CCalcValue& smoothing, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"SlowDClassic", {length.ToInt(), smoothing.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  *result = SmoothedInner(FastDClassic, u"FastDClassic", length, smoothing, call);
  return result;
}
