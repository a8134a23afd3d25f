// The data-source sink that hands the underlying's option series list to a view's thread as a copy.

#include "app/document/OptionChainSeriesSink.h"

COptionChainSeriesSink::COptionChainSeriesSink(QObject* pView, SeriesArrived onSeries)
    : m_pView(pView), m_onSeries(std::move(onSeries)) {}

COptionChainSeriesSink::~COptionChainSeriesSink() { Detach(); }

void COptionChainSeriesSink::Arm(int nRequest) {
  std::lock_guard lock(m_mutex);
  m_nRequest = nRequest;
}

void COptionChainSeriesSink::Detach() {
  std::lock_guard lock(m_mutex);
  m_pView = nullptr;
}

void COptionChainSeriesSink::OnVendorSeriesInfo(const tagSERIESLIST* pList) {
  if (pList == nullptr) return;
  std::lock_guard lock(m_mutex);
  if (m_pView == nullptr) return;
  // Under the lock: the view cannot go meanwhile, since it detaches the sink first.
  QMetaObject::invokeMethod(
      m_pView, [onSeries = m_onSeries, nRequest = m_nRequest, list = *pList] { onSeries(nRequest, list); }, Qt::QueuedConnection);
}
