/*
 * Computes Wilder's directional indicators, DMI, ADX, ADXR and the commodity selection index for
 * one bar each. Every function opens a CFunctionCall scope keyed by its name and truncated length,
 * and keeps its running sums in that scope's series. DirectionalIndicator seeds its sums by
 * looking back over the window on the first computable bar (CurrentBar 1), then smooths them from
 * the previous bar's stored sums. DMI combines both indicators, ADX averages DMI, ADXR averages
 * ADX now and earlier, and CSI scales ADXR by a smoothed average true range.
 */
#include "engine/indicators/DirectionalMovement.h"

#include "engine/indicators/CalcMath.h"
#include "engine/indicators/FunctionCall.h"
#include "engine/indicators/PriceFunctions.h"

namespace {

enum class Direction { Plus, Minus };

// The directional movements of bar j: each side's move when not negative, and only the larger side
// of the one counted (on a tie it counts 0).
struct Movement {
  CCalcValue plus;
  CCalcValue minus;
};

// Example: high 12 now and 10 before gives up-move 2, and low 7 now and 8 before gives down-move
// 1. Counting Plus keeps plus at 2, while the uncounted minus side stays 1.
Movement MovementAt(const CFunctionCall& call, int j, Direction counted) {
  CBarSeries* high = call.Series(u"High");
  CBarSeries* low = call.Series(u"Low");
  const CCalcValue upMove = At(high, j) - At(high, j + 1);
  const CCalcValue downMove = At(low, j + 1) - At(low, j);
  Movement movement{upMove >= CCalcValue(0) ? upMove : CCalcValue(0),
                    downMove >= CCalcValue(0) ? downMove : CCalcValue(0)};
  if (counted == Direction::Plus && !(movement.minus < movement.plus)) movement.plus = CCalcValue(0);
  if (counted == Direction::Minus && !(movement.plus < movement.minus)) movement.minus = CCalcValue(0);
  return movement;
}

struct DirectionalNames {
  CSeriesName function;
  CSeriesName accumulated;
};

CBarSeries* DirectionalIndicator(const CCalcValue& length, const CCalcContext* context, Direction counted,
                                 const DirectionalNames& names) {
  // ToInt truncates the length for the key, so a real length such as 14.5 shares the scope of 14.
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, names.function, {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* rangeSum = call.Series(u"TRange");
  CBarSeries* myRange = call.Series(u"MyRange");
  CBarSeries* accumulated = call.Series(names.accumulated);
  CBarSeries* plusMove = call.Series(u"PlusDM");
  CBarSeries* minusMove = call.Series(u"MinusDM");
  CBarSeries* trueRanges = call.Series(u"TrueRange");
  // Writes both movements to the current bar's PlusDM and MinusDM series and hands back only the
  // counted side for the sum.
  auto store = [&](const Movement& movement) {
    *plusMove = movement.plus;
    *minusMove = movement.minus;
    return counted == Direction::Plus ? movement.plus : movement.minus;
  };

  const CCalcValue currentBar = call.CurrentBar();
  // Example with length 3: the true ranges and counted movements of bars 0, 1 and 2 back are
  // summed into the range sum and the accumulated series.
  if (currentBar == CCalcValue(1)) {
    *myRange = length;
    CCalcValue ranges(0);
    CCalcValue moves(0);
    const int count = LoopCount(length);
    for (int i = 0; i < count; ++i) {
      const CCalcValue move = store(MovementAt(call, i, counted));
      const CCalcContext shifted = context->Shifted(i);
      SetAt(trueRanges, i, TrueRange(&shifted)->Current());
      ranges += At(trueRanges, i);
      moves += move;
    }
    *rangeSum = ranges;
    *accumulated = moves;
  } else if (currentBar > CCalcValue(1)) {
    const CCalcValue move = store(MovementAt(call, 0, counted));
    const CCalcValue period = myRange->Current();
    if (period > CCalcValue(0)) {
      // Wilder smoothing is previous − previous / n + new. Sum 42, n 14 and true range 3 give 42 −
      // 3 + 3 = 42; a sum of 43 divides inexactly by 14, so it turns real.
      const CCalcValue previousRanges = At(rangeSum, 1);
      const CCalcValue previousMoves = At(accumulated, 1);
      *rangeSum = previousRanges - previousRanges / period + TrueRange(context)->Current();
      *accumulated = previousMoves - previousMoves / period + move;
    }
  }
  // Before the first computable bar, the result keeps the 0 set by Result.
  if (currentBar < CCalcValue(1)) return result;
  const CCalcValue ranges = rangeSum->Current();
  // Multiplying by 100 first keeps exact integers integral: accumulated 7 over ranges 28 gives 700
  // / 28 = 25. A zero range sum leaves the result at 0.
  if (ranges != CCalcValue(0)) *result = CCalcValue(100) * accumulated->Current() / ranges;
  return result;
}

}  // namespace

CBarSeries* DMIPlus(const CCalcValue& length, const CCalcContext* context) {
  return DirectionalIndicator(length, context, Direction::Plus, {u"DMIPlus", u"PlusDM14"});
}

CBarSeries* DMIMinus(const CCalcValue& length, const CCalcContext* context) {
  return DirectionalIndicator(length, context, Direction::Minus, {u"DMIMinus", u"MinusDM14"});
}

CBarSeries* DMI(const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"DMI", {length.ToInt()});
  CBarSeries* result = call.Result();
  CBarSeries* plus = call.Series(u"DMIP");
  CBarSeries* minus = call.Series(u"DMIM");
  *plus = DMIPlus(length, context)->Current();
  *minus = DMIMinus(length, context)->Current();
  const CCalcValue sum = plus->Current() + minus->Current();
  // Example: DI+ 30 and DI− 10 give 100 × 20 / 40 = 50; a zero sum leaves 0.
  if (sum != CCalcValue(0)) *result = CCalcValue(100) * AbsoluteValue(plus->Current() - minus->Current()) / sum;
  return result;
}

CBarSeries* ADX(const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"ADX", {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  CBarSeries* cumulative = call.Series(u"CummDMI");
  *cumulative = CCalcValue(0);
  const CCalcValue currentBar = call.CurrentBar();
  // The result stays 0 before the first computable bar or for a length of 0 or below.
  if (!(currentBar >= CCalcValue(1) && length > CCalcValue(0))) return result;
  // While fewer than n bars exist, this takes a plain mean of DMI over the current bar and those
  // before. On bar 3 it averages DMI at 0, 1 and 2 back, divided by 3.
  if (currentBar < length) {
    CCalcValue sum(0);
    const int count = LoopCount(currentBar);
    for (int i = 0; i < count; ++i) {
      const CCalcContext shifted = context->Shifted(i);
      sum += DMI(length, &shifted)->Current();
    }
    *cumulative = sum;
    *result = sum / currentBar;
  } else {
    // From then on it applies Wilder smoothing: previous 20, n 14 and DMI 34 give (20 × 13 + 34) /
    // 14 = 21.
    const CCalcValue previous = At(result, 1);
    *result = (previous * (length - CCalcValue(1)) + DMI(length, context)->Current()) / length;
  }
  return result;
}

CBarSeries* ADXR(const CCalcValue& length, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"ADXR", {length.ToInt()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  const CCalcValue currentBar = call.CurrentBar();
  // On the first computable bar with a longer length, no earlier ADX exists to pair, so the
  // current one is taken alone.
  if (currentBar < length && currentBar == CCalcValue(1)) {
    *result = ADX(length, context)->Current();
    return result;
  }
  // The look-back is capped at n − 1: with n 14 it is 4 on bar 5, and 13 from bar 14 on.
  const CCalcValue back = currentBar < length ? currentBar - CCalcValue(1) : length - CCalcValue(1);
  const CCalcContext earlier = context->Shifted(back);
  const CCalcValue older = ADX(length, &earlier)->Current();
  *result = (ADX(length, context)->Current() + older) * CCalcValue(0.5);
  return result;
}

CBarSeries* CSI(const CCalcValue& margin, const CCalcValue& commission, const CCalcValue& length,
                const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%f~%f~%d">, u"CSI",
                     {margin.AsDouble(), commission.AsDouble(), length.ToInt()});
  CBarSeries* result = call.Result();
  // The current bar's true range is computed before the lookups, so the window sum can read it at
  // 0 back.
  CBarSeries* trueRange = TrueRange(context);
  context->RequireHistory();
  CBarSeries* factor = call.Series(u"K");
  CBarSeries* averageRange = call.Series(u"ATR14");
  CBarSeries* myRange = call.Series(u"MyRange");
  CBarSeries* rangeSum = call.Series(u"TR14");

  if (call.CurrentBar() == CCalcValue(1)) {
    *rangeSum = CCalcValue(0);
    *averageRange = CCalcValue(0);
    *factor = CCalcValue(0);
    *myRange = length;
    // Unless length and margin are positive and commission is non-negative, every series stays 0.
    // The factor is 100 / sqrt(margin) / (150 + commission): margin 2500 and commission 50 give
    // 100 / 50 / 200 = 0.01.
    if (!(length > CCalcValue(0) && margin > CCalcValue(0) && commission >= CCalcValue(0))) return result;
    *factor = CCalcValue(100) * (CCalcValue(1) / SquareRoot(margin) / (CCalcValue(150) + commission));
    CCalcValue ranges(0);
    const int count = LoopCount(length);
    for (int u = 0; u < count; ++u) {
      // The bars before the first computable one never run this function: their true ranges are
      // computed here once, so the first sum covers the whole window.
      if (u > 0) {
        const CCalcContext shifted = context->Shifted(u);
        TrueRange(&shifted);
      }
      ranges += At(trueRange, u);
    }
    *rangeSum = ranges;
    *averageRange = ranges / length;
  } else {
    const CCalcValue period = myRange->Current();
    // The smoothing divides by the stored period, so a period of 0 or below leaves the result 0.
    if (!(period + trueRange->Current() > CCalcValue(0) && period > CCalcValue(0))) return result;
    const CCalcValue previous = At(rangeSum, 1);
    *rangeSum = previous - previous / period + trueRange->Current();
    *averageRange = rangeSum->Current() / period;
  }
  *result = factor->Current() * ADXR(length, context)->Current() * averageRange->Current();
  return result;
}
