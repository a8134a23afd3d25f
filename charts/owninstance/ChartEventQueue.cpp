// The event queue of a chart view's own engine instance, drained on the view's thread.

#include "charts/owninstance/ChartEventQueue.h"

CChartEventQueue::CChartEventQueue(QObject* pView, EngineEvent onEvent)
    : m_pView(pView), m_onEvent(std::move(onEvent)) {}

void CChartEventQueue::Deliver(int nCode) {
  // The call belongs to the view: Qt drops it if the view is destroyed before it runs.
  QMetaObject::invokeMethod(m_pView, [onEvent = m_onEvent, nCode] { onEvent(nCode); }, Qt::QueuedConnection);
}
