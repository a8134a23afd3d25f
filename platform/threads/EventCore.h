#pragma once
// Internal: the state of an event and the waits registered on it.

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/threads/Event.h"
#include "platform/threads/Waiter.h"

namespace plat::detail {

struct EventCore {
  EventCore(bool manual, bool set) : manualReset(manual), signalled(set) {}

  std::mutex mutex;
  const bool manualReset;
  bool signalled;
  struct Registration {
    Waiter* waiter;
    int index;  // the event's position in that wait's list
  };
  std::vector<Registration> waiters;  // in arrival order: an auto-reset Set serves the longest waiting first

  void Remove(Waiter* waiter) {
    std::lock_guard lock(mutex);
    waiters.erase(std::find_if(waiters.begin(), waiters.end(),
                               [waiter](const Registration& r) { return r.waiter == waiter; }));
  }
};

struct EventAccess {
  static EventCore& Core(Event& event) { return *event.core_; }
};

}  // namespace plat::detail
