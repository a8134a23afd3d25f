#pragma once
// CChartEventQueue: the event queue of a chart view that runs an engine instance of its own. The
// engine thread posts change codes into it; the view drains it on its own thread, and each code
// delivered becomes a queued call into the view (WM_CHART_ENGINE_EVENT), so the view reacts after
// the drain, outside the queue's lock. A call still queued when the view goes is dropped with it.

#include <QObject>
#include <functional>

#include "engine/events/EventQueue.h"

// The message a chart's event queue sends its view for each code.
inline constexpr unsigned WM_CHART_ENGINE_EVENT = 0x0400 + 103;

class CChartEventQueue : public CEventQueue {
 public:
  using EngineEvent = std::function<void(int nCode)>;

  // pView is the view's object (its thread receives the calls); onEvent runs there for each code.
  CChartEventQueue(QObject* pView, EngineEvent onEvent);

 protected:
  void Deliver(int nCode) override;

 private:
  QObject* const m_pView;
  const EngineEvent m_onEvent;
};
