#pragma once
// C3DPositionChartView: the "3D Position Performance" tab: a surface of one position's profit and
// loss, or one of its money greeks, over two of three what-if axes (the underlying price, the days to
// expiration, the model volatility). Each surface row sweeps the X field in a continuous engine
// calculation while the Z field is held at the row's value.

#include "charts/view3d/Common3DChartView.h"

class C3DPositionChartView : public CCommon3DChartView {
 public:
  C3DPositionChartView();

  std::string DecorateAxisTitle(const std::string& text, int nCode) override;
  // The volatility is swept as a fraction; its axis title says percent.
  double AxisDisplayScale(int nCode) const override;
  bool CreateDataSources(const std::string& itemKey, const std::string& itemName, int nReserved, int nValue, int nX,
                         int nZ) override;

 private:
  // The asset's last price; false when the engine has none.
  bool ReadLastPrice(double& dLast);
  // The position's farthest leg's days; false when the engine has none.
  bool ReadFarDays(const std::string& itemKey, int& nDays);
};
