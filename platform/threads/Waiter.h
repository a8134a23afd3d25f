#pragma once
// Internal: the rendezvous of one wait call. Events that get signalled and APC queues that get a
// call hand their news to the waiter; the first event to claim it decides the wait's result.

#include <condition_variable>
#include <mutex>

namespace plat::detail {

class Waiter {
 public:
  static constexpr int kOpen = -1;
  static constexpr int kClosed = -2;

  // Called with the signalling event's own lock held. True when this waiter takes the signal of
  // the event at index; false when it already has a result or stopped waiting.
  bool TryClaim(int index) {
    std::lock_guard lock(mutex_);
    if (result_ != kOpen) return false;
    result_ = index;
    cv_.notify_one();
    return true;
  }

  void WakeForApc() {
    std::lock_guard lock(mutex_);
    apcArrived_ = true;
    cv_.notify_one();
  }

  // Waits until claimed, an APC arrived or the deadline passed (no deadline when hasDeadline is
  // false), then closes the waiter so no later signal is taken. Returns the claimed index or kClosed.
  template <class TimePoint>
  int WaitAndClose(bool hasDeadline, TimePoint deadline) {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return result_ != kOpen || apcArrived_; };
    if (hasDeadline) {
      cv_.wait_until(lock, deadline, ready);
    } else {
      cv_.wait(lock, ready);
    }
    return CloseLocked();
  }

  // Closes the waiter at once; returns the claimed index or kClosed.
  int Close() {
    std::lock_guard lock(mutex_);
    return CloseLocked();
  }

 private:
  int CloseLocked() {
    if (result_ == kOpen) result_ = kClosed;
    return result_;
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  int result_ = kOpen;
  bool apcArrived_ = false;
};

}  // namespace plat::detail
