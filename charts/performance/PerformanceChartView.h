#pragma once
// CPerformanceChartView: what the option and position performance charts share on top of the 2D chart
// base: the three sweep axes (underlying price, days to expiration, volatility) with their parameter
// rows, and the what-if values of an item handed to its source.
//
// The flag of a source says what it is for: 1 the what-if curve of the selected series' item, which
// carries the item's what-if values; 0 a real curve; -1 a real curve while the selected series' only
// what-if value is one for the axis itself, which is then marked on the real curve (tag 1) instead of
// getting a curve of its own. Real curves mark the item's current value of the axis (tag 0).

#include <optional>
#include <string>

#include "charts/view2d/CommonChartView.h"
#include "charts/whatif/WhatIf2DSource.h"

class CPerformanceChartView : public CCommonChartView {
 public:
  // The sweep axes, by X index and by parameter row.
  static constexpr int kPrice = 0;
  static constexpr int kDays = 1;
  static constexpr int kVolatility = 2;

 protected:
  CPerformanceChartView();

  // The item's what-if value of a parameter, if it has one.
  std::optional<double> WhatIf(const std::string& item, int nParameter);
  // Flag 1: the item's what-if values go into the source with their bits (days as a whole number).
  template <EWhatIfField F>
  void PutWhatIfValues(CWhatIf2DSource<F>& source, const std::string& item, int nFlag) {
    if (nFlag != 1) return;
    if (const auto price = WhatIf(item, kPrice)) source.SetWhatIfAsset(*price);
    if (const auto days = WhatIf(item, kDays)) source.SetWhatIfDays(static_cast<int>(*days));
    if (const auto volatility = WhatIf(item, kVolatility)) source.SetWhatIfVolatility(*volatility);
  }
  // Flags 1 and -1: the item's what-if value of the swept parameter is marked with tag 1.
  template <EWhatIfField F>
  void MarkWhatIfValue(CWhatIf2DSource<F>& source, const std::string& item, int nFlag, int nParameter) {
    if (nFlag != 1 && nFlag != -1) return;
    if (const auto value = WhatIf(item, nParameter)) {
      source.Axis().AddValue(static_cast<typename CWhatIf2DSource<F>::Value>(*value), WHATIF_TAG_WHATIF);
    }
  }
  static bool MarksRealValue(int nFlag) { return nFlag == 0 || nFlag == -1; }

  // Writes a cell of the "Real" column; an empty text clears it.
  void SetRealCell(int nParameter, const std::string& text);
  // The engine column of a Y index, or null outside them.
  static const char* ColumnOf(const char* const* columns, int nCount, int nY);
};
