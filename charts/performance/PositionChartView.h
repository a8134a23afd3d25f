#pragma once
// CPositionChartView: the "Position Performance" tab (kind 4): for the positions the user chose, the
// theoretical P&L or one of four money greeks against the underlying price (0.8 to 1.2 times its
// last), the days to the far expiration or the volatility, with what-if curves. The P&L curve
// is marked at the position's actual gross P&L at the last price, and a black zero line crosses the
// chart when the plotted P&L crosses zero.
//
// The "Real" column shows the underlying's last price and, for a single position whose options all
// share one days value (or one volatility), that value; only then can the what-if days (or
// volatility) be typed, since a sweep sets one value for every option.

#include <optional>

#include "charts/performance/PerformanceChartView.h"

class CPositionChartView : public CPerformanceChartView {
 public:
  static constexpr const char* kClassName = "CPositionChartView";
  static constexpr const char* kColumns[] = {"Theoretical P&L", "Position Delta$", "Position Gamma$",
                                             "Position Theta$", "Position Vega$"};

  CPositionChartView();

  void OnInitialUpdate() override;
  std::string GetChartName() const override { return "Position Performance Chart"; }
  bool FillParameterGrid(int nY, int nX) override;

  // The zero line's series in the chart, or -1 before the initial update.
  int ZeroLineSeries() const { return m_nZeroLine; }

 protected:
  void OnDataReady(const std::shared_ptr<IChartDataSource>& pSource) override;

 private:
  bool CreatePriceSource(const std::string& item, const char* pszColumn, int nFlag, int nY) override;
  bool CreateDaysSource(const std::string& item, const char* pszColumn, int nFlag) override;
  bool CreateVolatilitySource(const std::string& item, const char* pszColumn, int nFlag) override;
  void RedrawZeroLine();
  // The one days value and the one volatility of the single position's options, when each is
  // shared by all of them.
  void ReadSharedOptionValues(std::optional<double>& days, std::optional<double>& volatility);
  void ShowSharedValue(int nParameter, const std::optional<double>& value, bool bRealSelected);

  int m_nZeroLine = -1;
};
