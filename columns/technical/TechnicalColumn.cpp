/*
 * Implements what the technical columns share. The constructor flags which declared inputs count
 * bars. AcceptsInputs tests a candidate list against the bar window. The accessors read inputs by
 * position, fetch bars from the symbol, and write outputs as doubles.
 */
#include "columns/technical/TechnicalColumn.h"

#include <cmath>

#include "engine/symbols/Symbol.h"
#include "engine/values/FieldValue.h"

namespace {

// The inputs that count bars: every one of them makes the column reach that far back.
bool IsBarCountInput(const CFieldValue& input) {
  static constexpr std::u16string_view kNames[] = {u"Length", u"FastMA",  u"SlowMA",  u"Fast",    u"Slow",
                                                   u"KAdjust", u"DAdjust", u"Avg1Len", u"Avg2Len", u"Avg3Len"};
  // A non-int or unnamed input never counts, so a real input named Length escapes the range check.
  if (input.Type() != FIELD_TYPE_INT || input.Name() == nullptr) return false;
  for (std::u16string_view name : kNames) {
    if (name == input.Name()) return true;
  }
  return false;
}

}  // namespace

CCalcValue IntAt(const CFieldValueList& inputs, int nIndex) { return CCalcValue(inputs.GetAt(nIndex).IntValue()); }

CTechnicalColumn::CTechnicalColumn(ColumnDescribeHook describe) : CBarIndicatorColumn(describe) {
  // One flag per declared input, in order. AcceptsInputs indexes the flags by candidate position,
  // so a candidate beyond them gets no bar-count check.
  for (const CFieldValue& input : Inputs()) m_vBarCountInputs.push_back(IsBarCountInput(input));
}

bool CTechnicalColumn::AcceptsInputs(const CFieldValueList& inputs) const {
  // Example: m_iMaxBars = 500 gives 499, so a Length of 499 passes and 0 or 500 rejects.
  const int nLongest = m_context.m_iMaxBars - 1;
  for (int i = 0; i < inputs.Size(); ++i) {
    const CFieldValue& input = inputs.GetAt(i);
    // The type is tested again on the candidate itself, since the value at a flagged position may
    // not hold an int.
    const bool bBarCount = static_cast<std::size_t>(i) < m_vBarCountInputs.size() && m_vBarCountInputs[i] &&
                           input.Type() == FIELD_TYPE_INT;
    if (bBarCount && (input.IntValue() < 1 || input.IntValue() > nLongest)) return false;
    if (input.Type() == FIELD_TYPE_DOUBLE && !std::isfinite(input.DoubleValue())) return false;
  }
  // This is reached only when every input passed, so BarsNeeded sees lengths in range and finite
  // reals.
  return !(BarsNeeded(inputs) > CCalcValue(nLongest));
}

// The look-back depends on the inputs alone, so the symbol and owner key are ignored.
CCalcValue CTechnicalColumn::MaxBarsBack(CSymbol*, int) { return BarsNeeded(Inputs()); }

bool CTechnicalColumn::ReadLastBars(CSymbol* pSymbol, int nCount, tagBAR* pBars, int nOwnerKey) {
  if (pSymbol == nullptr) return false;
  return pSymbol->GetRaw(u"RawLastBars", CRawArgument(nCount), pBars, nOwnerKey);
}

CCalcValue CTechnicalColumn::IntInput(int nIndex) { return IntAt(Inputs(), nIndex); }

CCalcValue CTechnicalColumn::DoubleInput(int nIndex) {
  return CCalcValue(Inputs().GetAt(nIndex).DoubleValue());
}

CBarSeries* CTechnicalColumn::SeriesInput(int nIndex) {
  const char16_t* pszName = Inputs().GetAt(nIndex).Choices().GetCurrent();
  if (pszName == nullptr) ThrowCalcError();
  return BaseSeries(pszName);
}

CBarSeries* CTechnicalColumn::BaseSeries(std::u16string_view name) {
  // Moves the stored series to the context's bars ago, so Current() reads the bar in context.
  return m_store.GetSeries(name)->BarsAgo(m_context.m_iBarsAgo);
}

void CTechnicalColumn::Publish(CValueRecord& result, int nIndex, const CCalcValue& value) {
  // An index the record lacks is skipped without error, and the value goes through AsDouble.
  if (CFieldValue* pOutput = result.Values().MutableAt(nIndex)) pOutput->SetDouble(value.AsDouble());
}
