#pragma once
// COptionChartView2: the "Option Performance" tab (kind 1): for the options the user chose, the
// theoretical price or one of four greeks against the underlying price (0.8 to 1.2 times the
// strike), the days to expiration (0 to the option's days) or the volatility (up to 100 %), with
// what-if curves. The "Real" column shows the underlying's last price and the selected option's
// days and volatility.

#include "charts/performance/PerformanceChartView.h"

class COptionChartView2 : public CPerformanceChartView {
 public:
  static constexpr const char* kClassName = "COptionChartView2";
  static constexpr const char* kColumns[] = {"Theoretical Value", "Delta", "Gamma", "Theta", "Vega"};

  COptionChartView2();

  std::string GetChartName() const override { return "Option Performance Chart"; }
  bool FillParameterGrid(int nY, int nX) override;

 private:
  bool CreatePriceSource(const std::string& item, const char* pszColumn, int nFlag, int nY) override;
  bool CreateDaysSource(const std::string& item, const char* pszColumn, int nFlag) override;
  bool CreateVolatilitySource(const std::string& item, const char* pszColumn, int nFlag) override;
};
