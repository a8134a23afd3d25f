#pragma once
// TModelColumn: the common frame of the hidden model columns of the options group. Each class
// declares itself in a static Describe and computes in Compute, reading its inputs by position.

#include "columns/base/IndicatorColumnBase.h"

template <class TColumn>
class TModelColumn : public CIndicatorColumnBase {
 public:
  TModelColumn() : CIndicatorColumnBase(COLUMN_KIND_OPTION, &TColumn::Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TColumn>(); }

 protected:
  double InputDouble(int nIndex) { return GetInputs()->GetAt(nIndex).DoubleValue(); }
  int InputInt(int nIndex) { return GetInputs()->GetAt(nIndex).IntValue(); }
  bool InputBool(int nIndex) { return GetInputs()->GetAt(nIndex).BoolValue(); }
};

// Writes a double into the output at nIndex of the result.
inline void SetOutputDouble(CValueRecord* pResult, int nIndex, double dValue) {
  if (CFieldValue* pValue = pResult->Values().MutableAt(nIndex)) pValue->SetDouble(dValue);
}
