#pragma once
// CChartWindowHandle: how a chart source reaches its view from the engine thread. Any thread may
// post through it; each post becomes a queued call on the receiver's thread. The view detaches
// the handle before it goes, and from then on posts are dropped (a post already queued goes with
// the receiver). A dropped post lets go of the source it carried.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

class IChartDataSource;

class CChartWindowHandle {
 public:
  using DataReady = std::function<void(const std::shared_ptr<IChartDataSource>& pSource, int nOwnerKey)>;

  // pReceiver is a QObject of the view (the view itself, or one it owns); onDataReady runs on its
  // thread for every post that was delivered.
  static std::shared_ptr<CChartWindowHandle> Make(QObject* pReceiver, DataReady onDataReady);
  CChartWindowHandle(QObject* pReceiver, DataReady onDataReady);

  // WM_CHART_DATA_READY for the source; false when the handle is detached.
  bool PostDataReady(std::shared_ptr<IChartDataSource> pSource, int nOwnerKey);
  // The view's thread, before the receiver goes.
  void Detach();
  bool IsAttached() const;

 private:
  mutable std::mutex m_mutex;
  QObject* m_pReceiver;
  DataReady m_onDataReady;
};
