/*
 * Computes RSI, the commodity channel index, the money flow index and the ultimate oscillator for
 * one bar, each in a CFunctionCall scope keyed by its name and parameters. RSI and UltimateOsc
 * fill their windows by looking back only on the first computable bar, then continue from stored
 * values. CCI and MoneyFlow recompute their whole window on every bar.
 */
#include "engine/indicators/Oscillators.h"

#include <algorithm>
#include <limits>

#include "engine/indicators/AverageFunctions.h"
#include "engine/indicators/CalcMath.h"
#include "engine/indicators/FunctionCall.h"
#include "engine/indicators/PriceFunctions.h"

namespace {

// Splits a change into its up and down amounts (both never negative).
void SplitChange(const CCalcValue& change, CCalcValue& up, CCalcValue& down) {
  // Example: a change of −3 gives up 0 and down 3, and a change of 0 gives both 0.
  if (change < CCalcValue(0)) {
    up = CCalcValue(0);
    down = CCalcValue(0) - change;
  } else {
    up = change;
    down = CCalcValue(0);
  }
}

}  // namespace

CBarSeries* RSI(CBarSeries* price, const CCalcValue& length, const CCalcContext* context) {
  // The price series' name hash is part of the key, so RSI over different inputs keeps separate
  // sums.
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d">, u"RSI", {price->NameHash(), length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* upAmount = call.Series(u"UpAmt");
  CBarSeries* downAmount = call.Series(u"DownAmt");
  CBarSeries* upSum = call.Series(u"UpSum");
  CBarSeries* downSum = call.Series(u"DownSum");
  CBarSeries* upAverage = call.Series(u"UpAvg");
  CBarSeries* downAverage = call.Series(u"DownAvg");
  // Each call zeroes all six series, so on bars where neither branch runs both averages are 0 and
  // the result stays 0.
  for (CBarSeries* series : {upAmount, downAmount, upSum, downSum, upAverage, downAverage}) *series = CCalcValue(0);

  const CCalcValue currentBar = call.CurrentBar();
  const bool positiveLength = length > CCalcValue(0);
  CCalcValue up;
  CCalcValue down;
  if (currentBar == CCalcValue(1) && positiveLength) {
    CCalcValue ups(0);
    CCalcValue downs(0);
    const int count = LoopCount(length);
    // Example with length 2 and prices 10, 12, 11 (now first): changes −2 and 1 give up sum 1 and
    // down sum 2. The averages are real 0.5 and integer 1.
    for (int i = 0; i < count; ++i) {
      SplitChange(At(price, i) - At(price, i + 1), up, down);
      ups += up;
      downs += down;
    }
    *upAmount = up;
    *downAmount = down;
    *upSum = ups;
    *downSum = downs;
    *upAverage = ups / length;
    *downAverage = downs / length;
  } else if (currentBar > CCalcValue(1) && positiveLength) {
    up = At(price, 0) - At(price, 1);
    if (up >= CCalcValue(0)) {
      down = CCalcValue(0);
    } else {
      down = CCalcValue(0) - up;
      up = CCalcValue(0);
    }
    *upAmount = up;
    *downAmount = down;
    // Wilder smoothing uses weight 1 / n: previous up average 0.5, n 2 and up 3 give (0.5 + 3) / 2
    // = 1.75.
    const CCalcValue keep = length - CCalcValue(1);
    *upAverage = (At(upAverage, 1) * keep + up) / length;
    *downAverage = (At(downAverage, 1) * keep + down) / length;
  }
  const CCalcValue total = upAverage->Current() + downAverage->Current();
  // Up 1.75 and down 1 give 100 × 1.75 / 2.75 ≈ 63.6; when both are 0 the result stays 0.
  if (total != CCalcValue(0)) *result = CCalcValue(100) * upAverage->Current() / total;
  return result;
}

CBarSeries* CCI(const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"CCI", {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* average = call.Series(u"Avg");
  CBarSeries* meanDeviation = call.Series(u"MD");
  *average = CCalcValue(0);
  *meanDeviation = CCalcValue(0);
  // An integer length must be at least 1, while a real one need only be above 0; 0.5 then runs one
  // bar through LoopCount.
  const bool tooShort = length.IsInteger() ? length < CCalcValue(1) : length <= CCalcValue(0);
  if (tooShort) return result;

  CBarSeries* sums = call.Series(u"HLC_Sum");
  CBarSeries* high = call.Series(u"High");
  CBarSeries* low = call.Series(u"Low");
  CBarSeries* close = call.Series(u"Close");
  const int count = LoopCount(length);
  // The sums are written for the whole window before MovingAverage reads them.
  for (int i = 0; i < count; ++i) SetAt(sums, i, At(high, i) + At(low, i) + At(close, i));
  const CCalcValue mean = MovingAverage(sums, length, context)->Current();
  *average = mean;
  CCalcValue deviation(0);
  for (int i = 0; i < count; ++i) deviation += AbsoluteValue(At(sums, i) - mean);
  deviation = deviation / length;
  *meanDeviation = deviation;
  // Example: sum now 33, mean 30 and mean deviation 2 give 3 / 0.03 = 100. A zero deviation leaves
  // 0.
  if (deviation != CCalcValue(0)) *result = (At(sums, 0) - mean) / (deviation * CCalcValue(0.015));
  return result;
}

CBarSeries* MoneyFlow(const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"MoneyFlow", {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* positiveFlow = call.Series(u"PositiveMoneyFlow");
  CBarSeries* negativeFlow = call.Series(u"NegativeMoneyFlow");
  CBarSeries* moneyRatio = call.Series(u"MoneyRatio");
  CBarSeries* averagePrice = call.Series(u"AvgPrice");
  CBarSeries* volume = call.Series(u"Volume");
  CCalcValue positive(0);
  CCalcValue negative(0);
  const int count = LoopCount(length);
  // Each bar's average price is taken once, nearest bar first and the bar before the window's
  // oldest one too; a bar's flow is counted once the price of the bar before it is known.
  CCalcValue price;
  // One more price than the window is read, the bar before the oldest, and the cap keeps the + 1
  // within int. Length 3 reads k = 0 to 3.
  const int bars = count > 0 ? std::min(count, std::numeric_limits<int>::max() - 1) + 1 : 0;
  EachAvgPrice(context, bars, [&](int k, const CCalcValue& value) {
    SetAt(averagePrice, k, value);
    if (k > 0) {
      // price still holds the nearer bar k − 1, so that bar's volume and price make the flow,
      // compared with the older bar k. For example, 10 now against 11 before counts as negative.
      const CCalcValue flow = At(volume, k - 1) * price;
      if (price <= value) {
        negative += flow;
      } else {
        positive += flow;
      }
    }
    price = value;
  });
  *positiveFlow = positive;
  *negativeFlow = negative;
  // With no negative flow, the division is skipped and the ratio is taken as 0.
  const CCalcValue ratio = negative != CCalcValue(0) ? positive / negative : CCalcValue(0);
  *moneyRatio = ratio;
  const CCalcValue divisor = CCalcValue(1) + ratio;
  // Positive 300 and negative 100 give ratio 3, so the result is 100 − 100 / 4 = 75.
  if (divisor != CCalcValue(0)) *result = CCalcValue(100) - CCalcValue(100) / divisor;
  return result;
}

CBarSeries* UltimateOsc(const CCalcValue& shortLength, const CCalcValue& middleLength, const CCalcValue& longLength,
                        const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d~%d">, u"UltimateOsc",
                     {shortLength.ToInt(), middleLength.ToInt(), longLength.ToInt()});
  CBarSeries* result = call.Result();
  CBarSeries* trueRange = TrueRange(context);
  CBarSeries* closeAboveLow = call.Series(u"Close_TrueLow_Diff");
  *closeAboveLow = At(call.Series(u"Close"), 0) - TrueLow(context)->Current();
  context->RequireHistory();
  if (call.CurrentBar() == CCalcValue(1)) {
    // The bars before the first computable one never run this function, so their true ranges and
    // buying pressures are filled here once; otherwise the first windows would sum zeros.
    const CCalcValue longest =
        MaximumOf(3, {shortLength.AsDouble(), middleLength.AsDouble(), longLength.AsDouble()});
    CBarSeries* close = call.Series(u"Close");
    // The loop starts at 1 because bar 0's true range and pressure were written above. MaximumOf
    // never returns below 0, so all-negative lengths run no loop.
    const int count = LoopCount(longest);
    for (int i = 1; i < count; ++i) {
      const CCalcContext shifted = context->Shifted(i);
      TrueRange(&shifted);
      SetAt(closeAboveLow, i, At(close, i) - TrueLow(&shifted)->Current());
    }
  }

  const CCalcValue* lengths[3] = {&shortLength, &middleLength, &longLength};
  static constexpr CSeriesName rangeNames[3] = {u"SumTR1", u"SumTR2", u"SumTR3"};
  static constexpr CSeriesName diffSumNames[3] = {u"SumDiff1", u"SumDiff2", u"SumDiff3"};
  static constexpr CSeriesName diffNames[3] = {u"Diff1", u"Diff2", u"Diff3"};
  CCalcValue rangeSums[3];
  for (int k = 0; k < 3; ++k) {
    rangeSums[k] = Summation(trueRange, *lengths[k], context)->Current();
    *call.Series(rangeNames[k]) = rangeSums[k];
  }
  const double smallest =
      MinimumOf(3, {rangeSums[0].AsDouble(), rangeSums[1].AsDouble(), rangeSums[2].AsDouble()}).AsDouble();
  const bool anyZero = rangeSums[0] == CCalcValue(0) || rangeSums[1] == CCalcValue(0) || rangeSums[2] == CCalcValue(0);
  // Any zero range sum leaves the result 0, which keeps the divisions below from dividing by 0.
  if (smallest == 0.0 || anyZero) return result;

  const int weights[3] = {4, 2, 1};
  CCalcValue total(0);
  for (int k = 0; k < 3; ++k) {
    const CCalcValue diffSum = Summation(closeAboveLow, *lengths[k], context)->Current();
    *call.Series(diffSumNames[k]) = diffSum;
    // Example: ratios 0.6, 0.5 and 0.4 weigh to 2.4 + 1.0 + 0.4 = 3.8, and 3.8 / 7 ≈ 0.543.
    const CCalcValue part = diffSum / rangeSums[k] * CCalcValue(weights[k]);
    *call.Series(diffNames[k]) = part;
    total += part;
  }
  *result = total / CCalcValue(7);
  return result;
}
