// The Qt timer that drives an event proxy's drain: a first tick after a delay, then a fixed period.

#include "app/document/DrainTimer.h"

CQtDrainTimer::CQtDrainTimer() {
  m_timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimeout(); });
}

void CQtDrainTimer::Start(int nFirstMs, int nPeriodMs, std::function<void()> tick) {
  m_nPeriodMs = nPeriodMs;
  m_tick = std::move(tick);
  m_timer.start(nFirstMs);
}

void CQtDrainTimer::OnTimeout() {
  if (m_timer.interval() != m_nPeriodMs) m_timer.setInterval(m_nPeriodMs);
  if (m_tick) m_tick();
}
