#pragma once
// The sources of the option performance chart: one option's column ("Theoretical Value", "Delta",
// "Gamma", "Theta", "Vega") along the underlying price, the volatility or the days to expiration.
// Every read and write names the option itself, in the option group, under the source's key.
//
// Each step writes the varied field set to x; the fixed what-if values are written with it, or
// once before the first value where they cannot change along the sweep:
//   price sweep:      price, then days and volatility when set, with every value;
//   volatility sweep: price and days when set, once (a what-if source only), then the volatility;
//   days sweep:       price when set, once (a what-if source only), then days and the volatility
//                     with every value.
// A sweep that writes days and no fixed volatility (the days sweep, or the price sweep at fixed
// days) writes the option's own volatility as the sweep started after the days: a days write would
// have a model that implies the volatility from the option's market price work it out again.

#include "charts/whatif/WhatIf2DSource.h"
#include "columns/base/ColumnKinds.h"

// What the three share: the option named by the item, in the option group.
template <EWhatIfField F>
class CWhatIfOptionSource : public CWhatIf2DSource<F> {
 public:
  using Value = WhatIfValue<F>;
  CWhatIfOptionSource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf,
                      Value start, Value end, Value step)
      : CWhatIf2DSource<F>(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf, start, end,
                           step, 0, COLUMN_KIND_OPTION) {}

 protected:
  // The three records, brought up to date, with the fixed values put in (the volatility read as the
  // one to hold when the sweep holds it); a failed read leaves its record empty and so unwritten.
  // Never fails.
  bool ReadWhatIfValues() override {
    this->ReadRecord(EWhatIfField::Asset, COLUMN_KIND_OPTION, this->ItemSymbol(), 1);
    this->ReadRecord(EWhatIfField::Days, COLUMN_KIND_OPTION, this->ItemSymbol(), 1);
    if (this->HoldsVolatilities()) {
      this->HoldVolatilities({this->ItemSymbol()});
    } else {
      this->ReadRecord(EWhatIfField::Volatility, COLUMN_KIND_OPTION, this->ItemSymbol(), 1);
    }
    m_bFirstValue = true;
    return true;
  }
  void Write(EWhatIfField eField) override { this->WriteRecord(eField, COLUMN_KIND_OPTION, this->ItemSymbol()); }
  // True for the first value of the sweep only.
  bool TakeFirstValue() {
    const bool bFirst = m_bFirstValue;
    m_bFirstValue = false;
    return bFirst;
  }

 private:
  bool m_bFirstValue = true;
};

class COptionAssetSource : public CWhatIfOptionSource<EWhatIfField::Asset> {
 public:
  COptionAssetSource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf,
                     double dStart, double dEnd, double dStep);

 protected:
  void ApplyWhatIfValues(double x) override;
};

class COptionVolatilitySource : public CWhatIfOptionSource<EWhatIfField::Volatility> {
 public:
  COptionVolatilitySource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf,
                          double dStart, double dEnd, double dStep);

 protected:
  void ApplyWhatIfValues(double x) override;
};

class COptionDaysSource : public CWhatIfOptionSource<EWhatIfField::Days> {
 public:
  COptionDaysSource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf, int nStart,
                    int nEnd, int nStep);

 protected:
  void ApplyWhatIfValues(int x) override;
};
