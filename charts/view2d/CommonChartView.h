#pragma once
// CCommonChartView: the base of the 2D chart tabs (option performance, option chain, position
// performance). It shows a chart of one value (a tab strip above chooses it) against one axis (a
// strip below), one series per item the user chose on the "Data Source" page, and, for the series
// picked in the series list, the what-if values typed into the parameter grid at its left, which add
// a dotted " - what if" curve. The engine computes every curve in a data source that the subclass
// builds; the view plots each source when it arrives, fits the axes (unless the user zoomed) and
// centres the cursor, whose values the data window shows.
//
// Subclasses set the names, units, title and item kind in their constructor and build the sources
// (CreateDataSource); the saved state is the list of items.
//
// A view restored from a file makes its children and chart, and starts its calculation, only when
// it is first shown: a document may hold many such tabs, and only the shown ones should cost memory
// and time. Until then it keeps its items, so saving writes them back.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uikit/grid/GridStyle.h"
#include "uikit/grid/NotifyGridWnd.h"
#include "charts/chartview/ChartSourceList.h"
#include "charts/chartview/ChartViewBase.h"
#include "charts/control/ChartControl.h"
#include "charts/pages/ChartSeriesSettings.h"

class C2DChartWnd;
class CChartDataWindow;
class CVelmoraDoc;
class IChartDataSource;
class QComboBox;
class QPainter;
class QTabBar;

using StringArray = std::vector<std::string>;

class CCommonChartView : public CChartViewBase, public IChartSeriesSettings, public IGridNotifyTarget {
 public:
  static constexpr const char* kClassName = "CCommonChartView";
  static constexpr const char* kWhatIfSuffix = " - what if";
  static constexpr const char* kDataWindowEntry = "DataWindowVisible";
  static constexpr const char* kNoItemMessage = "Please, select at least one item!";
  static constexpr const char* kEditCharacters = "0123456789.,-";
  static constexpr int kLeftPanelWidth = 200;
  static constexpr int kSwatchSize = 16;  // a series list entry's colour swatch
  static constexpr int kChartId = 1013;
  static constexpr int kSeriesListId = 1018;
  static constexpr int kGridId = 1016;
  static constexpr int kValueTabsId = 115;
  static constexpr int kAxisTabsId = 116;

  struct SeriesRecord {
    std::string name;         // the series title and the map key
    std::string description;  // the item the series belongs to
    int nClass = 0;
    int nIndex = -1;  // in the chart
    bool bWhatIf = false;
    int nLineWidth = 2;
  };

  CCommonChartView();
  ~CCommonChartView() override;

  // The control factory of every chart view made afterwards (empty: the Qt Charts control).
  static void SetControlFactory(ChartControlFactory factory);

  // --- the framework's view ---
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, long lHint, CObject* pHint) override;
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;
  bool OnTabViewInit(tagTABVIEWINIT& init) override;

  // --- the view's own operations, in order ---
  virtual bool InitFromSource(CView* pSourceView, bool bRestored);
  virtual bool ClearWhatIfValue(const std::string& series, int nParameter);
  virtual int GetWhatIfCount(const std::string& series);
  virtual bool SetWhatIfValue(const std::string& series, int nParameter, double dValue);
  virtual bool GetWhatIfValue(const std::string& series, int nParameter, double& dValue);
  virtual SeriesRecord* AddSeries(const std::string& name, const std::string& description, int nClass, int nWidth,
                                  bool bWhatIf);
  virtual SeriesRecord* FindSeries(const std::string& name);
  virtual int GetChartSeriesCount();
  virtual bool AreSeriesEmpty();
  virtual void RemoveSeries(SeriesRecord* pRecord);
  virtual void RemoveAllSeries();
  virtual std::string GetChartName() const;
  virtual bool StartDataSource(const std::shared_ptr<IChartDataSource>& pSource);
  virtual void SetAxisTitles(int nY, int nX);
  virtual bool CreateDataSources(int nY, int nX);
  virtual bool CreateDataSource(const std::string& item, const std::string& description, int nFlag, int nY, int nX);
  virtual bool SyncSeries();
  virtual bool Recalculate(bool bReset);
  virtual bool FillParameterGrid(int nY, int nX);
  virtual void SetItems(const StringArray& items);
  virtual void GetItems(StringArray& items) const;
  bool SerializeState(CArchive& ar) override;

  // --- IChartSymbolsSite (the rest in CChartItemSite) ---
  bool IsSingleSelect() override;

  // --- IChartSeriesSettings ---
  int GetSeriesCount() override;
  std::string GetSeriesName(int nIndex) override;
  void SetLineWidth(int nIndex, int nWidth) override;
  int GetLineWidth(int nIndex) override;
  void SetSeriesColor(int nIndex, std::uint32_t crColor) override;
  std::uint32_t GetSeriesColor(int nIndex) override;

  // --- the parameter grid's notifications ---
  long OnGridNotify(unsigned id, const NMGRIDCELL& notification) override;

  // --- what the user sees and does ---
  std::string TabTitle() const;
  // Opens the "%s Properties" sheet on a page; the sheet's result.
  int ShowProperties(int nPage);
  // The data window of every open view of this class, shown or hidden, and the profile.
  void ToggleDataWindow();
  bool IsDataWindowShown() const;
  void PrintChart(QPainter& painter, const QRect& page) override;
  bool IsZoomed() const { return m_bZoomed; }
  // The selected series' name without its " - what if".
  std::string GetSelectedSeriesName() const;
  int SourceOwnerKey() const { return m_nSourceOwnerKey; }
  const StringArray& Items() const { return m_items; }
  const StringArray& ItemDescriptions() const { return m_descriptions; }
  std::size_t RunningSourceCount() const { return m_sources.size(); }

  C2DChartWnd* ChartWnd() const { return m_pChart; }
  IChartControl* Chart() const;
  QComboBox* SeriesList() const { return m_pSeriesList; }
  CNotifyGridWnd* ParameterGrid() const { return m_pGrid; }
  CChartDataWindow* DataWindow() const { return m_pDataWindow; }
  QTabBar* ValueTabs() const { return m_pValueTabs; }
  QTabBar* AxisTabs() const { return m_pAxisTabs; }
  int LeftPanelWidth() const { return m_nLeftWidth; }

 protected:
  // --- set by the subclass's constructor ---
  StringArray m_xNamesShort;  // the parameter grid's rows; none: no left panel
  StringArray m_valueNames;
  StringArray m_valueUnits;
  StringArray m_xNamesLong;
  StringArray m_xUnits;
  std::string m_strTitle;
  int m_nItemKind = 2;

  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void OnFirstShown() override;

  // The grid row of parameter index i (rows 0 and 1 are the grid's headers).
  static int GridRow(int nParameter) { return nParameter + CGridWnd::kHeaderRows; }
  // What a value of X index i, held as the engine holds it, is multiplied by to read in the unit the
  // axis title names: 100 for "%" (volatilities are fractions), else 1. Parameter index i is X index i,
  // so the grid shows and takes its values in the same unit.
  double XUnitScale(int nX) const;
  // The current tab selections (0 for an absent strip); false while a strip has none.
  bool ReadTabSelections(int& nY, int& nX) const;
  // WM_CHART_DATA_READY: plots a source still running, fits the axes, and lets go of the source.
  virtual void OnDataReady(const std::shared_ptr<IChartDataSource>& pSource);
  // The lowest and highest X and Y plotted since the last recalculation; false while nothing is.
  bool GetPlottedRange(double& dLowX, double& dHighX, double& dLowY, double& dHighY) const;
  // The parameter grid's two looks of a what-if cell.
  const CGridStyle& ReadOnlyStyle() const { return m_readOnlyStyle; }
  const CGridStyle& EditableStyle() const { return m_editableStyle; }

  // --- CChartViewBase ---
  int ItemKind() const override { return m_nItemKind; }
  int ItemOwnerKey() const override { return m_nSourceOwnerKey; }
  bool IsItemPlotted(const std::string& key) const override;
  bool PlotChosenItems(const StringArray& keys) override;
  bool ReadPlottedItems(StringArray& items) override;
  IChartControl* PreviewControl() const override { return Chart(); }

 private:
  // What WM_CREATE does: the strips and the panel width, once the names are known.
  void CreateChildren();
  void Layout();
  void InitGrid();
  void InitChart();
  void PlotSource(IChartDataSource& source);
  void FitAxes();
  int MarkerSeries(int nMarker);
  void ClearMarkerSeries();
  void AddSwatch(const SeriesRecord& record);
  int FindListEntry(const std::string& name) const;
  void PostReplot(bool bReset);
  bool OnWhatIfEdit(int nRow, int nCol);
  void OnSeriesSelected();
  void ShowDataWindow(bool bShown);
  void OnCursorMoved(int nPixelX, int nPixelY, double dX, double dY);
  void RegisterCommands();
  SeriesRecord* RecordAt(int nIndex);

  int m_nSourceOwnerKey = 0;
  int m_nLeftWidth = kLeftPanelWidth;
  std::map<std::string, std::unique_ptr<SeriesRecord>> m_series;
  bool m_bZoomed = false;
  bool m_bInitialUpdate = false;
  bool m_bCreated = false;
  QTabBar* m_pValueTabs = nullptr;
  QTabBar* m_pAxisTabs = nullptr;
  C2DChartWnd* m_pChart = nullptr;
  QComboBox* m_pSeriesList = nullptr;
  CNotifyGridWnd* m_pGrid = nullptr;
  int m_nDefaultWidth = 2;
  std::map<std::string, std::map<int, double>> m_whatIf;
  int m_markerSeries[2] = {-1, -1};
  CChartSourceList m_sources;
  StringArray m_items;
  StringArray m_descriptions;
  double m_dLowX = kUnset;
  double m_dHighX = kUnset;
  double m_dHighY = kUnset;
  double m_dLowY = kUnset;
  CGridStyle m_readOnlyStyle;
  CGridStyle m_editableStyle;
  int m_nCursorX = -1;
  int m_nCursorY = -1;
  double m_dCursorX = 0.0;
  double m_dCursorY = 0.0;
  CChartDataWindow* m_pDataWindow = nullptr;
  bool m_bInWhatIfEdit = false;

  static constexpr double kUnset = std::numeric_limits<double>::max();
};
