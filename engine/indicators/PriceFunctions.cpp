#include "engine/indicators/PriceFunctions.h"

#include "engine/indicators/FunctionCall.h"

CBarSeries* Range(const CCalcContext* context) {
  CFunctionCall call(context, u"Range");
  CBarSeries* result = call.Result();
  *result = At(call.Series(u"High"), 0) - At(call.Series(u"Low"), 0);
  return result;
}

namespace {

// The prices are read in this order: a read may pad the front of its series.
CCalcValue AveragePriceAt(CBarSeries* open, CBarSeries* high, CBarSeries* low, CBarSeries* close, int k) {
  const CCalcValue openPrice = At(open, k);
  const CCalcValue highPrice = At(high, k);
  const CCalcValue lowPrice = At(low, k);
  const CCalcValue closePrice = At(close, k);
  if (openPrice != CCalcValue(0)) return (openPrice + highPrice + lowPrice + closePrice) * CCalcValue(0.25);
  return (highPrice + lowPrice + closePrice) / CCalcValue(3);
}

}  // namespace

CBarSeries* AvgPrice(const CCalcContext* context) {
  CFunctionCall call(context, u"AvgPrice");
  CBarSeries* result = call.Result();
  *result = AveragePriceAt(call.Series(u"Open"), call.Series(u"High"), call.Series(u"Low"), call.Series(u"Close"), 0);
  return result;
}

void EachAvgPrice(const CCalcContext* context, int count, const std::function<void(int, const CCalcValue&)>& take) {
  if (count <= 0) return;
  CFunctionCall call(context, u"AvgPrice");
  CBarSeries* result = call.Series(u"AvgPrice");
  CBarSeries* open = call.Series(u"Open");
  CBarSeries* high = call.Series(u"High");
  CBarSeries* low = call.Series(u"Low");
  CBarSeries* close = call.Series(u"Close");
  for (int k = 0; k < count; ++k) {
    const CCalcValue value = AveragePriceAt(open, high, low, close, k);
    SetAt(result, k, value);
    take(k, value);
  }
}

CBarSeries* TrueHigh(const CCalcContext* context) {
  CFunctionCall call(context, u"TrueHigh");
  CBarSeries* result = call.Result();
  context->RequirePreviousBar();
  const CCalcValue high = At(call.Series(u"High"), 0);
  const CCalcValue previousClose = At(call.Series(u"Close"), 1);
  *result = previousClose <= high ? high : previousClose;
  return result;
}

CBarSeries* TrueLow(const CCalcContext* context) {
  CFunctionCall call(context, u"TrueLow");
  CBarSeries* result = call.Result();
  context->RequirePreviousBar();
  const CCalcValue low = At(call.Series(u"Low"), 0);
  const CCalcValue previousClose = At(call.Series(u"Close"), 1);
  *result = previousClose < low ? previousClose : low;
  return result;
}

CBarSeries* TrueRange(const CCalcContext* context) {
  CFunctionCall call(context, u"TrueRange");
  CBarSeries* result = call.Result();
  context->RequirePreviousBar();
  const CCalcValue high = TrueHigh(context)->Current();
  *result = high - TrueLow(context)->Current();
  return result;
}
