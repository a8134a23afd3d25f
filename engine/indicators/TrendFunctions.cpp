/*
 * Computes momentum and trend oscillators one bar at a time. Each function opens a CFunctionCall
 * keyed by its name and arguments, takes the call's result series, and writes the current bar's
 * value into it. The value is left unwritten where a divisor is zero, the length is zero, or too
 * few bars exist. Helper series that must be read at earlier bars come from the same call through
 * Series. Averages come from the shared average functions, which get the same context. Most
 * functions call RequireHistory on the context before they read bars back.
 */
#include "engine/indicators/TrendFunctions.h"

#include <span>

#include "engine/indicators/AverageFunctions.h"
#include "engine/indicators/CalcMath.h"
#include "engine/indicators/FunctionCall.h"
#include "engine/indicators/PriceFunctions.h"
#include "engine/values/Rounding.h"

CBarSeries* Momentum(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"Momentum", {price->NameHash(), length.ToInt()});
  // Example: with length 5, a close of 12 now and 10 five bars back gives 2.
  CBarSeries* result = call.Result();
  context->RequireHistory();
  *result = At(price, 0) - At(price, length.ToInt());
  return result;
}

CBarSeries* ROC(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"ROC", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  // Example: 110 now against 100 n bars back gives (1.1 - 1) x 100 = 10. When the earlier price is
  // 0 nothing is written, so the bar keeps whatever the result series already holds.
  const CCalcValue earlier = At(price, length.ToInt());
  if (earlier != CCalcValue(0)) *result = (At(price, 0) / earlier - CCalcValue(1)) * CCalcValue(100);
  return result;
}

CBarSeries* Detrend(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"Detrend", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* shift = call.Series(u"DFact");
  CBarSeries* average = call.Series(u"AvgVal");
  *shift = CCalcValue(length.ToInt() / 2 + 1);
  *average = MovingAverage(price, length, context)->Current();
  // Length 10 gives a shift of 10 / 2 + 1 = 6 with integer division, so the price is compared with
  // the average as it stood 6 bars ago. The value waits until CurrentBar exceeds 6, when that bar
  // exists.
  const CCalcValue barsBack = shift->Current();
  if (call.CurrentBar() > barsBack) *result = At(price, 0) - At(average, barsBack.ToInt());
  return result;
}

CBarSeries* MACD(CBarSeries* price, const CCalcValue& fastLength, const CCalcValue& slowLength,
                 const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d~%d">, u"MACD",
                     {price->NameHash(), fastLength.ToInt(), slowLength.ToInt()});
  CBarSeries* result = call.Result();
  const CCalcValue fast = XAverage(price, fastLength, context)->Current();
  *result = fast - XAverage(price, slowLength, context)->Current();
  return result;
}

CBarSeries* PriceOscillator(CBarSeries* price, const CCalcValue& fastLength, const CCalcValue& slowLength,
                            const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d~%d">, u"PriceOscillator",
                     {price->NameHash(), fastLength.ToInt(), slowLength.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  // Uses running-sum averages (AverageFC) rather than the exponential ones MACD uses. The slow one
  // is taken first.
  const CCalcValue slow = AverageFC(price, slowLength, context)->Current();
  *result = AverageFC(price, fastLength, context)->Current() - slow;
  return result;
}

CBarSeries* TRIX(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"TRIX", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  // The log series is written on every bar before the averaging, so the first XAverage reads this
  // bar's logarithm.
  CBarSeries* logPrice = call.Series(u"_Log");
  *logPrice = NaturalLog(At(price, 0));
  context->RequireHistory();
  CBarSeries* triple = call.Series(u"TripleXAvg");
  // On the first bars (CurrentBar at most 1) the triple average is set to 0, so the first change
  // is measured against 0.
  if (call.CurrentBar() <= CCalcValue(1)) *triple = CCalcValue(0);
  // Length 0 returns before any averaging and leaves the result unwritten. The log and triple
  // series are still kept.
  if (length == CCalcValue(0)) return result;
  // Three nested exponential averages of the logarithm. Example: a triple average moving from
  // 4.6050 to 4.6052 gives 0.0002 x 10000 = 2.
  CBarSeries* once = XAverage(logPrice, length, context);
  CBarSeries* twice = XAverage(once, length, context);
  *triple = XAverage(twice, length, context)->Current();
  *result = (triple->Current() - At(triple, 1)) * CCalcValue(10000);
  return result;
}

CBarSeries* MassIndex(const CCalcValue& smoothingLength, const CCalcValue& sumLength, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"MassIndex", {smoothingLength.ToInt(), sumLength.ToInt()});
  CBarSeries* result = call.Result();
  // The exponential average of the bar range feeds both the sum and the second smoothing over
  // sumLength.
  CBarSeries* smoothedRange = XAverage(Range(context), smoothingLength, context);
  context->RequireHistory();
  CBarSeries* sum = call.Series(u"SumXAvg");
  CBarSeries* smooth = call.Series(u"SmoothXAvg");
  *sum = Summation(smoothedRange, sumLength, context)->Current();
  *smooth = XAverage(smoothedRange, sumLength, context)->Current();
  const CCalcValue divisor = smooth->Current();
  // Example: a sum of 25 with a smoothing of 1.0 gives 25. A zero smoothing leaves the bar
  // unwritten.
  if (divisor != CCalcValue(0)) *result = sum->Current() / divisor;
  return result;
}

CBarSeries* UlcerIndex(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"UlcerIndex", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* sumSqr = call.Series(u"SumSqr");
  CBarSeries* runningHigh = call.Series(u"HH");
  const int bars = length.ToInt();
  CCalcValue squares(0);
  // A window of no bars has no oldest bar to start the running high from (reading p[-1] would read
  // past the newest bar); it sums nothing.
  CCalcValue high(0);
  // Oldest first: window[j] stands bars - 1 - j bars back.
  const std::span<const CCalcValue> window = price->Window(bars);
  // The running high starts at the oldest bar of the window. A window of zero bars leaves both
  // high and squares at 0.
  if (bars >= 1) high = window[0];
  for (std::size_t j = 1; j < window.size(); ++j) {
    const CCalcValue value = window[j];
    // A new high, or a running high of 0, resets the high. Only bars below a nonzero high add a
    // squared drawdown. Example: window 100, 90, 110 sets high 100, then adds 10.00 squared (100),
    // then sets high 110.
    if (value < high && high != CCalcValue(0)) {
      const double drawdown = RoundTo(((high - value) / high * CCalcValue(100)).AsDouble(), 2);
      squares += CCalcValue(drawdown * drawdown);
    } else {
      high = value;
    }
  }
  *sumSqr = squares;
  *runningHigh = high;
  // Nothing is written until more than length bars exist, though SumSqr and HH are stored on every
  // bar. The mean divides by length, so the example's 100 / 3 gives about 5.77.
  if (call.CurrentBar() <= length) return result;
  if (length != CCalcValue(0)) *result = SquareRoot(squares / length);
  return result;
}
