#pragma once
// CPerformanceChartView: what the option and position performance charts share on top of the 2D chart
// base: the three sweep axes (underlying price, days to expiration, volatility) with their parameter
// rows, and the what-if values of an item handed to its source.
//
// The flag of a source says what it is for: 1 the what-if curve of the selected series' item, which
// carries the item's what-if values; 0 a real curve; -1 a real curve while the selected series' only
// what-if value is one for the axis itself, which is then marked on the real curve (tag 1) instead of
// getting a curve of its own. Real curves mark the item's current value of the axis (tag 0).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/view2d/CommonChartView.h"
#include "charts/whatif/WhatIf2DSource.h"

class CPerformanceChartView : public CCommonChartView {
 public:
  // The sweep axes, by X index and by parameter row.
  static constexpr int kPrice = 0;
  static constexpr int kDays = 1;
  static constexpr int kVolatility = 2;

  // Builds the source of an item for the Y index's column along the X axis; false when the axis's
  // range cannot be read or the Y index is none of the chart's; an axis the chart has not makes
  // nothing (true).
  bool CreateDataSource(const std::string& item, const std::string& description, int nFlag, int nY, int nX) override;

 protected:
  // The price axis runs from 0.8 to 1.2 times its centre (the strike, or the last price), in a
  // hundred steps; the volatility axis from 0 by 0.01 (the sweep's hundred steps end it at 1.00).
  static constexpr double kPriceLow = 0.8;
  static constexpr double kPriceHigh = 1.2;
  static constexpr double kStepsFraction = 0.01;
  static constexpr double kVolatilityEnd = 2.0;
  static constexpr double kVolatilityStep = 0.01;

  // columns: the engine column of each Y index.
  explicit CPerformanceChartView(std::vector<std::string> columns);

  virtual bool CreatePriceSource(const std::string& item, const char* pszColumn, int nFlag, int nY) = 0;
  virtual bool CreateDaysSource(const std::string& item, const char* pszColumn, int nFlag) = 0;
  virtual bool CreateVolatilitySource(const std::string& item, const char* pszColumn, int nFlag) = 0;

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
  // The source of the item's column along the parameter's axis, with the item's what-if values put
  // in and marked as the flag says.
  template <class Source, typename Value>
  std::shared_ptr<Source> MakeSweepSource(const std::string& item, const char* pszColumn, int nFlag, int nParameter,
                                          Value start, Value end, Value step) {
    auto pSource = std::make_shared<Source>(item, item, pszColumn, nFlag == 1, start, end, step);
    PutWhatIfValues(*pSource, item, nFlag);
    MarkWhatIfValue(*pSource, item, nFlag, nParameter);
    return pSource;
  }

  // Writes a cell of the "Real" column in the unit of the parameter's axis; none clears it.
  void SetRealCell(int nParameter, const std::optional<double>& value);

 private:
  const std::vector<std::string> m_columns;
};
