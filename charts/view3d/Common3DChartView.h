#pragma once
// CCommon3DChartView: the base of the 3D chart tabs (position performance, volatility). A chart
// window under an optional strip of tabs that chooses the plotted value, above an optional bar of two
// strips that choose the X and Z axes (a strip never offers the axis the other one shows). The
// subclass starts one data source per surface row; when the last has finished the view resamples
// the rows into a 21 x 21 grid and plots it as one surface. A floating tip tells the state
// (calculating, cannot plot) and a value bar the range of the values.
//
// Subclasses set the names, title and item kind in their constructor and make the rows
// (CreateDataSources, or StartCalculation itself); the saved state is the plotted item.
//
// A view restored from a file makes its chart (an OpenGL surface of its own), and starts its
// calculation, only when it is first shown: a document may hold many such tabs, and only the shown
// ones should cost memory and time. Until then it keeps its item, so saving writes it back. Once
// made, the chart holds its OpenGL surface only while it is on screen: a tab looked at and left
// keeps what it plotted as plain data and draws it again when shown.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charts/chartview/ChartSourceList.h"
#include "charts/chartview/ChartViewBase.h"
#include "charts/control/Chart3DControl.h"
#include "charts/view3d/SurfaceGrid.h"
#include "engine/values/HashedStringA.h"

class C3DChart;
class C3DChartVisualSettings;
class CAxisValue;
class CChartEditorPage;
class CChartStateTip;
class CChartSymbols;
class CChartWindowHandle;
class CCustXTFlatTabCtrl;
class CPropertySheet;
class CValueBar;
class CVelmoraDoc;
class IChartDataSource;
class QPainter;
class QSplitter;

using StringArray = std::vector<std::string>;

class CCommon3DChartView : public CChartViewBase {
 public:
  static constexpr int kValueTabsId = 115;
  static constexpr int kAxisTabsId = 116;
  static constexpr int kChartId = 1013;
  static constexpr int kMaxSources = 21;
  static constexpr int kDefaultZoom = 40;
  static constexpr const char* kCalculatingText = "Please wait, calculation in process...";
  static constexpr const char* kCannotPlotText =
      "The chart could not be plotted;\ndata is lacking or parameters entered incorrectly.\nPlease try plotting "
      "the chart again.";
  static constexpr const char* kNoItemText = "Please select at least one item";

  enum EState { kShown = 0, kCalculating = 1, kCannotPlot = 2 };

  struct SeriesRecord {
    std::string title;
    std::string itemName;
    int nClass = 0;
    int nIndex = -1;  // in the chart control
  };

  CCommon3DChartView();
  ~CCommon3DChartView() override;

  // The control factory of every 3D chart view made afterwards (empty: the real surface).
  static void SetControlFactory(Chart3DControlFactory factory);

  // --- the framework's view ---
  void OnInitialUpdate() override;
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;
  bool OnTabViewInit(tagTABVIEWINIT& init) override;
  bool SerializeState(CArchive& ar) override;

  // --- the operations subclasses may replace ---
  virtual void AddPropertyPages(CPropertySheet& sheet);
  virtual void RemovePropertyPages(CPropertySheet& sheet);
  virtual void SetState(int nState);
  virtual bool StartCalculation(int nValue, int nX, int nZ);
  // code = index x 65536 + axis (0 value, 1 X, 2 Z).
  virtual std::string GetAxisText(int nCode);
  virtual std::string DecorateAxisTitle(const std::string& text, int nCode);
  virtual bool CreateDataSources(const std::string& itemKey, const std::string& itemName, int nReserved, int nValue,
                                 int nX, int nZ);
  virtual bool GetSelectedItems(StringArray& items);
  // What the plotted values are multiplied by where they are read: on the value axis and the value
  // bar (the points keep their values).
  virtual double ValueDisplayScale() const { return 1.0; }
  // What an axis's labels multiply its values by (code as for GetAxisText): the value axis's is
  // ValueDisplayScale, an X or Z axis's 1 unless a subclass reads its field in other units.
  virtual double AxisDisplayScale(int nCode) const;

  // --- IChartSymbolsSite (the rest in CChartItemSite) ---
  bool IsSingleSelect() override;

  // --- own operations ---
  void Replot();
  // The first key becomes the plotted item; an empty list throws std::invalid_argument.
  void SelectItems(const StringArray& keys);
  std::string GetChartTitle() const;
  int ShowProperties();
  // Starts the source; counted and kept with its Z value when it started, else let go. Needs a document.
  bool AddDataSource(const std::shared_ptr<IChartDataSource>& pSource, const CAxisValue* pZ);
  bool EnsureSeries();
  void RemoveSeries(SeriesRecord* pRecord);
  void RemoveAllSeries();
  void SetAxisTitles(int nValue, int nX, int nZ);
  // Draws the chart on a printed page: the page's shorter side, three quarters as high, centred.
  void PrintChart(QPainter& painter, const QRect& page) override;

  // --- what tests and the user see ---
  C3DChart* Chart() const { return m_pChart; }
  IChart3DControl* Control() const;
  CChartStateTip* StateTip() const { return m_pTip; }
  CValueBar* ValueBar() const { return m_pValueBar; }
  CCustXTFlatTabCtrl* ValueTabs() const { return m_pValueTabs; }
  CCustXTFlatTabCtrl* XTabs() const { return m_pXTabs; }
  CCustXTFlatTabCtrl* ZTabs() const { return m_pZTabs; }
  QWidget* AxisBar() const { return m_pAxisBar; }
  C3DChartVisualSettings* VisualSettings() const { return m_pSettings.get(); }
  int PendingCount() const { return m_nPending; }
  std::size_t SourceCount() const { return m_sources.size(); }
  int State() const { return m_nState; }
  bool IsReplotPending() const { return m_bReplotPending; }
  const CHashedStringA& ItemKey() const { return m_itemKey; }
  const CHashedStringA& ItemName() const { return m_itemName; }
  int OwnerKey() const { return m_nOwnerKey; }
  const SurfaceGrid& LastGrid() const { return m_lastGrid; }
  SeriesRecord* FindSeries(const std::string& title);

 protected:
  // --- set by the subclass's constructor ---
  StringArray m_axisShortNames;  // bottom tabs; none: no bottom bar
  StringArray m_valueNames;      // top tabs; none: no top strip
  StringArray m_axisNames;       // axis titles of the X and Z choices
  std::string m_strTitle;
  int m_nKind = 0;

  // WM_CHART_DATA_READY: a finished source.
  virtual void OnChartDataReady(const std::shared_ptr<IChartDataSource>& pSource);
  // The base's handling of a finished source: outside the list it is let go; the last one pending
  // plots the surface.
  void PlotWhenComplete(const std::shared_ptr<IChartDataSource>& pSource);
  bool IsListed(const std::shared_ptr<IChartDataSource>& pSource) const;
  void SetPendingCount(int nPending) { m_nPending = nPending; }
  int CurrentValueTab() const;
  // The view's window handle, through which its sources deliver.
  std::shared_ptr<CChartWindowHandle> WindowHandle() const { return m_sources.Window(); }
  // Makes the children once, after the subclass set the names.
  void EnsureCreated();
  void SetItem(const std::string& key);

  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void OnFirstShown() override;

  // --- CChartViewBase ---
  int ItemKind() const override { return m_nKind; }
  int ItemOwnerKey() const override { return m_nOwnerKey; }
  bool IsItemPlotted(const std::string& key) const override;
  bool PlotChosenItems(const StringArray& keys) override;
  bool ReadPlottedItems(StringArray& items) override;
  IChartControl* PreviewControl() const override { return Control(); }
  bool IsPrintable() const override { return m_pChart != nullptr; }
  void BeginPrinting() override;
  void EndPrinting() override;

 private:

  void CreateChildren();
  void SetUpChart();
  void Layout();
  void OnTabChanged();
  void EnableAxisTabs();
  void CancelSources();
  void PlotSurface();
  void SetAxisRange(EChartAxis eAxis, const SurfaceRange& range);
  void OnChartNotify(int nCode);
  void RegisterCommands();
  // Replots from the event loop when a replot waits and the chart is shown.
  void PostPendingReplot();

  bool m_bCreated = false;
  bool m_bInitialUpdate = false;
  int m_nPending = 0;
  bool m_bBarLaidOut = false;
  bool m_bReplotPending = false;
  int m_nState = -1;
  std::unique_ptr<C3DChartVisualSettings> m_pSettings;
  std::unique_ptr<CChartSymbols> m_pSymbolsPage;
  std::unique_ptr<CChartEditorPage> m_pEditorPage;
  std::map<CHashedStringA, std::unique_ptr<SeriesRecord>> m_series;
  CHashedStringA m_itemKey;
  CHashedStringA m_itemName;
  C3DChart* m_pChart = nullptr;
  CChartStateTip* m_pTip = nullptr;
  CValueBar* m_pValueBar = nullptr;
  QWidget* m_pAxisBar = nullptr;
  QSplitter* m_pAxisSplitter = nullptr;
  CCustXTFlatTabCtrl* m_pXTabs = nullptr;
  CCustXTFlatTabCtrl* m_pZTabs = nullptr;
  CCustXTFlatTabCtrl* m_pValueTabs = nullptr;
  int m_nOwnerKey = 0;
  CChartSourceList m_sources;
  SurfaceGrid m_lastGrid;
};
