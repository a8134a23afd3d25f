#pragma once
// CTechnicalColumn: what the technical indicator columns share beyond the bar feeding: they read
// the engine's symbols, keep their bar counts within the bar window, read their inputs by position
// (the order in which the class declared them) and publish library values as double outputs.
// TTechnicalColumn binds a class's Describe hook and CreateInstance.

#include <string_view>
#include <vector>

#include "columns/base/BarIndicatorColumn.h"
#include "engine/indicators/BarSeries.h"

class CTechnicalColumn : public CBarIndicatorColumn {
 public:
  // Every bar count (a length) lies in 1 .. window - 1, the bars needed do not exceed window - 1,
  // so a result survives the window's trimming, and every real input is a finite number.
  bool AcceptsInputs(const CFieldValueList& inputs) const override;

 protected:
  explicit CTechnicalColumn(ColumnDescribeHook describe);

  // The bars needed with the given inputs.
  virtual CCalcValue BarsNeeded(const CFieldValueList& inputs) const = 0;
  CCalcValue MaxBarsBack(CSymbol* pSymbol, int nOwnerKey) override;
  bool ReadLastBars(CSymbol* pSymbol, int nCount, tagBAR* pBars, int nOwnerKey) override;

  // Inputs by position: an int as an integer value, a double as a real value, a choice as the
  // base series it names standing at the context's bar. A choice naming nothing fails the bar.
  CCalcValue IntInput(int nIndex);
  CCalcValue DoubleInput(int nIndex);
  CBarSeries* SeriesInput(int nIndex);
  // A base series ("Open", "High", "Low", "Close", "Volume") at the context's bar.
  CBarSeries* BaseSeries(std::u16string_view name);
  // Writes output nIndex of the result as a double.
  static void Publish(CValueRecord& result, int nIndex, const CCalcValue& value);
  static void Publish(CValueRecord& result, int nIndex, CBarSeries* pSeries) {
    Publish(result, nIndex, pSeries->Current());
  }

 private:
  std::vector<bool> m_vBarCountInputs;  // by position: whether the input counts bars
};

template <class TColumn>
class TTechnicalColumn : public CTechnicalColumn {
 public:
  TTechnicalColumn() : CTechnicalColumn(&TColumn::Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TColumn>(); }
};

// The int input at a position of a list, as an integer value (0 past the end).
CCalcValue IntAt(const CFieldValueList& inputs, int nIndex);
// The larger of two bar counts.
inline CCalcValue LargerOf(const CCalcValue& a, const CCalcValue& b) { return a < b ? b : a; }
