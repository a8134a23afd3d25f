#pragma once
// Events: auto-reset (a Set releases exactly one waiter, then the event is clear again) and
// manual-reset (stays signalled until Reset). Wait is not alertable; for alertable waits and
// waits on several events see Wait.h.

#include <memory>

#include "platform/threads/WaitTypes.h"

namespace plat {

namespace detail {
struct EventCore;
struct EventAccess;
}

class Event {
 public:
  explicit Event(bool manualReset = false, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event();

  void Set();
  void Reset();
  // True when the event was (or became) signalled within timeoutMs; an auto-reset event is
  // cleared by the successful wait.
  bool Wait(DWORD timeoutMs = INFINITE);
  bool IsManualReset() const;

 private:
  friend struct detail::EventAccess;

  std::unique_ptr<detail::EventCore> core_;
};

}  // namespace plat
