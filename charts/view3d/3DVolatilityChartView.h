#pragma once
// C3DVolatilityChartView: the "3D Volatility" tab: the implied volatility from the ask of the puts or
// the calls of one expiration month, by strike (X) and by an assumed number of days to expiration
// from 1 to 21 (Z). It runs an engine instance of its own, loaded with the document's underlying and
// that month's series only, and computes the rows one after another by setting every option's days
// in that instance. The months come from a clone of the document's data source. Eight seconds after
// the options first changed the view replots; changes meanwhile ride on that replot.

#include "charts/owninstance/ChartOwnInstance.h"
#include "charts/owninstance/ExpirationLoader.h"
#include "charts/view3d/Common3DChartView.h"

class C3DVolatilityChartView : public CCommon3DChartView {
 public:
  static constexpr const char* kLoadingText = "Loading data, please wait...";
  static constexpr const char* kValueColumn = "Implied Volatility Ask";
  static constexpr int kReplotDelayMs = 8000;

  C3DVolatilityChartView();
  ~C3DVolatilityChartView() override;

  void OnInitialUpdate() override;
  bool SerializeState(CArchive& ar) override;

  void SetState(int nState) override;
  bool StartCalculation(int nValue, int nX, int nZ) override;
  std::string GetAxisText(int nCode) override;
  std::string DecorateAxisTitle(const std::string& text, int nCode) override;
  // The volatilities are fractions; the axis title says percent.
  double ValueDisplayScale() const override { return 100.0; }
  bool CreateDataSources(const std::string& itemKey, const std::string& itemName, int nReserved, int nValue, int nX,
                         int nZ) override;

  bool LoadItems(std::shared_ptr<CChartWindowHandle> pWindow) override;
  int GetItemCount() override;
  bool GetPrompt(std::string& text) override;
  bool GetItemText(int nIndex, std::string& text) override;
  bool IsItemSelected(int nIndex) override;
  bool ApplySelection(const int* pIndices, unsigned nCount) override;

  CExpirationLoader& Loader() { return m_loader; }
  CChartOwnInstance& OwnInstance() { return m_instance; }
  int NextRow() const { return m_nRow; }

 protected:
  void OnChartDataReady(const std::shared_ptr<IChartDataSource>& pSource) override;

 private:
  // Starts the row of the next day; false when it could not be started.
  bool CreateRow();
  // Loads the chosen month into the instance and plots it.
  void LoadAndPlot(const std::string& month);

  CExpirationLoader m_loader;
  CChartOwnInstance m_instance;
  int m_nRow = 1;
};
