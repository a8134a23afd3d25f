/*
 * Computes a swing index and its running sum from one bar and the bar before, and a parabolic
 * stop-and-reverse whose state lives in series of its call. Each function opens a CFunctionCall,
 * writes its intermediates to named series and puts its value for the context's bar in
 * call.Result(). For the parabolic, the position, acceleration and extremes are first carried from
 * the previous bar, then reversed against the previous stop, and only then is the stop recomputed
 * from them.
 */
#include "engine/indicators/SwingFunctions.h"

#include "engine/indicators/CalcMath.h"
#include "engine/indicators/FunctionCall.h"
#include "engine/indicators/PriceFunctions.h"

CBarSeries* SwingIndex(const CCalcContext* context) {
  CFunctionCall call(context, u"SwingIndex");
  CBarSeries* result = call.Result();
  context->RequireHistory();
  const CCalcValue range = Range(context)->Current();
  CBarSeries* open = call.Series(u"Open");
  CBarSeries* high = call.Series(u"High");
  CBarSeries* low = call.Series(u"Low");
  CBarSeries* close = call.Series(u"Close");
  const CCalcValue limit = At(call.Series(u"DailyLimit"), 0);
  // A DailyLimit of 0 falls back to 10000.
  const CCalcValue dailyLimit = limit != CCalcValue(0) ? limit : CCalcValue(10000);
  *call.Series(u"DailyLmt") = dailyLimit;

  const CCalcValue close0 = At(close, 0);
  const CCalcValue close1 = At(close, 1);
  const CCalcValue open0 = At(open, 0);
  const CCalcValue open1 = At(open, 1);
  const CCalcValue highToClose = AbsoluteValue(At(high, 0) - close1);
  const CCalcValue lowToClose = AbsoluteValue(At(low, 0) - close1);
  const CCalcValue closeToOpen = AbsoluteValue(close1 - open1);
  *call.Series(u"AbsHighClose") = highToClose;
  *call.Series(u"AbsLowClose") = lowToClose;
  *call.Series(u"AbsCloseOpen") = closeToOpen;

  CCalcValue k;
  CCalcValue r;
  // k is the larger of the two gaps from the previous close, with ties going to the high. Example:
  // High 12, Low 9, previous Close 10 and previous Open 9.5 give gaps of 2 and 1, a range of 3 and
  // closeToOpen 0.5. So k = 2, and because 2 < 3, r = 3 + 0.125 = 3.125.
  if (highToClose < lowToClose) {
    k = lowToClose;
    r = lowToClose < range ? range + CCalcValue(0.25) * closeToOpen
                           : lowToClose - CCalcValue(0.5) * highToClose + CCalcValue(0.25) * closeToOpen;
  } else {
    k = highToClose;
    r = highToClose < range ? range + CCalcValue(0.25) * closeToOpen
                            : highToClose - CCalcValue(0.5) * lowToClose + CCalcValue(0.25) * closeToOpen;
  }
  *call.Series(u"K") = k;
  *call.Series(u"R") = r;
  // When r is 0, the bar's result is left as it stands rather than divided by zero.
  if (r == CCalcValue(0)) return result;
  const CCalcValue move =
      (close0 - close1) + CCalcValue(0.5) * (close0 - open0) + CCalcValue(0.25) * (close1 - open1);
  *result = CCalcValue(50) * move / r * k / dailyLimit;
  return result;
}

CBarSeries* AccumSwingIndex(const CCalcContext* context) {
  CFunctionCall call(context, u"AccumSwingIndex");
  CBarSeries* result = call.Result();
  context->RequireHistory();
  const CCalcValue previous = At(result, 1);
  *result = previous + SwingIndex(context)->Current();
  return result;
}

namespace {

// The state of the parabolic for one bar: position (1 long, -1 short), stop, acceleration and the
// extremes since the last reversal.
struct ParabolicState {
  CBarSeries* position;
  CBarSeries* stop;
  CBarSeries* acceleration;
  CBarSeries* highValue;
  CBarSeries* lowValue;
};

// On later bars the state starts from the previous bar's, so recomputing the newest bar in place
// (a quote within the bar) does not step the acceleration or turn the position twice.
void CarryFromPreviousBar(const ParabolicState& state) {
  // The stop is not carried; it is always recomputed below from the previous bar's stop.
  for (CBarSeries* series : {state.position, state.acceleration, state.highValue, state.lowValue}) {
    *series = At(series, 1);
  }
}

// A long position turns short when the low reaches the stop; otherwise a short one turns long when
// the high reaches it. One reversal per bar at most.
void ApplyReversal(const ParabolicState& state, const CCalcValue& high, const CCalcValue& low,
                   const CCalcValue& previousStop) {
  if (state.position->Current() == CCalcValue(1)) {
    if (low <= previousStop) *state.position = CCalcValue(-1);
  } else if (high >= previousStop) {
    *state.position = CCalcValue(1);
  }
}

CCalcValue NextAcceleration(const CCalcValue& acceleration, const CCalcValue& step) {
  // The step is added only up to the cap of 0.2: 0.19 with a step of 0.02 gives 0.2.
  return acceleration + MinimumOf(2, {step.AsDouble(), (CCalcValue(0.2) - acceleration).AsDouble()});
}

}  // namespace

CBarSeries* Parabolic(const CCalcValue& accelerationFactor, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%f">, u"Parabolic", {accelerationFactor.AsDouble()});
  CBarSeries* result = call.Result();
  context->RequireHistory();
  const ParabolicState state{call.Series(u"Pos"), call.Series(u"SAR"), call.Series(u"AF"), call.Series(u"HighValue"),
                             call.Series(u"LowValue")};
  CBarSeries* high = call.Series(u"High");
  CBarSeries* low = call.Series(u"Low");
  const CCalcValue high0 = At(high, 0);
  const CCalcValue low0 = At(low, 0);
  const CCalcValue currentBar = call.CurrentBar();

  // The first bar starts long, with the close as stop and an acceleration of 0.02. The long branch
  // below replaces these with the bar's low and the factor whenever the position read one bar back
  // is not 1.
  if (currentBar == CCalcValue(1)) {
    *state.position = CCalcValue(1);
    *state.stop = At(call.Series(u"Close"), 0);
    *state.acceleration = CCalcValue(0.02);
    *state.highValue = high0;
    *state.lowValue = low0;
  } else if (currentBar > CCalcValue(1)) {
    CarryFromPreviousBar(state);
    if (high0 > state.highValue->Current()) *state.highValue = high0;
    if (low0 < state.lowValue->Current()) *state.lowValue = low0;
    // Reversal is tested against the previous bar's result, which is the previous stop.
    ApplyReversal(state, high0, low0, At(result, 1));
  }

  const CCalcValue previousPosition = At(state.position, 1);
  const CCalcValue previousStop = At(state.stop, 1);
  if (state.position->Current() != CCalcValue(1)) {
    // A previous position other than -1 means the position just turned short. The stop jumps to
    // the highest high since the last reversal, the acceleration restarts at the factor and the
    // extremes restart from this bar.
    if (previousPosition != CCalcValue(-1)) {
      *state.stop = state.highValue->Current();
      *state.acceleration = accelerationFactor;
      *state.lowValue = low0;
      *state.highValue = high0;
    } else {
      // Otherwise the stop moves toward the lowest low by the acceleration, which steps only on a
      // new low while below 0.2.
      const CCalcValue acceleration = state.acceleration->Current();
      *state.stop = previousStop + acceleration * (state.lowValue->Current() - previousStop);
      if (state.lowValue->Current() < At(state.lowValue, 1) && acceleration < CCalcValue(0.2)) {
        *state.acceleration = NextAcceleration(acceleration, accelerationFactor);
      }
    }
    // A short stop never sits below this bar's or the previous bar's high.
    if (state.stop->Current() < high0) *state.stop = high0;
    const CCalcValue high1 = At(high, 1);
    if (state.stop->Current() < high1) *state.stop = high1;
  } else {
    // Just turned long: the stop jumps to the lowest low since the last reversal, and the
    // acceleration and extremes restart.
    if (previousPosition != CCalcValue(1)) {
      *state.stop = state.lowValue->Current();
      *state.acceleration = accelerationFactor;
      *state.lowValue = low0;
      *state.highValue = high0;
    } else {
      // Example: a previous stop of 100, acceleration 0.02 and highest high 110 move the stop to
      // 100.2; a low of 100.1 on this bar then pulls it down to 100.1.
      const CCalcValue acceleration = state.acceleration->Current();
      *state.stop = previousStop + acceleration * (state.highValue->Current() - previousStop);
      if (state.highValue->Current() > At(state.highValue, 1) && acceleration < CCalcValue(0.2)) {
        *state.acceleration = NextAcceleration(acceleration, accelerationFactor);
      }
    }
    // A long stop never sits above this bar's or the previous bar's low.
    if (state.stop->Current() > low0) *state.stop = low0;
    const CCalcValue low1 = At(low, 1);
    if (state.stop->Current() > low1) *state.stop = low1;
  }
  *result = state.stop->Current();
  return result;
}
