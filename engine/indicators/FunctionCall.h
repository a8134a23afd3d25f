#pragma once
// The frame shared by the indicator functions: one call scope plus the series it names, standing at
// the context's bar. Not part of the library's interface.

#include <ranges>
#include <string_view>

#include "engine/indicators/BarSeries.h"
#include "engine/indicators/CalcContext.h"
#include "engine/indicators/SeriesScope.h"
#include "engine/indicators/SeriesStore.h"

// The value of a series or view k bars further back, copied: reading another distance may pad the
// front of the values and move them.
inline CCalcValue At(CBarSeries* series, int k) { return series->ValueBack(k); }
inline void SetAt(CBarSeries* series, int k, const CCalcValue& value) { series->BarsAgo(k)->Current() = value; }
// The values 0 .. count - 1 bars back, nearest first, read as At would read them one by one (the
// same padding). Valid until the series is next written, advanced or read further back.
inline auto NearestFirst(CBarSeries* series, int count) { return series->Window(count) | std::views::reverse; }

// How many times a loop "for i from 0 while i < n" runs.
int LoopCount(const CCalcValue& n);

// Names are CSeriesName values, hashed as the library is compiled: the functions run on every bar
// and open several scopes each.
class CFunctionCall : public CSeriesScope {
 public:
  // A function whose key is its name alone.
  CFunctionCall(const CCalcContext* context, const CSeriesName& name)
      : CSeriesScope(context, name.HashFromZero()), m_pContext(context), m_name(name) {}
  // A function whose key format's first "%s" is its name, followed by the other arguments.
  CFunctionCall(const CCalcContext* context, const CKeyFormat& format, const CSeriesName& name,
                std::initializer_list<CScopeKeyArg> args)
      : CSeriesScope(context, HashScopeKey(0, format, name, args)), m_pContext(context), m_name(name) {}

  // A series of this call (or a base series), standing at the context's bar.
  CBarSeries* Series(const CSeriesName& name) const {
    return m_pContext->m_pStore->SeriesNamed(name)->BarsAgo(m_pContext->m_iBarsAgo);
  }
  // The result series, named after the function, with its current value set to integer 0.
  CBarSeries* Result() const {
    CBarSeries* result = Series(m_name);
    *result = CCalcValue(0);
    return result;
  }
  CCalcValue CurrentBar() const { return m_pContext->CurrentBar(); }
  const CCalcContext* Context() const { return m_pContext; }

 private:
  const CCalcContext* m_pContext;
  CSeriesName m_name;
};
