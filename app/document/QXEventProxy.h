#pragma once
// CQXEventProxy: the document's event queue. The engine thread posts change codes into it; on the
// Qt thread a timer drains it (first after one second, then every half second) and every code
// becomes one update of the document's views with HINT_ENGINE_EVENT. A burst of one code between
// two ticks reaches the views once.
//
// The proxy is a member of its document and its timer a member of the proxy, so no tick can reach a
// document that is gone, and nothing of it is visible outside the process.

#include <memory>

#include "app/document/DrainTimer.h"
#include "engine/events/EventQueue.h"

class CDocument;

class CQXEventProxy : public CEventQueue {
 public:
  static constexpr int kFirstDrainMs = 1000;
  static constexpr int kDrainPeriodMs = 500;

  // Arms the timer at once (a null timer: a QTimer). pOwner may be null: codes are then dropped.
  explicit CQXEventProxy(CDocument* pOwner, std::unique_ptr<IDrainTimer> pTimer = nullptr);
  ~CQXEventProxy() override;

  // One tick: delivers every waiting code, oldest first.
  void TimerProc();

 protected:
  void Deliver(int nCode) override;

 private:
  CDocument* const m_pOwner;
  std::unique_ptr<IDrainTimer> m_pTimer;
};
