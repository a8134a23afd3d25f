#pragma once
// CSpreadfinderSink: how the Spreadfinder worker reaches a result view. The worker queues each
// delivery here and waits for it; the sink wakes the view's thread with a queued call and never
// waits itself. On the view's thread the deliveries run in order through the view's handler, which
// copies what it needs while the worker waits; returning releases the worker.
//
// The view detaches the sink before it goes: deliveries still waiting are then dropped, which
// releases the worker as well, and later ones are dropped as they come.

#include <deque>
#include <memory>
#include <mutex>

#include "engine/spreadfinder/SpreadfinderWindow.h"

class QObject;

class CSpreadfinderSink final : public ISpreadfinderWindow {
 public:
  // A sink whose receiver is a child of pView (an object of the view's thread).
  static std::shared_ptr<CSpreadfinderSink> Make(QObject* pView, CSpreadfinderDelivery::Handler handler);
  ~CSpreadfinderSink() override;

  // The worker's thread.
  void Queue(CSpreadfinderDelivery delivery) override;
  // The view's thread: drops what waits and everything later.
  void Detach();
  bool IsAttached() const;

 private:
  class CReceiver;
  explicit CSpreadfinderSink(CSpreadfinderDelivery::Handler handler);
  // The view's thread: runs every waiting delivery, oldest first.
  void Deliver();

  mutable std::mutex m_mutex;
  CReceiver* m_pReceiver = nullptr;
  std::deque<CSpreadfinderDelivery> m_pending;
  CSpreadfinderDelivery::Handler m_handler;
};
