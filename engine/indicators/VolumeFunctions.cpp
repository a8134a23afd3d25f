#include "engine/indicators/VolumeFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine/indicators/AverageFunctions.h"
#include "engine/indicators/FunctionCall.h"
#include "engine/indicators/PriceFunctions.h"

CBarSeries* AccumDist(CBarSeries* volume, const CCalcContext* context) {
  CFunctionCall call(context, kKeyFormat<u"%s~%d">, u"AccumDist", {volume->NameHash()});
  CBarSeries* result = call.Result();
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
  CFunctionCall call(context, kKeyFormat<u"%s~%d~%d~%d">, u"ChaikinOsc",
                     {volume->NameHash(), fastLength.ToInt(), slowLength.ToInt()});
  CBarSeries* result = call.Result();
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

namespace {

// One bar of the balance: its volume added on a higher close, subtracted on a lower one.
CCalcValue BalanceStep(CCalcValue balance, const CCalcValue& today, const CCalcValue& yesterday,
                       const CCalcValue& volume) {
  if (today > yesterday) {
    balance += volume;
  } else if (today < yesterday) {
    balance -= volume;
  }
  return balance;
}

// Where the balance of the previous call stopped, so the next call adds only the bars after it.
// Bars are numbered as CSeriesStore::BarsAdvanced counts them. Only the bars before the last one
// are taken as they were: the last bar may have been rewritten in place (a quote within the bar).
class CBalanceMemo : public CCallMemo {
 public:
  bool m_bHeld = false;           // false until a call has stored its balance
  std::int64_t m_iFirstBar = 0;  // the bar the balance starts from (value 0 there)
  std::int64_t m_iLastBar = 0;   // the bar of the previous call
  CCalcValue m_cvBeforeLast;     // the balance over the bars after the first up to the one before the last
};

}  // namespace

// The value is the balance from the first computable bar of the window (0 there) to the context's
// bar. The sum is kept from call to call rather than taken again over the window: each call goes on
// from where the previous one stopped, adding the same steps in the same order, so the value (and
// the moment an integer sum turns real) is the same as over the whole window. It starts afresh when
// the first bar moves (a trim, another maxBarsBack) or the call stands before the previous one.
CBarSeries* OBV(const CCalcContext* context) {
  CFunctionCall call(context, u"OBV");
  CBarSeries* result = call.Result();
  const CCalcValue currentBar = call.CurrentBar();
  if (currentBar <= CCalcValue(1)) return result;
  // Bars before the oldest one held read as integer 0 and change nothing, so the sum stops there
  // (a first computable bar that lies before the held bars cannot make it run away).
  const double steps = std::ceil(currentBar.AsDouble() - 1.0);
  const int barsHeld = std::max(context->m_iBarCount - context->m_iBarsAgo, 0);
  const int barsAfterFirst = steps >= static_cast<double>(barsHeld) ? barsHeld : static_cast<int>(steps);
  // Day d of the sum is the bar d bars after the first: closes[d] and volumes[d - 1]; the close
  // window reaches one bar further back.
  const std::span<const CCalcValue> volumes = call.Series(u"Volume")->Window(barsAfterFirst);
  const std::span<const CCalcValue> closes = call.Series(u"Close")->Window(barsAfterFirst + 1);
  if (barsAfterFirst <= 0) return result;

  CSeriesStore* store = context->m_pStore;
  const std::int64_t bar = store->BarsAdvanced() - context->m_iBarsAgo;
  const std::int64_t firstBar = bar - barsAfterFirst;
  CBalanceMemo& memo = store->Memo<CBalanceMemo>(store->Seed());
  int day = 1;
  CCalcValue balance(0);
  if (memo.m_bHeld && memo.m_iFirstBar == firstBar && memo.m_iLastBar > firstBar && memo.m_iLastBar <= bar) {
    day = static_cast<int>(memo.m_iLastBar - firstBar);
    balance = memo.m_cvBeforeLast;
  }
  for (; day < barsAfterFirst; ++day) {
    const std::size_t d = static_cast<std::size_t>(day);
    balance = BalanceStep(balance, closes[d], closes[d - 1], volumes[d - 1]);
  }
  memo.m_bHeld = true;
  memo.m_iFirstBar = firstBar;
  memo.m_iLastBar = bar;
  memo.m_cvBeforeLast = balance;
  const std::size_t last = static_cast<std::size_t>(barsAfterFirst);
  *result = BalanceStep(balance, closes[last], closes[last - 1], volumes[last - 1]);
  return result;
}
