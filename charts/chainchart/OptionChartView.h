#pragma once
// COptionChartView: the "Option Chain" tab (kind 2): one value of every option of one expiration
// month (its theoretical price, a greek or its implied volatility from the ask) against the strike,
// the puts as one curve and the calls as another.
//
// The chart leaves the document alone: it runs an engine instance of its own, loaded with the
// document's underlying and compression and a series selection narrowed to the chosen month. The
// months come from the market data source, through a clone of the document's source, when the
// "Data Source" page asks. The instance's option codes replot the chart once they have been quiet
// for 200 ms. The saved state adds the underlying, its compression and the series selection to the
// base's, so a reopened chart loads its month again before any page shows.

#include <cstdint>

#include "charts/owninstance/ChartOwnInstance.h"
#include "charts/owninstance/ExpirationLoader.h"
#include "charts/view2d/CommonChartView.h"

class COptionChartView : public CCommonChartView {
 public:
  static constexpr const char* kClassName = "COptionChartView";
  static constexpr int kReplotDelayMs = 200;
  static constexpr const char* kColumns[] = {"Theoretical Value", "Delta", "Gamma",
                                             "Theta",             "Vega",  "Implied Volatility Ask"};
  static constexpr const char* kPrompt = "Select single expiration date to plot a chart.";
  static constexpr const char* kNoMonthMessage = "Please, select an item!";
  static constexpr const char* kOneMonthMessage = "Please, select only one item!";
  static constexpr std::uint32_t kPutColour = 0x003030D0;   // red (COLORREF)
  static constexpr std::uint32_t kCallColour = 0x0030A030;  // green

  COptionChartView();
  // Gives the clone back, then takes the own instance down, before the event queue goes.
  ~COptionChartView() override;

  void OnInitialUpdate() override;
  bool InitFromSource(CView* pSourceView, bool bRestored) override;
  bool CreateDataSources(int nY, int nX) override;
  bool SerializeState(CArchive& ar) override;
  std::string GetChartName() const override { return "Option Chain Chart"; }

  // --- the "Data Source" page: the expiration months ---
  bool LoadItems(std::shared_ptr<CChartWindowHandle> pWindow) override;
  int GetItemCount() override;
  bool GetPrompt(std::string& text) override;
  bool GetItemText(int nIndex, std::string& text) override;
  bool IsItemSelected(int nIndex) override;
  bool IsSingleSelect() override { return true; }
  bool ApplySelection(const int* pIndices, unsigned nCount) override;

  // Puts are drawn red and calls green when their curves first appear; the "Display Settings" page
  // may change that.
  SeriesRecord* AddSeries(const std::string& name, const std::string& description, int nClass, int nWidth,
                          bool bWhatIf) override;

  // Loads the own instance with the underlying and the selection, then plots the items (the month).
  virtual void SelectExpiration(const StringArray& items);

  CChartOwnInstance& OwnInstance() { return m_instance; }
  const CExpirationLoader& Loader() const { return m_loader; }

 private:
  CExpirationLoader m_loader;
  CChartOwnInstance m_instance;
};
