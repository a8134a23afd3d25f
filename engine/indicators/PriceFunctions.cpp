#include "engine/indicators/PriceFunctions.h"

#include "engine/indicators/FunctionCall.h"

CBarSeries* Range(const CCalcContext* context) {
  CFunctionCall call(context, u"Range", {});
  CBarSeries* result = call.Result(u"Range");
  *result = At(call.Series(u"High"), 0) - At(call.Series(u"Low"), 0);
  return result;
}

CBarSeries* AvgPrice(const CCalcContext* context) {
  CFunctionCall call(context, u"AvgPrice", {});
  CBarSeries* result = call.Result(u"AvgPrice");
  const CCalcValue open = At(call.Series(u"Open"), 0);
  const CCalcValue high = At(call.Series(u"High"), 0);
  const CCalcValue low = At(call.Series(u"Low"), 0);
  const CCalcValue close = At(call.Series(u"Close"), 0);
  if (open != CCalcValue(0)) {
    *result = (open + high + low + close) * CCalcValue(0.25);
  } else {
    *result = (high + low + close) / CCalcValue(3);
  }
  return result;
}

CBarSeries* TrueHigh(const CCalcContext* context) {
  CFunctionCall call(context, u"TrueHigh", {});
  CBarSeries* result = call.Result(u"TrueHigh");
  context->RequirePreviousBar();
  const CCalcValue high = At(call.Series(u"High"), 0);
  const CCalcValue previousClose = At(call.Series(u"Close"), 1);
  *result = previousClose <= high ? high : previousClose;
  return result;
}

CBarSeries* TrueLow(const CCalcContext* context) {
  CFunctionCall call(context, u"TrueLow", {});
  CBarSeries* result = call.Result(u"TrueLow");
  context->RequirePreviousBar();
  const CCalcValue low = At(call.Series(u"Low"), 0);
  const CCalcValue previousClose = At(call.Series(u"Close"), 1);
  *result = previousClose < low ? previousClose : low;
  return result;
}

CBarSeries* TrueRange(const CCalcContext* context) {
  CFunctionCall call(context, u"TrueRange", {});
  CBarSeries* result = call.Result(u"TrueRange");
  context->RequirePreviousBar();
  const CCalcValue high = TrueHigh(context)->Current();
  *result = high - TrueLow(context)->Current();
  return result;
}
