// The sink between the Spreadfinder worker and a result view: each delivery copied on the worker's
// thread and handed to the view's thread.

#include "app/spreadfinder/SpreadfinderSink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <optional>

namespace {

const QEvent::Type kDeliveryEvent = static_cast<QEvent::Type>(QEvent::User + 10);

}  // namespace

// Lives on the view's thread as a child of the view; any event it gets makes it run what waits.
class CSpreadfinderSink::CReceiver final : public QObject {
 public:
  CReceiver(QObject* pView, std::weak_ptr<CSpreadfinderSink> pSink) : QObject(pView), m_pSink(std::move(pSink)) {}
  ~CReceiver() override {
    if (auto pSink = m_pSink.lock()) pSink->Detach();
  }

 protected:
  bool event(QEvent* pEvent) override {
    if (pEvent->type() == kDeliveryEvent) {
      if (auto pSink = m_pSink.lock()) pSink->Deliver();
      return true;
    }
    return QObject::event(pEvent);
  }

 private:
  std::weak_ptr<CSpreadfinderSink> m_pSink;
};

std::shared_ptr<CSpreadfinderSink> CSpreadfinderSink::Make(QObject* pView, CSpreadfinderDelivery::Handler handler) {
  std::shared_ptr<CSpreadfinderSink> pSink(new CSpreadfinderSink(std::move(handler)));
  pSink->m_pReceiver = new CReceiver(pView, pSink);
  return pSink;
}

CSpreadfinderSink::CSpreadfinderSink(CSpreadfinderDelivery::Handler handler) : m_handler(std::move(handler)) {}

CSpreadfinderSink::~CSpreadfinderSink() = default;

CSpreadfinderSink::Copy CSpreadfinderSink::CopyOf(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  Copy copy{message, wParam, lParam, std::nullopt};
  if (message == WM_SPREADFINDER_RESULT && lParam != 0) {
    copy.match = *reinterpret_cast<const tagSPREADFINDERMATCH*>(lParam);
    copy.lParam = 0;
  }
  return copy;
}

void CSpreadfinderSink::Queue(CSpreadfinderDelivery delivery) {
  std::unique_lock lock(m_mutex);
  if (m_pReceiver == nullptr) {
    lock.unlock();
    return;  // dropped here: the worker goes on
  }
  // Copied while the worker waits on it; returning from Run releases the worker.
  const bool bWasEmpty = m_pending.empty();
  const bool bCopied = delivery.Run([this](plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    m_pending.push_back(CopyOf(message, wParam, lParam));
    return plat::LRESULT{0};
  });
  // One wake-up per burst: while copies wait, a wake-up is on its way or Deliver is running, and
  // either hands over every copy until it finds none. Under the lock: the receiver cannot go
  // meanwhile (it detaches first).
  if (bCopied && bWasEmpty) QCoreApplication::postEvent(m_pReceiver, new QEvent(kDeliveryEvent));
}

void CSpreadfinderSink::Detach() {
  std::deque<Copy> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_pReceiver = nullptr;
    dropped.swap(m_pending);
  }
}

bool CSpreadfinderSink::IsAttached() const {
  std::lock_guard lock(m_mutex);
  return m_pReceiver != nullptr;
}

std::size_t CSpreadfinderSink::WaitingCount() const {
  std::lock_guard lock(m_mutex);
  return m_pending.size();
}

void CSpreadfinderSink::Deliver() {
  for (;;) {
    std::optional<Copy> next;
    {
      std::lock_guard lock(m_mutex);
      if (m_pReceiver == nullptr || m_pending.empty()) return;
      next.emplace(std::move(m_pending.front()));
      m_pending.pop_front();
    }
    const plat::LPARAM lParam = next->match ? reinterpret_cast<plat::LPARAM>(&*next->match) : next->lParam;
    m_handler(next->message, next->wParam, lParam);
  }
}
