// The handle through which chart sources post to their view from any thread, delivered in order.

#include "charts/whatif/ChartWindowHandle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

const QEvent::Type kDataReadyEvent = static_cast<QEvent::Type>(QEvent::User + 104);

}  // namespace

// Lives on the view's thread as a child of the view. Whatever event reaches it, it looks for
// waiting posts: it never reads the event, which the posting thread made.
class CChartWindowHandle::CReceiver final : public QObject {
 public:
  CReceiver(QObject* pView, std::weak_ptr<CChartWindowHandle> pHandle) : QObject(pView), m_pHandle(std::move(pHandle)) {}
  ~CReceiver() override {
    if (auto pHandle = m_pHandle.lock()) pHandle->Detach();
  }

 protected:
  bool event(QEvent* pEvent) override {
    if (auto pHandle = m_pHandle.lock()) pHandle->Deliver();
    return QObject::event(pEvent);
  }

 private:
  std::weak_ptr<CChartWindowHandle> m_pHandle;
};

std::shared_ptr<CChartWindowHandle> CChartWindowHandle::Make(QObject* pView, DataReady onDataReady) {
  std::shared_ptr<CChartWindowHandle> pHandle(new CChartWindowHandle(std::move(onDataReady)));
  pHandle->m_pReceiver = new CReceiver(pView, pHandle);
  return pHandle;
}

CChartWindowHandle::CChartWindowHandle(DataReady onDataReady) : m_onDataReady(std::move(onDataReady)) {}

CChartWindowHandle::~CChartWindowHandle() = default;

bool CChartWindowHandle::PostDataReady(std::shared_ptr<IChartDataSource> pSource, int nOwnerKey) {
  std::lock_guard lock(m_mutex);
  if (m_pReceiver == nullptr) return false;
  m_pending.push_back({std::move(pSource), nOwnerKey});
  // Under the lock: the receiver cannot go meanwhile (its destructor detaches first).
  QCoreApplication::postEvent(m_pReceiver, new QEvent(kDataReadyEvent));
  return true;
}

void CChartWindowHandle::Detach() {
  std::deque<Pending> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_pReceiver = nullptr;
    dropped.swap(m_pending);
  }
  // Let go of outside the lock: the last release frees a source and its results.
}

bool CChartWindowHandle::IsAttached() const {
  std::lock_guard lock(m_mutex);
  return m_pReceiver != nullptr;
}

void CChartWindowHandle::Deliver() {
  for (;;) {
    Pending next;
    {
      std::lock_guard lock(m_mutex);
      if (m_pReceiver == nullptr || m_pending.empty()) return;
      next = std::move(m_pending.front());
      m_pending.pop_front();
    }
    m_onDataReady(next.pSource, next.nOwnerKey);
  }
}
