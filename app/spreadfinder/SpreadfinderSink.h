#pragma once
// CSpreadfinderSink: how the Spreadfinder worker reaches a result view. The worker hands each
// delivery here; the sink copies it at once, on the worker's thread (a found combination is copied
// whole, since it is valid only while the worker waits), which releases the worker, and wakes the
// view's thread with a queued call. There the copies run in order through the view's handler, the
// combination passed as a pointer to the sink's copy. The worker is thus never held by the view:
// it paces its reports by how long each took to hand over, and a view busy making positions of
// earlier results would otherwise make it sleep several times as long as the view worked.
//
// The view detaches the sink before it goes: copies still waiting are then dropped, and later
// deliveries are released unhandled as they come.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/spreadfinder/SpreadfinderMatch.h"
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
  // The copies not yet handed to the view.
  std::size_t WaitingCount() const;

 private:
  class CReceiver;
  explicit CSpreadfinderSink(CSpreadfinderDelivery::Handler handler);
  // The view's thread: hands every waiting copy to the handler, oldest first.
  void Deliver();

  // A delivery as copied on the worker's thread.
  struct Copy {
    plat::UINT message = 0;
    plat::WPARAM wParam = 0;
    plat::LPARAM lParam = 0;
    std::optional<tagSPREADFINDERMATCH> match;  // a result's combination; lParam then points nowhere
  };
  static Copy CopyOf(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

  mutable std::mutex m_mutex;
  CReceiver* m_pReceiver = nullptr;
  std::deque<Copy> m_pending;
  CSpreadfinderDelivery::Handler m_handler;
};
