// The document's event queue: codes posted by the engine thread, drained on the Qt thread into view
// updates, a burst of one code delivered once.

#include "app/document/QXEventProxy.h"

#include "uikit/docview/Document.h"
#include "app/document/UpdateHint.h"

CQXEventProxy::CQXEventProxy(CDocument* pOwner, std::unique_ptr<IDrainTimer> pTimer)
    : m_pOwner(pOwner), m_pTimer(pTimer ? std::move(pTimer) : std::make_unique<CQtDrainTimer>()) {
  m_pTimer->Start(kFirstDrainMs, kDrainPeriodMs, [this] { TimerProc(); });
}

// The timer goes first, so no tick runs into a proxy being torn down.
CQXEventProxy::~CQXEventProxy() { m_pTimer.reset(); }

void CQXEventProxy::TimerProc() { DeliverAll(); }

void CQXEventProxy::Deliver(int nCode) {
  if (m_pOwner == nullptr) return;
  CUpdateHint hint(nCode);
  m_pOwner->UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &hint);
}
