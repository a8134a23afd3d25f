#pragma once
// The frame shared by the indicator functions: one call scope plus the series it names, standing at
// the context's bar. Not part of the library's interface.

#include <string_view>

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"
#include "engine/indicators/SeriesScope.h"
#include "engine/indicators/SeriesStore.h"

// The value of a series or view k bars further back, copied: reading another distance may pad the
// front of the values and move them.
inline CCalcValue At(CBarSeries* series, int k) { return series->ValueBack(k); }
inline void SetAt(CBarSeries* series, int k, const CCalcValue& value) { series->BarsAgo(k)->Current() = value; }

// How many times a loop "for i from 0 while i < n" runs.
int LoopCount(const CCalcValue& n);

class CFunctionCall : public CSeriesScope {
 public:
  CFunctionCall(const CCalcContext* context, std::u16string_view format, std::initializer_list<CScopeKeyArg> args)
      : CSeriesScope(context, format, args), m_pContext(context) {}

  // A series of this call (or a base series), standing at the context's bar.
  CBarSeries* Series(std::u16string_view name) const {
    return m_pContext->m_pStore->GetSeries(name)->BarsAgo(m_pContext->m_iBarsAgo);
  }
  // The result series, named after the function, with its current value set to integer 0.
  CBarSeries* Result(std::u16string_view name) const {
    CBarSeries* result = Series(name);
    *result = CCalcValue(0);
    return result;
  }
  CCalcValue CurrentBar() const { return m_pContext->CurrentBar(); }
  const CCalcContext* Context() const { return m_pContext; }

 private:
  const CCalcContext* m_pContext;
};
