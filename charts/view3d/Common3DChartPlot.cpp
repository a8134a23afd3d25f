// The 3D view's calculation: a replot starts one source per surface row; when the last has finished,
// the rows are resampled into one grid and plotted as the view's single surface series.

#include "charts/view3d/Common3DChartView.h"

#include <algorithm>

#include "charts/chartview/ChartText.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "charts/datawindow/ValueBar.h"
#include "charts/whatif/AxisValue.h"
#include "charts/whatif/ChartDataSource.h"

// The calculation counts as started only if at least one source is listed afterwards, whatever
// CreateDataSources returns; the base CreateDataSources adds nothing, so on its own this always
// ends in kCannotPlot.
bool CCommon3DChartView::StartCalculation(int nValue, int nX, int nZ) {
  CreateDataSources(m_itemKey.Str(), m_itemName.Str(), 0, nValue, nX, nZ);
  const bool bStarted = !m_sources.empty();
  SetState(bStarted ? kCalculating : kCannotPlot);
  return bStarted;
}

// The code packs a tab index and an axis: 196609 is 3 × 65536 + 1, so index 3 on axis 1 reads
// m_axisNames[3]. Axis 0 reads m_valueNames. Any other axis, or an index outside the list, gives
// an empty string.
std::string CCommon3DChartView::GetAxisText(int nCode) {
  const int nIndex = nCode / 65536;
  const int nAxis = nCode % 65536;
  const StringArray* pNames = nAxis == 0 ? &m_valueNames : (nAxis == 1 || nAxis == 2) ? &m_axisNames : nullptr;
  if (pNames == nullptr || nIndex < 0 || nIndex >= static_cast<int>(pNames->size())) return {};
  return (*pNames)[static_cast<std::size_t>(nIndex)];
}

// The base leaves the title as it is; the code is passed so an override can tell the axes apart.
std::string CCommon3DChartView::DecorateAxisTitle(const std::string& text, int) { return text; }

// Only the value axis (axis part 0) takes the value scale; the X and Z axes keep their values as
// they are.
double CCommon3DChartView::AxisDisplayScale(int nCode) const { return nCode % 65536 == 0 ? ValueDisplayScale() : 1.0; }

// Subclasses that override this start their rows through AddDataSource.
bool CCommon3DChartView::CreateDataSources(const std::string&, const std::string&, int, int, int, int) {
  return false;
}

// Old sources are cancelled first so that their late deliveries fail IsListed and are not counted.
// A negative tab selection is read as the first tab. Window updates stay locked from the start of
// the calculation until the titles are set. EnsureSeries must come after StartCalculation because
// it reads the first new source's title.
void CCommon3DChartView::Replot() {
  if (m_pChart == nullptr || GetDocument() == nullptr) return;
  CancelSources();
  const int nValue = CurrentValueTab();
  const int nX = m_pXTabs != nullptr ? std::max(0, m_pXTabs->GetCurSel()) : 0;
  const int nZ = m_pZTabs != nullptr ? std::max(0, m_pZTabs->GetCurSel()) : 0;
  IChart3DControl* pControl = Control();
  if (pControl != nullptr) pControl->LockWindowUpdates(true);
  StartCalculation(nValue, nX, nZ);
  EnsureSeries();
  SetAxisTitles(nValue, nX, nZ);
  if (pControl != nullptr) pControl->LockWindowUpdates(false);
}

void CCommon3DChartView::CancelSources() {
  // Cancelled sources are let go when their delivery arrives (they are no longer listed then).
  m_sources.CancelAll();
  // Zeroing the count lets the new calculation's AddDataSource calls count from nothing, so a
  // cancelled source can never finish the new count.
  m_nPending = 0;
}

// A null source, a missing document or a missing Z value is refused without Destroy. A source
// beyond kMaxSources (21), or one that fails to start, is destroyed. Only started sources raise
// m_nPending, which PlotWhenComplete counts down.
bool CCommon3DChartView::AddDataSource(const std::shared_ptr<IChartDataSource>& pSource, const CAxisValue* pZ) {
  CVelmoraDoc* pDoc = GetDocument();
  if (!pSource || pDoc == nullptr || pZ == nullptr) return false;
  if (static_cast<int>(m_sources.size()) >= kMaxSources || !m_sources.Start(pSource, pDoc, pZ)) {
    pSource->Destroy();
    return false;
  }
  ++m_nPending;
  return true;
}

// The record is owned by m_series; the pointer stays valid until RemoveSeries erases it.
CCommon3DChartView::SeriesRecord* CCommon3DChartView::FindSeries(const std::string& title) {
  const auto found = m_series.find(CHashedStringA(title));
  return found == m_series.end() ? nullptr : found->second.get();
}

// Needs a control, at least one source and no more than kMaxSources pending. The series is found
// by the first source's title. If no series has that title, one is added with the first source's
// class and its control index is recorded; a negative index fails. Either way its points are
// cleared before the new rows arrive.
bool CCommon3DChartView::EnsureSeries() {
  IChart3DControl* pControl = Control();
  if (pControl == nullptr || m_sources.empty() || m_nPending > kMaxSources) return false;
  const IChartDataSource& first = *m_sources.front().pSource;
  std::string title;
  first.GetSeriesTitle(title, 0, false);
  SeriesRecord* pRecord = FindSeries(title);
  if (pRecord == nullptr) {
    const int nIndex = pControl->AddSeries(first.GetSeriesClass());
    if (nIndex < 0) return false;
    pControl->SetSeriesTitle(nIndex, QText(title));
    std::string itemName;
    first.GetItemName(itemName);
    auto pNew = std::make_unique<SeriesRecord>(SeriesRecord{title, itemName, first.GetSeriesClass(), nIndex});
    pRecord = pNew.get();
    m_series[CHashedStringA(title)] = std::move(pNew);
  }
  pControl->ClearSeries(pRecord->nIndex);
  return true;
}

void CCommon3DChartView::RemoveSeries(SeriesRecord* pRecord) {
  if (pRecord == nullptr) return;
  const auto found = m_series.find(CHashedStringA(pRecord->title));
  // A record not held in the map under its own title is ignored.
  if (found == m_series.end() || found->second.get() != pRecord) return;
  // The index is read before the erase, because the erase destroys the record.
  const int nIndex = pRecord->nIndex;
  m_series.erase(found);
  if (IChart3DControl* pControl = Control()) pControl->RemoveSeries(nIndex);
  // Later indices drop by one to follow the control's series after one is removed. Removing index
  // 1 from 0, 1, 2 turns 2 into 1.
  for (auto& [key, pOther] : m_series) {
    if (pOther->nIndex > nIndex) --pOther->nIndex;
  }
}

// Each call erases one entry, so the loop ends.
void CCommon3DChartView::RemoveAllSeries() {
  while (!m_series.empty()) RemoveSeries(m_series.begin()->second.get());
}

void CCommon3DChartView::SetAxisTitles(int nValue, int nX, int nZ) {
  IChart3DControl* pControl = Control();
  if (pControl == nullptr) return;
  const std::pair<EChartAxis, int> axes[] = {
      {EChartAxis::Left, nValue * 65536}, {EChartAxis::Bottom, nX * 65536 + 1}, {EChartAxis::Depth, nZ * 65536 + 2}};
  for (const auto& [eAxis, nCode] : axes) {
    pControl->SetAxisTitle(eAxis, QText(DecorateAxisTitle(GetAxisText(nCode), nCode)));
    pControl->PutAxisLabelScale(eAxis, AxisDisplayScale(nCode));
  }
  SetChartHeader(*pControl, m_strTitle);
}

// --- plotting ---

bool CCommon3DChartView::IsListed(const std::shared_ptr<IChartDataSource>& pSource) const {
  // Listed means the source belongs to the calculation now running.
  return m_sources.Contains(pSource);
}

void CCommon3DChartView::OnChartDataReady(const std::shared_ptr<IChartDataSource>& pSource) {
  PlotWhenComplete(pSource);
}

void CCommon3DChartView::PlotWhenComplete(const std::shared_ptr<IChartDataSource>& pSource) {
  if (!pSource) return;
  if (!IsListed(pSource)) {
    pSource->Destroy();
    return;
  }
  // Each listed delivery counts down once, and the one that reaches zero plots: with 3 pending,
  // the third delivery goes 1 → 0. A delivery arriving when the count is already 0 neither goes
  // negative nor plots again.
  if (m_nPending <= 0 || --m_nPending > 0) return;
  PlotSurface();
  // The sources are destroyed only after PlotSurface has read their points.
  m_sources.DestroyAll();
}

void CCommon3DChartView::PlotSurface() {
  IChart3DControl* pControl = Control();
  // Nothing is plotted when EnsureSeries made no series under the first source's title.
  if (pControl == nullptr || m_sources.empty()) return;
  std::string title;
  m_sources.front().pSource->GetSeriesTitle(title, 0, false);
  const SeriesRecord* pRecord = FindSeries(title);
  if (pRecord == nullptr) return;
  // The colour is read before the series is cleared and is given to every new point.
  const QColor colour = pControl->SeriesColor(pRecord->nIndex);
  pControl->ClearSeries(pRecord->nIndex);

  // Rows keep the source list's order. SurfaceValueAt only finds values between neighbouring rows
  // whose Z increases.
  std::vector<SurfaceRow> rows;
  for (const CChartSourceList::Entry& pending : m_sources) {
    SurfaceRow row{pending.pZ->GetValue(), {}};
    double x = 0.0;
    double y = 0.0;
    // Points are read from index 0 until GetPoint fails.
    for (int i = 0; pending.pSource->GetPoint(0, i, &x, &y); ++i) row.points.emplace_back(x, y);
    rows.push_back(std::move(row));
  }
  // The grid is kept, so the tab holds what it plotted as plain data.
  m_lastGrid = BuildSurfaceGrid(rows);

  pControl->LockWindowUpdates(true);
  const bool bPlotted = m_lastGrid.IsPlottable();
  if (bPlotted) {
    for (const SurfaceSample& sample : m_lastGrid.samples) {
      pControl->AddSurfacePoint(pRecord->nIndex, sample.x, sample.y, sample.z, QString(), colour);
    }
    SetAxisRange(EChartAxis::Depth, m_lastGrid.z);
    SetAxisRange(EChartAxis::Bottom, m_lastGrid.x);
    const double dScale = ValueDisplayScale();
    // With values from 0 to 0.25 and a scale of 100, the bar reads 0 to 25.
    m_pValueBar->SetRange(m_lastGrid.values.start * dScale, m_lastGrid.values.end * dScale);
    // The bar's range reaches 0 where the surface may not: the surface takes each colour where the
    // bar puts it, not spread over its own values.
    pControl->PutColorValueRange(pRecord->nIndex, m_lastGrid.values.start, m_lastGrid.values.end);
    pControl->SetAxisAutomatic(EChartAxis::Left, true);
    SetState(kShown);
  } else {
    pControl->SetAxisAutomatic(EChartAxis::Depth, true);
    pControl->SetAxisAutomatic(EChartAxis::Bottom, true);
    SetState(kCannotPlot);
  }
  m_pValueBar->Show(bPlotted);
  pControl->LockWindowUpdates(false);
  // The settings are applied after the updates are unlocked. Layout is queued so it runs after the
  // bar has been fitted to its content.
  m_pSettings->Apply(true);
  m_pValueBar->FitToContent();
  QMetaObject::invokeMethod(this, [this] { Layout(); }, Qt::QueuedConnection);
}

void CCommon3DChartView::SetAxisRange(EChartAxis eAxis, const SurfaceRange& range) {
  IChart3DControl* pControl = Control();
  // The axis leaves automatic mode, and its bounds are set in the order AxisRangeSteps gives from
  // the current minimum and maximum.
  pControl->SetAxisAutomatic(eAxis, false);
  for (const auto& [bMaximum, dValue] :
       AxisRangeSteps(pControl->AxisMinimum(eAxis), pControl->AxisMaximum(eAxis), range.start, range.end)) {
    if (bMaximum) {
      pControl->SetAxisMaximum(eAxis, dValue);
    } else {
      pControl->SetAxisMinimum(eAxis, dValue);
    }
  }
}
