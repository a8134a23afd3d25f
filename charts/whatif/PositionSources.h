#pragma once
// The sources of the position performance chart: one position's column ("Theoretical P&L",
// "Position Delta$", "Position Gamma$", "Position Theta$", "Position Vega$") along the underlying
// price, the days to expiration or the volatility. Reads and writes name no symbol: a read copies
// the group's first symbol, a write reaches every symbol of the group. A price goes to the asset
// group (the stock legs) and then to the option group; days and volatility to the option group.
// Each step writes the price first, then the days, then the volatility.
//
//   price sweep:      reads the price (asset group, as stored), and the days and volatility when
//                     set; writes the price, and the days and volatility when set, with every value.
//   days sweep:       reads the price when set, the days and the volatility when set (all brought
//                     up to date); writes the price when set, the days, and the volatility when set,
//                     with every value.
//   volatility sweep: reads the price and days when set, and the volatility (as stored); writes the
//                     price and days when set, and the volatility, with every value.
// A sweep that writes days and no fixed volatility (the days sweep, or the price sweep at fixed
// days) reads each option leg's own volatility (brought up to date; legs of different strikes and
// expirations have volatilities of their own) and writes them after the days with every value, so
// that they stay where they were while the days change.
//
// On "Theoretical P&L" the series is the complex P&L (output 1), which values the options with
// the model; the simple one holds them at their intrinsic value.

#include "charts/whatif/WhatIf2DSource.h"
#include "columns/base/ColumnKinds.h"

template <EWhatIfField F>
class CWhatIfPositionSource : public CWhatIf2DSource<F> {
 public:
  using Value = WhatIfValue<F>;
  CWhatIfPositionSource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf,
                        Value start, Value end, Value step)
      : CWhatIf2DSource<F>(std::move(itemName), std::move(seriesTitle), columnName, bWhatIf, start, end, step,
                           PositionOutputFor(columnName.c_str()), COLUMN_KIND_POSITION) {}

 protected:
  void Read(EWhatIfField eField, int nKind, int nFlag) { this->ReadRecord(eField, nKind, nullptr, nFlag); }
  // A price reaches the stock legs through the asset group and the options through theirs.
  void Write(EWhatIfField eField) override {
    if (eField == EWhatIfField::Asset) this->WriteRecord(eField, COLUMN_KIND_ASSET, nullptr);
    this->WriteRecord(eField, COLUMN_KIND_OPTION, nullptr);
  }
};

class CPositionAssetSource : public CWhatIfPositionSource<EWhatIfField::Asset> {
 public:
  CPositionAssetSource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf,
                       double dStart, double dEnd, double dStep);

 protected:
  bool ReadWhatIfValues() override;
  void ApplyWhatIfValues(double x) override;
};

class CPositionDaysSource : public CWhatIfPositionSource<EWhatIfField::Days> {
 public:
  CPositionDaysSource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf, int nStart,
                      int nEnd, int nStep);

 protected:
  bool ReadWhatIfValues() override;
  void ApplyWhatIfValues(int x) override;
};

class CPositionVolatilitySource : public CWhatIfPositionSource<EWhatIfField::Volatility> {
 public:
  CPositionVolatilitySource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf,
                            double dStart, double dEnd, double dStep);

 protected:
  bool ReadWhatIfValues() override;
  void ApplyWhatIfValues(double x) override;
};
