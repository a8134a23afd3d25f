#pragma once
// CChartWindowHandle: how a chart source reaches its view from the engine thread. Any thread may
// post through it; the posts are queued in the handle and handed, in order, to the view's callback
// on the view's thread. The handle's receiver is a child of the view's object: when the view goes,
// or detaches the handle itself, later posts are dropped and those still waiting are let go of, so a
// source the view never read is freed with its last holder.
//
// The posted data passes through the handle's own lock, never through the Qt event that wakes the
// view's thread, so what the source wrote on the engine thread is seen whole on the view's.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class IChartDataSource;
class QObject;

class CChartWindowHandle {
 public:
  using DataReady = std::function<void(const std::shared_ptr<IChartDataSource>& pSource, int nOwnerKey)>;

  // A handle whose receiver is a child of pView (an object of the view's thread); onDataReady runs
  // there for every post that was delivered.
  static std::shared_ptr<CChartWindowHandle> Make(QObject* pView, DataReady onDataReady);
  ~CChartWindowHandle();

  // WM_CHART_DATA_READY for the source; false when the handle is detached.
  bool PostDataReady(std::shared_ptr<IChartDataSource> pSource, int nOwnerKey);
  // The view's thread. Later posts are dropped; those waiting are let go of.
  void Detach();
  bool IsAttached() const;

 private:
  class CReceiver;
  struct Pending {
    std::shared_ptr<IChartDataSource> pSource;
    int nOwnerKey;
  };

  explicit CChartWindowHandle(DataReady onDataReady);
  // The view's thread: hands every waiting post to the callback.
  void Deliver();

  mutable std::mutex m_mutex;
  CReceiver* m_pReceiver = nullptr;
  std::deque<Pending> m_pending;
  DataReady m_onDataReady;
};
