// The "Position Performance" tab: the chosen positions' P&L or money greek along a what-if axis.

#include "charts/performance/PositionChartView.h"

#include <QComboBox>
#include <QTabBar>
#include <memory>
#include <set>

#include "app/document/VelmoraDoc.h"
#include "charts/performance/RealValues.h"
#include "charts/whatif/PositionSources.h"
#include "columns/base/ColumnKinds.h"

namespace {

// The zero line's pen width, in pixels of the chart's pen.
constexpr int kZeroLineWidth = 2;
constexpr double kZeroLineReach = 10.0;  // plotted widths on each side: the line spans any visible range

}  // namespace

CPositionChartView::CPositionChartView() : CPerformanceChartView({std::begin(kColumns), std::end(kColumns)}) {
  m_nItemKind = COLUMN_KIND_POSITION;
  m_strTitle = "Position Performance";
  m_valueNames = {"Profit/Loss", "Delta", "Gamma", "Theta", "Vega"};
  // Every value of a position, P&L and greeks alike, is a money amount.
  m_valueUnits = {"$", "$", "$", "$", "$"};
}

void CPositionChartView::OnInitialUpdate() {
  // Read before the base call: -1 means the line has not been made. A later initial update keeps
  // the existing line instead of adding a second one. If there is no chart on the first call, the
  // index stays -1 and the next call tries again.
  const bool bFirst = ZeroLineSeries() < 0;
  CCommonChartView::OnInitialUpdate();
  IChartControl* pChart = Chart();
  if (!bFirst || pChart == nullptr) return;
  // Made before any other series, so the base's removals (always of later series) never move it.
  m_nZeroLine = pChart->AddSeries(CHART_SERIES_LINE);
  // The zero line is hidden from the legend and drawn black and thick, set apart from the data
  // series.
  pChart->SetShowInLegend(m_nZeroLine, false);
  pChart->SetSeriesColor(m_nZeroLine, Qt::black);
  pChart->SetPenWidth(m_nZeroLine, kZeroLineWidth);
}

void CPositionChartView::OnDataReady(const std::shared_ptr<IChartDataSource>& pSource) {
  // New data can change the plotted range, so the zero line is recomputed after the base has
  // plotted it.
  CCommonChartView::OnDataReady(pSource);
  RedrawZeroLine();
}

void CPositionChartView::RedrawZeroLine() {
  IChartControl* pChart = Chart();
  if (pChart == nullptr || m_nZeroLine < 0) return;
  // Cleared first, so any early return below leaves no stale line behind.
  pChart->ClearSeries(m_nZeroLine);
  if (ValueTabs() != nullptr && ValueTabs()->currentIndex() != 0) return;  // only the P&L crosses zero
  double dLowX = 0.0, dHighX = 0.0, dLowY = 0.0, dHighY = 0.0;
  // Drawn only when the Y range strictly spans zero; a range of 0 to 5 touches zero but gets no
  // line. X from 40 to 60 gives a reach of 200, so the line runs from -160 to 260.
  if (!GetPlottedRange(dLowX, dHighX, dLowY, dHighY) || !(dHighY > 0.0 && dLowY < 0.0)) return;
  const double dReach = kZeroLineReach * (dHighX - dLowX);
  // The points take the series colour, so they match the black set at creation.
  const QColor colour = pChart->SeriesColor(m_nZeroLine);
  pChart->AddPoint(m_nZeroLine, dLowX - dReach, 0.0, QString(), colour);
  pChart->AddPoint(m_nZeroLine, dHighX + dReach, 0.0, QString(), colour);
}

// The price axis is centred on the underlying's last price, not a strike: a last price of 100
// gives 80 to 120 in steps of 0.4. The call fails if the last price cannot be read.
bool CPositionChartView::CreatePriceSource(const std::string& item, const char* pszColumn, int nFlag, int nY) {
  CVelmoraDoc& doc = *GetDocument();
  double dLast = 0.0;
  if (!doc.GetOutputDouble(COLUMN_KIND_ASSET, doc.GetAssetSymbol().c_str(), "Last", "Last", &dLast, 0, true)) {
    return false;
  }
  const double dStart = kPriceLow * dLast;
  const double dEnd = kPriceHigh * dLast;
  auto pSource = MakeSweepSource<CPositionAssetSource>(item, pszColumn, nFlag, kPrice, dStart, dEnd,
                                                       (dEnd - dStart) * kStepsFraction);
  if (MarksRealValue(nFlag)) {
    // On the P&L curve (Y index 0), the real mark is a point at the last price and the actual
    // gross P&L. The other curves only mark the last price on the axis.
    if (nY == 0) {
      // The position's actual result at the last price, not a computed point.
      double dGross = 0.0;
      if (doc.GetOutputDouble(COLUMN_KIND_POSITION, item.c_str(), "Gross P&L", "Gross P&L", &dGross, 0, true)) {
        pSource->AddMarker(dLast, dGross, WHATIF_TAG_REAL);
      }
    } else {
      pSource->Axis().AddValue(dLast, WHATIF_TAG_REAL);
    }
  }
  return StartDataSource(pSource);
}

// The days axis runs from 0 to the far expiration. This builds the same steps as MakeSweepSource
// by hand, adding the far real mark before the what-if values and the near mark after them.
bool CPositionChartView::CreateDaysSource(const std::string& item, const char* pszColumn, int nFlag) {
  CVelmoraDoc& doc = *GetDocument();
  int nFar = 0;
  if (!doc.GetOutputInt(COLUMN_KIND_POSITION, item.c_str(), "Days to Far Expiration", "Days to Far Expiration", &nFar,
                        0, true)) {
    // Without the far expiration there is no axis range, so no source is made.
    return false;
  }
  auto pSource = std::make_shared<CPositionDaysSource>(item, item, pszColumn, nFlag == 1, 0, nFar, 1);
  if (MarksRealValue(nFlag)) pSource->Axis().AddValue(nFar, WHATIF_TAG_REAL);
  PutWhatIfValues(*pSource, item, nFlag);
  MarkWhatIfValue(*pSource, item, nFlag, kDays);
  int nNear = 0;
  if (MarksRealValue(nFlag) && doc.GetOutputInt(COLUMN_KIND_POSITION, item.c_str(), "Days to Near Expiration",
                                                "Days to Near Expiration", &nNear, 0, true)) {
    // The near expiration is also marked, so a real curve carries two tag-0 marks when both can be
    // read.
    pSource->Axis().AddValue(nNear, WHATIF_TAG_REAL);
  }
  return StartDataSource(pSource);
}

bool CPositionChartView::CreateVolatilitySource(const std::string& item, const char* pszColumn, int nFlag) {
  auto pSource = MakeSweepSource<CPositionVolatilitySource>(item, pszColumn, nFlag, kVolatility, 0.0, kVolatilityEnd,
                                                            kVolatilityStep);
  // A position's options have volatilities of their own: there is no one current value to mark.
  return StartDataSource(pSource);
}

bool CPositionChartView::FillParameterGrid(int nY, int nX) {
  if (!CCommonChartView::FillParameterGrid(nY, nX)) return false;
  CVelmoraDoc* pDoc = GetDocument();
  CNotifyGridWnd* pGrid = ParameterGrid();
  // Without a document or grid, only the base's content stays; this still counts as success.
  if (pDoc == nullptr || pGrid == nullptr) return true;
  const std::optional<double> last =
      ReadRealValues(*pDoc, {{COLUMN_KIND_ASSET, pDoc->GetAssetSymbol(), "Last", "Last"}}, false).front();
  // An unreadable last price leaves the price cell as the base filled it.
  if (last) SetRealCell(kPrice, last);
  std::optional<double> days;
  std::optional<double> volatility;
  ReadSharedOptionValues(days, volatility);
  // A series counts as real when its name in the series list lacks kWhatIfSuffix. Without a series
  // list, nothing counts as real.
  const bool bRealSelected = SeriesList() != nullptr &&
                             SeriesList()->currentText().toStdString().find(kWhatIfSuffix) == std::string::npos;
  ShowSharedValue(kDays, days, bRealSelected);
  ShowSharedValue(kVolatility, volatility, bRealSelected);
  pGrid->Redraw();
  return true;
}

void CPositionChartView::ReadSharedOptionValues(std::optional<double>& days, std::optional<double>& volatility) {
  CVelmoraDoc& doc = *GetDocument();
  StringArray symbols;
  // Both values stay empty unless exactly one position is chosen and its symbols can be read.
  if (Items().size() != 1 || !doc.GetPositionSymbols(Items().front().c_str(), symbols)) return;
  std::vector<RealValueKey> keys;
  for (const std::string& symbol : symbols) {
    // Only option legs carry days and volatility, so other symbols of the position are skipped.
    if (doc.GetSymbolKind(symbol.c_str()) != COLUMN_KIND_OPTION) continue;
    // Keys go in pairs, days then volatility, for each option, so values[i] and values[i + 1]
    // below belong to the same option.
    keys.push_back({COLUMN_KIND_OPTION, symbol, "Days To Expiration", "Days To Expiration"});
    keys.push_back({COLUMN_KIND_OPTION, symbol, "Model Volatility", "Volatility"});
  }
  // With true, a pending value reads as missing, which counts the same as an unreadable one below.
  const std::vector<std::optional<double>> values = ReadRealValues(doc, keys, true);
  std::set<int> dayValues;
  std::set<double> volatilities;
  bool bAllDays = true;
  bool bAllVolatilities = true;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    // Days are truncated to whole days before comparing, so 29.6 and 29.9 both count as 29.
    // Volatilities must match exactly.
    if (values[i]) dayValues.insert(static_cast<int>(*values[i])); else bAllDays = false;
    if (values[i + 1]) volatilities.insert(*values[i + 1]); else bAllVolatilities = false;
  }
  // Set only when every option was read and all share one value. With days of 30, 30 and 30 and
  // volatilities of 0.25, 0.25 and 0.3, days is 30 and volatility stays empty. With no options,
  // both sets are empty and nothing is set.
  if (bAllDays && dayValues.size() == 1) days = *dayValues.begin();
  if (bAllVolatilities && volatilities.size() == 1) volatility = *volatilities.begin();
}

void CPositionChartView::ShowSharedValue(int nParameter, const std::optional<double>& value, bool bRealSelected) {
  CNotifyGridWnd* pGrid = ParameterGrid();
  const int nRow = GridRow(nParameter);
  // The what-if cell can be typed only while one value holds for every option (and, as everywhere,
  // only for a real series); it keeps what it shows.
  CGridStyle style = value && bRealSelected ? EditableStyle() : ReadOnlyStyle();
  // The cell's current text is copied into the new style, so switching between editable and
  // read-only does not erase it.
  style.SetText(pGrid->GetValueRowCol(nRow, 1));
  pGrid->SetStyleRowCol(nRow, 1, style);
  // An empty value clears the "Real" cell, so a value that is no longer shared disappears.
  SetRealCell(nParameter, value);
}
