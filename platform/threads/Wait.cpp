/*
 * Implements every wait by building one Waiter per call. WaitFor registers it on each event in
 * order, stopping at the first one already signalled, then may attach it to the calling thread's
 * APC queue and block until an event claims it, an APC arrives or the deadline passes. It then
 * unregisters the Waiter from each event it joined and detaches it before turning the result into
 * a wait code. APCs queued before the wait run first; APCs that arrived during it run after the
 * Waiter is closed. Sleep aside, every public call here ends in WaitFor.
 */
#include "platform/threads/Wait.h"

#include <chrono>
#include <thread>

#include "platform/threads/ApcQueue.h"
#include "platform/threads/EventCore.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the event's signal for waiter when it is set (clearing an auto-reset event); otherwise
// registers waiter on it. True when the wait is already decided (by this event or an earlier one).
bool ClaimOrRegister(detail::EventCore& core, detail::Waiter& waiter, int index) {
  std::lock_guard lock(core.mutex);
  // The check and the registration below share the event's lock, so a Set cannot fall between them
  // unseen.
  if (core.signalled) {
    // If an earlier event already claimed this waiter, TryClaim fails and an auto-reset signal
    // stays for other waiters.
    if (waiter.TryClaim(index) && !core.manualReset) core.signalled = false;
    return true;
  }
  core.waiters.push_back({&waiter, index});
  return false;
}

// Attaches waiter to the thread's APC queue; false when calls are already waiting there.
bool AttachToApcQueue(detail::ApcQueue& queue, detail::Waiter& waiter) {
  std::lock_guard lock(queue.mutex);
  // Calls already queued would never wake the waiter, so the caller closes it at once and runs
  // them afterwards.
  if (!queue.calls.empty()) return false;
  queue.alertableWaiter = &waiter;
  return true;
}

void DetachFromApcQueue(detail::ApcQueue& queue) {
  std::lock_guard lock(queue.mutex);
  queue.alertableWaiter = nullptr;
}

DWORD WaitFor(std::span<Event* const> events, DWORD ms, bool alertable) {
  if (events.size() > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
  for (Event* event : events) {
    if (event == nullptr) return WAIT_FAILED;
  }
  const bool hasDeadline = ms != INFINITE;
  const Clock::time_point deadline = hasDeadline ? Clock::now() + std::chrono::milliseconds(ms) : Clock::time_point{};

  detail::ApcQueue* apcs = alertable ? detail::CurrentApcQueue() : nullptr;
  // This runs before any registration, so no event signal is consumed when APCs end the wait.
  if (apcs && detail::RunPendingApcs(*apcs)) return WAIT_IO_COMPLETION;

  detail::Waiter waiter;
  size_t registered = 0;
  bool decided = false;
  // When event k decides the wait it is not pushed, so registered ends at k and only events 0..k-1
  // need removing.
  for (; registered < events.size(); ++registered) {
    decided = ClaimOrRegister(detail::EventAccess::Core(*events[registered]), waiter, static_cast<int>(registered));
    if (decided) break;
  }
  const bool attached = !decided && apcs && AttachToApcQueue(*apcs, waiter);
  const bool apcsWaiting = !decided && apcs && !attached;
  // Closing fixes the result, so a later TryClaim fails and an auto-reset Set passes on to the
  // next registration. Example: with events {A, B} and B set, A is registered, B claims index 1
  // and the result is WAIT_OBJECT_0 + 1.
  const int result = decided || apcsWaiting ? waiter.Close() : waiter.WaitAndClose(hasDeadline, deadline);
  // The waiter is a local, so every registration must be gone before it goes out of scope.
  for (size_t i = 0; i < registered; ++i) detail::EventAccess::Core(*events[i]).Remove(&waiter);
  if (attached) DetachFromApcQueue(*apcs);

  if (result >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(result);
  // kClosed means a time-out or an APC; the wait is a time-out only when no APC is pending.
  if (apcs && detail::RunPendingApcs(*apcs)) return WAIT_IO_COMPLETION;
  return WAIT_TIMEOUT;
}

}  // namespace

void Sleep(DWORD ms) {
  if (ms == INFINITE) {
    // An INFINITE sleep never returns.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD SleepEx(DWORD ms, bool alertable) {
  if (!alertable) {
    Sleep(ms);
    return 0;
  }
  // An empty list is allowed here, so only an APC or the deadline ends the wait. Without an APC
  // queue, an INFINITE alertable sleep never returns.
  return WaitFor({}, ms, true) == WAIT_IO_COMPLETION ? WAIT_IO_COMPLETION : 0;
}

DWORD WaitForSingleObject(Event& event, DWORD ms) { return WaitForSingleObjectEx(event, ms, false); }

DWORD WaitForSingleObjectEx(Event& event, DWORD ms, bool alertable) {
  Event* const events[] = {&event};
  return WaitFor(events, ms, alertable);
}

DWORD WaitForMultipleObjects(std::span<Event* const> events, DWORD ms) {
  return WaitForMultipleObjectsEx(events, ms, false);
}

DWORD WaitForMultipleObjectsEx(std::span<Event* const> events, DWORD ms, bool alertable) {
  // Unlike SleepEx, an empty list is an error for callers.
  if (events.empty()) return WAIT_FAILED;
  return WaitFor(events, ms, alertable);
}

}  // namespace plat
