// The chart's series, the sources that compute them, and how their points reach the chart.

#include "charts/view2d/CommonChartView.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <algorithm>

#include "app/document/VelmoraDoc.h"
#include "charts/chartview/ChartText.h"
#include "charts/colors/ColorRef.h"
#include "charts/control/2DChartWnd.h"
#include "charts/datawindow/ChartDataWindow.h"
#include "charts/whatif/ChartDataSource.h"

namespace {

// A 16 x 16 swatch of the colour inside a one-pixel white border.
QIcon Swatch(const QColor& colour) {
  constexpr int kSize = CCommonChartView::kSwatchSize;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  // The inner 14 x 14 square starts at (1, 1), so a one-pixel white frame is left on every side.
  painter.fillRect(QRect(1, 1, kSize - 2, kSize - 2), colour);
  return QIcon(pixmap);
}

// Gives an empty string for an index outside the units, so a value without a unit entry gets no
// suffix in Label and a scale of 1 in UnitScale.
std::string UnitOf(const StringArray& units, int nIndex) {
  return nIndex >= 0 && nIndex < static_cast<int>(units.size()) ? units[static_cast<std::size_t>(nIndex)] : "";
}

// Falls back to pszDefault only when the index has no name; otherwise the unit, if any, is
// appended in brackets, so name "Vol" with unit "%" reads "Vol (%)".
std::string Label(const StringArray& names, const StringArray& units, int nIndex, const char* pszDefault) {
  if (nIndex < 0 || nIndex >= static_cast<int>(names.size())) return pszDefault;
  std::string text = names[static_cast<std::size_t>(nIndex)];
  const std::string unit = UnitOf(units, nIndex);
  if (!unit.empty()) text += " (" + unit + ")";
  return text;
}

// The charts hold percentages (volatilities) as fractions, as the engine does: an axis titled in
// percent reads them multiplied by 100, as the grid shows them.
double UnitScale(const StringArray& units, int nIndex) { return UnitOf(units, nIndex) == "%" ? 100.0 : 1.0; }

}  // namespace

// --- series ---

CCommonChartView::SeriesRecord* CCommonChartView::AddSeries(const std::string& name, const std::string& description,
                                                            int nClass, int nWidth, bool bWhatIf) {
  // Returns null when there is no chart control or the control gives a negative index. The
  // record's nIndex is the control's series index, which RemoveSeries keeps in step as other
  // series go.
  IChartControl* pChart = Chart();
  if (pChart == nullptr) return nullptr;
  const int nIndex = pChart->AddSeries(nClass);
  if (nIndex < 0) return nullptr;
  auto pRecord = std::make_unique<SeriesRecord>(SeriesRecord{name, description, nClass, nIndex, bWhatIf, nWidth});
  pChart->SetSeriesTitle(nIndex, QText(name));
  pChart->SetPointLabelsVisible(nIndex, false);
  // The raw pointer is taken before the move, because pRecord is empty afterwards.
  SeriesRecord* pAdded = pRecord.get();
  m_series[name] = std::move(pRecord);
  // What-if series get no entry in the series list, so only real series can be picked there.
  if (!bWhatIf) AddSwatch(*pAdded);
  return pAdded;
}

void CCommonChartView::AddSwatch(const SeriesRecord& record) {
  m_pSeriesList->addItem(Swatch(Chart()->SeriesColor(record.nIndex)), QText(record.name), QText(record.name));
  // The first entry added to an empty list becomes the selection, so GetSelectedSeriesName has a
  // name as soon as one real series exists.
  if (m_pSeriesList->currentIndex() < 0) m_pSeriesList->setCurrentIndex(0);
}

// List entries carry the series name as item data, so they are found by name rather than by
// position; -1 when the list is not made yet or lacks the name.
int CCommonChartView::FindListEntry(const std::string& name) const {
  return m_pSeriesList != nullptr ? m_pSeriesList->findData(QText(name)) : -1;
}

CCommonChartView::SeriesRecord* CCommonChartView::FindSeries(const std::string& name) {
  const auto found = m_series.find(name);
  return found == m_series.end() ? nullptr : found->second.get();
}

int CCommonChartView::GetChartSeriesCount() { return Chart() != nullptr ? Chart()->SeriesCount() : 0; }

// True when there is no chart control or no series holds a point; marker series are counted too.
bool CCommonChartView::AreSeriesEmpty() {
  IChartControl* pChart = Chart();
  if (pChart == nullptr) return true;
  for (int i = 0; i < pChart->SeriesCount(); ++i) {
    if (pChart->PointCount(i) > 0) return false;
  }
  return true;
}

void CCommonChartView::RemoveSeries(SeriesRecord* pRecord) {
  // A record that is not the one the map holds under its name is ignored, so a pointer already
  // removed is not removed twice.
  if (pRecord == nullptr) return;
  const auto found = m_series.find(pRecord->name);
  if (found == m_series.end() || found->second.get() != pRecord) return;
  // Ownership is kept until the end of the method so that pOwned->name stays valid for the list
  // lookup below.
  std::unique_ptr<SeriesRecord> pOwned = std::move(found->second);
  m_series.erase(found);
  const int nIndex = pOwned->nIndex;
  if (IChartControl* pChart = Chart()) pChart->RemoveSeries(nIndex);
  // Every stored index above the removed one is lowered by one, marker series included, to match
  // the control's numbering: with series 0 to 4, removing 2 turns 3 and 4 into 2 and 3.
  for (auto& [name, pOther] : m_series) {
    if (pOther->nIndex > nIndex) --pOther->nIndex;
  }
  for (int& nMarker : m_markerSeries) {
    if (nMarker > nIndex) --nMarker;
  }
  if (!pOwned->bWhatIf) {
    const int nEntry = FindListEntry(pOwned->name);
    if (nEntry >= 0) {
      const int nSelected = m_pSeriesList->currentIndex();
      const bool bWasLast = nEntry == m_pSeriesList->count() - 1;
      m_pSeriesList->removeItem(nEntry);
      // A list that still has entries is given a selection again if it has none or the removed
      // entry was the selected one: the same position, or the one before if the last entry went.
      // With A, B, C and C selected, removing C selects B (index 1).
      if (m_pSeriesList->count() > 0 && (m_pSeriesList->currentIndex() < 0 || nSelected == nEntry)) {
        m_pSeriesList->setCurrentIndex(std::clamp(bWasLast ? nEntry - 1 : nEntry, 0, m_pSeriesList->count() - 1));
      }
    }
  }
}

// Each pass removes the map's first record through RemoveSeries, so chart indexes, marker indexes
// and the series list are updated at every step until the map is empty.
void CCommonChartView::RemoveAllSeries() {
  while (!m_series.empty()) RemoveSeries(m_series.begin()->second.get());
}

// nIndex is a position in the map's name order, not a chart index; the settings page numbers
// series this way. std::next makes the lookup linear in nIndex.
CCommonChartView::SeriesRecord* CCommonChartView::RecordAt(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_series.size())) return nullptr;
  return std::next(m_series.begin(), nIndex)->second.get();
}

// Marker series are made on first use and their index written back into m_markerSeries through the
// reference: tag 0 gets rectangles, tag 1 circles, and neither is shown in the legend. Without a
// chart control, -1 is returned. PlotSource passes only tags 0 and 1.
int CCommonChartView::MarkerSeries(int nMarker) {
  int& nIndex = m_markerSeries[nMarker];
  IChartControl* pChart = Chart();
  if (nIndex < 0 && pChart != nullptr) {
    nIndex = pChart->AddSeries(CHART_SERIES_POINTS);
    pChart->SetShowInLegend(nIndex, false);
    pChart->SetPointStyle(nIndex, nMarker == 0 ? CHART_POINT_RECTANGLE : CHART_POINT_CIRCLE);
  }
  return nIndex;
}

// Empties the marker series' points but keeps the series and their indexes for reuse by
// MarkerSeries.
void CCommonChartView::ClearMarkerSeries() {
  IChartControl* pChart = Chart();
  for (const int nIndex : m_markerSeries) {
    if (nIndex >= 0 && pChart != nullptr) pChart->ClearSeries(nIndex);
  }
}

// --- sources ---

bool CCommonChartView::StartDataSource(const std::shared_ptr<IChartDataSource>& pSource) {
  return m_sources.Start(pSource, GetDocument());
}

// Cuts from the first " - what if" onward, so "A - what if" gives "A"; an empty string when the
// list is not made yet.
std::string CCommonChartView::GetSelectedSeriesName() const {
  if (m_pSeriesList == nullptr) return {};
  std::string name = m_pSeriesList->currentText().toStdString();
  const std::size_t nAt = name.find(kWhatIfSuffix);
  if (nAt != std::string::npos) name.erase(nAt);
  return name;
}

bool CCommonChartView::CreateDataSources(int nY, int nX) {
  const std::string selected = GetSelectedSeriesName();
  const int nWhatIf = GetWhatIfCount(selected);
  std::string item;
  std::string description;
  // When the selected series has what-if values, item is the item that series belongs to, and
  // description is the name stored at that item's position in m_descriptions (empty if it is not
  // among m_items).
  if (nWhatIf > 0) {
    const SeriesRecord* pRecord = FindSeries(selected);
    item = pRecord != nullptr ? pRecord->description : selected;
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found != m_items.end()) {
      const auto nIndex = static_cast<std::size_t>(found - m_items.begin());
      if (nIndex < m_descriptions.size()) description = m_descriptions[nIndex];
    }
  }
  double dIgnored = 0.0;
  // bOnlyX holds when the selected series has exactly one what-if value and it is on the current X
  // parameter. Then every item's source is created with flag -1 and no extra one; otherwise items
  // get flag 0 and, when a what-if item's name was found, one more source with flag 1.
  const bool bOnlyX = nWhatIf == 1 && GetWhatIfValue(selected, nX, dIgnored);
  const int nFlag = bOnlyX ? 1 : 0;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    CreateDataSource(m_items[i], i < m_descriptions.size() ? m_descriptions[i] : std::string(), -nFlag, nY, nX);
  }
  if (nFlag == 0 && !description.empty()) CreateDataSource(item, description, 1, nY, nX);
  // Success means at least one source is running; the base CreateDataSource starts none, so a view
  // that does not override it always gets false.
  return !m_sources.empty();
}

bool CCommonChartView::CreateDataSource(const std::string&, const std::string&, int, int, int) { return false; }

// Works in three passes: collect the column titles of every running source, remove each series
// whose name is not among them, then find or add a series per column and empty it with the
// source's line state and the record's pen width. Uses the chart control without a check, relying
// on Recalculate to check first.
bool CCommonChartView::SyncSeries() {
  std::vector<std::string> titles;
  for (const CChartSourceList::Entry& entry : m_sources) {
    const std::shared_ptr<IChartDataSource>& pSource = entry.pSource;
    for (int c = 0; c < pSource->GetColumnCount(); ++c) {
      std::string title;
      titles.push_back(pSource->GetSeriesTitle(title, c, true));
    }
  }
  // Stale records are gathered before any removal, because RemoveSeries erases from m_series and
  // would invalidate the loop's iterators.
  std::vector<SeriesRecord*> stale;
  for (auto& [name, pRecord] : m_series) {
    if (std::find(titles.begin(), titles.end(), name) == titles.end()) stale.push_back(pRecord.get());
  }
  for (SeriesRecord* pRecord : stale) RemoveSeries(pRecord);

  IChartControl* pChart = Chart();
  for (const CChartSourceList::Entry& entry : m_sources) {
    const std::shared_ptr<IChartDataSource>& pSource = entry.pSource;
    for (int c = 0; c < pSource->GetColumnCount(); ++c) {
      std::string title;
      pSource->GetSeriesTitle(title, c, true);
      SeriesRecord* pRecord = FindSeries(title);
      if (pRecord == nullptr) {
        std::string item;
        pSource->GetItemName(item);
        // A what-if column gets a series only when the series named by the same column's title
        // asked with false already exists; it takes that series' colour. Otherwise the column is
        // skipped.
        if (pSource->IsWhatIf()) {
          std::string plain;
          pSource->GetSeriesTitle(plain, c, false);
          if (const SeriesRecord* pReal = FindSeries(plain)) {
            const QColor colour = pChart->SeriesColor(pReal->nIndex);
            pRecord = AddSeries(title, item, pSource->GetSeriesClass(), m_nDefaultWidth, true);
            if (pRecord != nullptr) pChart->SetSeriesColor(pRecord->nIndex, colour);
          }
        } else {
          pRecord = AddSeries(title, item, pSource->GetSeriesClass(), m_nDefaultWidth, false);
        }
      }
      if (pRecord == nullptr) continue;
      // Series that already existed are emptied too, so points from the previous run never remain
      // beside those PlotSource adds.
      pChart->ClearSeries(pRecord->nIndex);
      pChart->SetLineFlag(pRecord->nIndex, pSource->GetState());
      pChart->SetPenWidth(pRecord->nIndex, pRecord->nLineWidth);
      if (pRecord->bWhatIf) pChart->SetWhatIfPen(pRecord->nIndex);
    }
  }
  ClearMarkerSeries();
  return true;
}

bool CCommonChartView::ReadTabSelections(int& nY, int& nX) const {
  // An absent strip counts as selection 0; a QTabBar without tabs reports -1, which makes the
  // result false.
  nY = m_pValueTabs != nullptr ? m_pValueTabs->currentIndex() : 0;
  nX = m_pAxisTabs != nullptr ? m_pAxisTabs->currentIndex() : 0;
  return nY >= 0 && nX >= 0;
}

bool CCommonChartView::Recalculate(bool bReset) {
  // The order matters: the plotted range is forgotten and running sources cancelled before new
  // ones start, and series and axis titles are set with chart painting off. Returns whether any
  // source started; points arrive later through OnDataReady.
  if (!m_bInitialUpdate || Chart() == nullptr || GetDocument() == nullptr) return false;
  m_dLowX = m_dHighX = m_dHighY = m_dLowY = kUnset;
  // Only a reset forgets the user's zoom, so a plain replot leaves zoomed axes alone in FitAxes.
  if (bReset) m_bZoomed = false;
  m_sources.CancelAll();
  int nY = 0;
  int nX = 0;
  if (!ReadTabSelections(nY, nX)) return false;
  m_pChart->setUpdatesEnabled(false);
  const bool bStarted = CreateDataSources(nY, nX);
  SyncSeries();
  SetAxisTitles(nY, nX);
  m_pChart->setUpdatesEnabled(true);
  FillParameterGrid(nY, nX);
  return bStarted;
}

void CCommonChartView::PostReplot(bool bReset) {
  // Queued, so the replot runs from the event loop after the tab change that asked for it has been
  // handled.
  QMetaObject::invokeMethod(this, [this, bReset] { Recalculate(bReset); }, Qt::QueuedConnection);
}

void CCommonChartView::OnDataReady(const std::shared_ptr<IChartDataSource>& pSource) {
  if (!pSource) return;
  // A source no longer in the list, such as one cancelled by a newer Recalculate, is destroyed
  // without being plotted.
  const bool bRunning = m_sources.Contains(pSource);
  if (bRunning) {
    PlotSource(*pSource);
    m_sources.Remove(pSource);
  }
  pSource->Destroy();
  // A cancelled source's late arrival leaves the axes and the cursor as the running ones set them.
  if (bRunning) FitAxes();
}

bool CCommonChartView::GetPlottedRange(double& dLowX, double& dHighX, double& dLowY, double& dHighY) const {
  if (m_dLowX == kUnset || m_dHighX == kUnset || m_dLowY == kUnset || m_dHighY == kUnset) return false;
  dLowX = m_dLowX;
  dHighX = m_dHighX;
  dLowY = m_dLowY;
  dHighY = m_dHighY;
  return true;
}

void CCommonChartView::PlotSource(IChartDataSource& source) {
  IChartControl* pChart = Chart();
  // Columns whose series SyncSeries did not add are skipped. Each point widens the plotted range;
  // kUnset marks a bound not yet set, so the first point sets all four bounds.
  for (int c = 0; c < source.GetColumnCount(); ++c) {
    std::string title;
    source.GetSeriesTitle(title, c, true);
    SeriesRecord* pRecord = FindSeries(title);
    if (pRecord == nullptr) continue;
    const QColor colour = pChart->SeriesColor(pRecord->nIndex);
    pChart->ClearSeries(pRecord->nIndex);
    std::vector<ChartPoint> points;
    // A negative point count reserves nothing; the count is only a hint, since GetPoint returning
    // false ends the column.
    points.reserve(static_cast<std::size_t>(std::max(0, source.GetPointCount(c))));
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; source.GetPoint(c, i, &x, &y); ++i) {
      points.push_back(ChartPoint{x, y, QString(), colour});
      m_dLowX = m_dLowX == kUnset ? x : std::min(m_dLowX, x);
      m_dHighX = m_dHighX == kUnset ? x : std::max(m_dHighX, x);
      m_dLowY = m_dLowY == kUnset ? y : std::min(m_dLowY, y);
      m_dHighY = m_dHighY == kUnset ? y : std::max(m_dHighY, y);
    }
    pChart->AddPoints(pRecord->nIndex, points);
    int nTag = 0;
    // Markers tagged other than 0 or 1 are dropped. The rest go to their tag's marker series,
    // labelled with the series name so SetSeriesColor can find and recolour them.
    for (int i = 0; source.GetMarker(c, i, &x, &y, &nTag); ++i) {
      if (nTag != 0 && nTag != 1) continue;
      pChart->AddPoint(MarkerSeries(nTag), x, y, QText(pRecord->name), colour);
    }
  }
}

void CCommonChartView::FitAxes() {
  IChartControl* pChart = Chart();
  // Unless zoomed, X spans exactly the plotted range and Y is padded by 5% of its span on each
  // side: Y from 10 to 30 gives 9 to 31. A flat curve gets 0.1, so Y all 5 gives 4.9 to 5.1. Unset
  // bounds count as 0.
  if (!m_bZoomed) {
    const auto value = [](double d) { return d == kUnset ? 0.0 : d; };
    const double dLowY = value(m_dLowY);
    const double dHighY = value(m_dHighY);
    double dPad = (dHighY - dLowY) * 0.05;
    if (dPad == 0.0) dPad = 0.1;
    pChart->SetAxisRange(EChartAxis::Bottom, value(m_dLowX), value(m_dHighX));
    pChart->SetAxisRange(EChartAxis::Left, dLowY - dPad, dHighY + dPad);
  }
  // The cursor is centred on the axes as they now stand, zoomed or not, and the data window shows
  // that position.
  const double dX = (pChart->AxisMinimum(EChartAxis::Bottom) + pChart->AxisMaximum(EChartAxis::Bottom)) / 2.0;
  const double dY = (pChart->AxisMinimum(EChartAxis::Left) + pChart->AxisMaximum(EChartAxis::Left)) / 2.0;
  pChart->SetCursorPosition(dX, dY);
  m_dCursorX = dX;
  m_dCursorY = dY;
  m_pDataWindow->SetValues(dX, dY);
}

void CCommonChartView::SetAxisTitles(int nY, int nX) {
  IChartControl* pChart = Chart();
  const std::string yTitle = Label(m_valueNames, m_valueUnits, nY, "Y");
  const std::string xTitle = Label(m_xNamesLong, m_xUnits, nX, "X");
  // An axis title is set only for an index that has a name, but the default "Y" or "X" still
  // reaches the data window captions. A "%" unit scales labels and data window values by 100.
  if (nY >= 0 && nY < static_cast<int>(m_valueNames.size())) pChart->SetAxisTitle(EChartAxis::Left, QText(yTitle));
  if (nX >= 0 && nX < static_cast<int>(m_xNamesLong.size())) pChart->SetAxisTitle(EChartAxis::Bottom, QText(xTitle));
  const double dYScale = UnitScale(m_valueUnits, nY);
  const double dXScale = XUnitScale(nX);
  pChart->PutAxisLabelScale(EChartAxis::Left, dYScale);
  pChart->PutAxisLabelScale(EChartAxis::Bottom, dXScale);
  m_pDataWindow->SetYCaption(QText(yTitle));
  m_pDataWindow->SetXCaption(QText(xTitle));
  m_pDataWindow->SetValueScales(dXScale, dYScale);
  SetChartHeader(*pChart, m_strTitle);
}

double CCommonChartView::XUnitScale(int nX) const { return UnitScale(m_xUnits, nX); }

// --- the "Display Settings" page's settings ---

int CCommonChartView::GetSeriesCount() { return static_cast<int>(m_series.size()); }

// nIndex is the position in name order given by RecordAt, as in every method of this settings
// group.
std::string CCommonChartView::GetSeriesName(int nIndex) {
  const SeriesRecord* pRecord = RecordAt(nIndex);
  return pRecord != nullptr ? pRecord->name : std::string();
}

void CCommonChartView::SetLineWidth(int nIndex, int nWidth) {
  SeriesRecord* pRecord = RecordAt(nIndex);
  // An index at or past the series count sets the width that later series are added with, since
  // SyncSeries passes m_nDefaultWidth; a negative index changes nothing.
  if (pRecord == nullptr) {
    if (nIndex >= GetSeriesCount()) m_nDefaultWidth = nWidth;
    return;
  }
  // The record keeps the width so SyncSeries can reapply it after each recalculation.
  pRecord->nLineWidth = nWidth;
  if (IChartControl* pChart = Chart()) pChart->SetPenWidth(pRecord->nIndex, nWidth);
}

int CCommonChartView::GetLineWidth(int nIndex) {
  const SeriesRecord* pRecord = RecordAt(nIndex);
  // Mirrors SetLineWidth: past the end gives the default width, a negative index 0; with a chart
  // control, its pen width is read rather than the record's.
  if (pRecord == nullptr) return nIndex >= GetSeriesCount() ? m_nDefaultWidth : 0;
  return Chart() != nullptr ? Chart()->PenWidth(pRecord->nIndex) : pRecord->nLineWidth;
}

void CCommonChartView::SetSeriesColor(int nIndex, std::uint32_t crColor) {
  SeriesRecord* pRecord = RecordAt(nIndex);
  IChartControl* pChart = Chart();
  if (pRecord == nullptr || pChart == nullptr) return;
  // The series, each of its points (PlotSource gives every point its own colour), the marker
  // points labelled with its name and its list swatch are all recoloured.
  const QColor colour = ColorFromRef(crColor);
  pChart->SetSeriesColor(pRecord->nIndex, colour);
  for (int i = 0; i < pChart->PointCount(pRecord->nIndex); ++i) pChart->SetPointColor(pRecord->nIndex, i, colour);
  for (const int nMarker : m_markerSeries) {
    if (nMarker < 0) continue;
    for (int i = 0; i < pChart->PointCount(nMarker); ++i) {
      if (pChart->PointLabel(nMarker, i) == QText(pRecord->name)) pChart->SetPointColor(nMarker, i, colour);
    }
  }
  const int nEntry = FindListEntry(pRecord->name);
  if (nEntry >= 0) m_pSeriesList->setItemIcon(nEntry, Swatch(colour));
}

std::uint32_t CCommonChartView::GetSeriesColor(int nIndex) {
  const SeriesRecord* pRecord = RecordAt(nIndex);
  // Gives 0 when the index has no series or there is no chart control.
  if (pRecord == nullptr || Chart() == nullptr) return 0;
  return RefFromColor(Chart()->SeriesColor(pRecord->nIndex));
}
