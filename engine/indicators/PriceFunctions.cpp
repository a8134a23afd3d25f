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

namespace {

CCalcValue TrueHighOf(const CCalcValue& high, const CCalcValue& previousClose) {
  return previousClose <= high ? high : previousClose;
}

CCalcValue TrueLowOf(const CCalcValue& low, const CCalcValue& previousClose) {
  return previousClose < low ? previousClose : low;
}

constexpr CSeriesName kTrueRange = u"TrueRange";
constexpr CSeriesName kTrueHigh = u"TrueHigh";
constexpr CSeriesName kTrueLow = u"TrueLow";

// The series that TrueRange writes, its own and those of the TrueHigh and TrueLow it calls, found
// once for each scope it is called from: the directional movement family calls it several times
// on every bar. The store drops this on a trim or a clear, and they are found again.
class CTrueRangeSeries : public CCallMemo {
 public:
  bool m_bFound = false;
  CBarSeries* m_pTrueRange = nullptr;
  CBarSeries* m_pTrueHigh = nullptr;
  CBarSeries* m_pTrueLow = nullptr;
  CBarSeries* m_pHigh = nullptr;
  CBarSeries* m_pLow = nullptr;
  CBarSeries* m_pClose = nullptr;
};

void FindTrueRangeSeries(const CCalcContext* context, CTrueRangeSeries& series) {
  CSeriesStore* store = context->m_pStore;
  CFunctionCall call(context, kTrueRange);
  series.m_pTrueRange = store->SeriesNamed(kTrueRange);
  {
    CFunctionCall high(context, kTrueHigh);
    series.m_pTrueHigh = store->SeriesNamed(kTrueHigh);
  }
  {
    CFunctionCall low(context, kTrueLow);
    series.m_pTrueLow = store->SeriesNamed(kTrueLow);
  }
  series.m_pHigh = store->SeriesNamed(u"High");
  series.m_pLow = store->SeriesNamed(u"Low");
  series.m_pClose = store->SeriesNamed(u"Close");
  series.m_bFound = true;
}

}  // namespace

CBarSeries* TrueHigh(const CCalcContext* context) {
  CFunctionCall call(context, kTrueHigh);
  CBarSeries* result = call.Result();
  context->RequirePreviousBar();
  const CCalcValue high = At(call.Series(u"High"), 0);
  *result = TrueHighOf(high, At(call.Series(u"Close"), 1));
  return result;
}

CBarSeries* TrueLow(const CCalcContext* context) {
  CFunctionCall call(context, kTrueLow);
  CBarSeries* result = call.Result();
  context->RequirePreviousBar();
  const CCalcValue low = At(call.Series(u"Low"), 0);
  *result = TrueLowOf(low, At(call.Series(u"Close"), 1));
  return result;
}

// Writes and values as TrueHigh and TrueLow called inside its scope would, without entering the
// three scopes on every call.
CBarSeries* TrueRange(const CCalcContext* context) {
  CSeriesStore* store = context->m_pStore;
  CTrueRangeSeries& series = store->Memo<CTrueRangeSeries>(store->SeedInside(kTrueRange.HashFromZero()));
  if (!series.m_bFound) FindTrueRangeSeries(context, series);
  const int barsAgo = context->m_iBarsAgo;
  CBarSeries* result = series.m_pTrueRange->BarsAgo(barsAgo);
  *result = CCalcValue(0);
  context->RequirePreviousBar();
  CBarSeries* close = series.m_pClose->BarsAgo(barsAgo);
  CBarSeries* trueHigh = series.m_pTrueHigh->BarsAgo(barsAgo);
  *trueHigh = CCalcValue(0);
  const CCalcValue high = At(series.m_pHigh->BarsAgo(barsAgo), 0);
  *trueHigh = TrueHighOf(high, At(close, 1));
  CBarSeries* trueLow = series.m_pTrueLow->BarsAgo(barsAgo);
  *trueLow = CCalcValue(0);
  const CCalcValue low = At(series.m_pLow->BarsAgo(barsAgo), 0);
  *trueLow = TrueLowOf(low, At(close, 1));
  *result = trueHigh->Current() - trueLow->Current();
  return result;
}
