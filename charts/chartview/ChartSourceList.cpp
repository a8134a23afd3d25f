// The data sources a chart view started and has not plotted yet, and the handle they deliver through.

#include "charts/chartview/ChartSourceList.h"

#include <algorithm>

#include "charts/whatif/ChartDataSource.h"
#include "charts/whatif/ChartWindowHandle.h"

// Destroying the list closes it: running sources are cancelled and the handle is detached.
CChartSourceList::~CChartSourceList() { Close(); }

void CChartSourceList::Open(QObject* pView, Delivery onReady) {
  // The handle's delivery also carries an int, which is dropped here; onReady receives only the
  // source.
  m_pWindow = CChartWindowHandle::Make(
      pView, [onReady = std::move(onReady)](const std::shared_ptr<IChartDataSource>& pSource, int) { onReady(pSource); });
}

void CChartSourceList::Close() {
  CancelAll();
  if (m_pWindow) m_pWindow->Detach();
}

bool CChartSourceList::Start(const std::shared_ptr<IChartDataSource>& pSource, CVelmoraDoc* pDoc,
                             const CAxisValue* pZ) {
  // A null source, or one whose Start fails, is not listed. Start is given the current handle,
  // which stays null until Open has been called.
  if (!pSource || !pSource->Start(pDoc, m_pWindow)) return false;
  m_entries.push_back({pSource, pZ});
  return true;
}

bool CChartSourceList::Contains(const std::shared_ptr<IChartDataSource>& pSource) const {
  // Entries are matched by shared_ptr identity, not by any content of the source.
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.pSource == pSource; });
}

bool CChartSourceList::Remove(const std::shared_ptr<IChartDataSource>& pSource) {
  const auto found =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.pSource == pSource; });
  // Only the first matching entry is erased; a source listed twice stays listed once.
  if (found == m_entries.end()) return false;
  m_entries.erase(found);
  return true;
}

void CChartSourceList::CancelAll() {
  // Every entry is cancelled before the list is cleared. DestroyAll, below, calls Destroy on each
  // entry instead.
  for (const Entry& entry : m_entries) entry.pSource->Cancel();
  m_entries.clear();
}

void CChartSourceList::DestroyAll() {
  for (const Entry& entry : m_entries) entry.pSource->Destroy();
  m_entries.clear();
}
