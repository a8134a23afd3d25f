#pragma once
// CWhatIf2DSource: what the six sources of the 2D performance charts add to the common machinery:
// the item's fixed what-if values (price, days, volatility), the mask of those the view set, and
// one record per field, read under the source's key and written back with the sweep. F is the
// field the sweep varies; its own fixed value, when set, matters only as an extra axis value.

#include <string>

#include "charts/whatif/WhatIfDataSource.h"
#include "charts/whatif/WhatIfFields.h"

template <EWhatIfField F>
class CWhatIf2DSource : public CWhatIfDataSource<WhatIfValue<F>> {
 public:
  using Value = WhatIfValue<F>;

  CWhatIf2DSource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf, Value start,
                  Value end, Value step, int nOutput, int nKind)
      : CWhatIfDataSource<Value>(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf, start,
                                 end, step, 0, nOutput, nKind) {}

  // Each sets the value and its mask bit; the view calls them before Start.
  void SetWhatIfAsset(double dPrice) {
    m_dAsset = dPrice;
    m_nMask |= WHATIF_ASSET;
  }
  void SetWhatIfDays(int nDays) {
    m_nDays = nDays;
    m_nMask |= WHATIF_DAYS;
  }
  void SetWhatIfVolatility(double dVolatility) {
    m_dVolatility = dVolatility;
    m_nMask |= WHATIF_VOLATILITY;
  }
  unsigned Mask() const { return m_nMask; }

 protected:
  bool Has(EWhatIfField eField) const { return (m_nMask & WhatIfBit(eField)) != 0; }
  CValueRecord& Record(EWhatIfField eField) { return m_records[static_cast<int>(eField)]; }

  // Reads the field's record from the group (a null symbol: the group's first) and, when its bit
  // is set, puts the fixed value in.
  void ReadRecord(EWhatIfField eField, int nKind, const char16_t* pszSymbol, int nFlag) {
    this->ReadField(nKind, pszSymbol, WhatIfColumn(eField), Record(eField), nFlag);
    if (Has(eField)) PutFixedValue(eField);
  }
  void PutFixedValue(EWhatIfField eField) {
    const double dValue = eField == EWhatIfField::Asset  ? m_dAsset
                          : eField == EWhatIfField::Days ? static_cast<double>(m_nDays)
                                                         : m_dVolatility;
    SetWhatIfOutput(Record(eField), eField, dValue);
  }
  // The record of the varied field set to x; false when it lacks the output (it is then not written).
  bool PutAxisValue(Value x) { return SetWhatIfOutput(Record(F), F, static_cast<double>(x)); }
  void WriteRecord(EWhatIfField eField, int nKind, const char16_t* pszSymbol) {
    this->WriteField(nKind, pszSymbol, WhatIfColumn(eField), Record(eField));
  }
  // Writes the field's record where this kind of source sends it.
  virtual void Write(EWhatIfField eField) = 0;
  void WriteIfSet(EWhatIfField eField) {
    if (Has(eField)) Write(eField);
  }
  // The sweep writes days, the axis or a fixed value, and no volatility: it holds the options' own
  // (HoldVolatilities).
  bool HoldsVolatilities() const {
    return (F == EWhatIfField::Days || Has(EWhatIfField::Days)) &&
           !(F == EWhatIfField::Volatility || Has(EWhatIfField::Volatility));
  }

 private:
  double m_dAsset = 0.0;
  int m_nDays = 0;
  double m_dVolatility = 0.0;
  unsigned m_nMask = 0;
  CValueRecord m_records[3];
};
