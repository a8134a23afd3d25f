#include "charts/whatif/ChartWindowHandle.h"

#include <QMetaObject>

std::shared_ptr<CChartWindowHandle> CChartWindowHandle::Make(QObject* pReceiver, DataReady onDataReady) {
  return std::make_shared<CChartWindowHandle>(pReceiver, std::move(onDataReady));
}

CChartWindowHandle::CChartWindowHandle(QObject* pReceiver, DataReady onDataReady)
    : m_pReceiver(pReceiver), m_onDataReady(std::move(onDataReady)) {}

bool CChartWindowHandle::PostDataReady(std::shared_ptr<IChartDataSource> pSource, int nOwnerKey) {
  std::lock_guard lock(m_mutex);
  if (m_pReceiver == nullptr) return false;
  // Held under the lock: the receiver cannot go while the call is queued to it.
  return QMetaObject::invokeMethod(
      m_pReceiver, [onDataReady = m_onDataReady, pSource = std::move(pSource), nOwnerKey] { onDataReady(pSource, nOwnerKey); },
      Qt::QueuedConnection);
}

void CChartWindowHandle::Detach() {
  std::lock_guard lock(m_mutex);
  m_pReceiver = nullptr;
}

bool CChartWindowHandle::IsAttached() const {
  std::lock_guard lock(m_mutex);
  return m_pReceiver != nullptr;
}
