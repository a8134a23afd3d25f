#pragma once
// Threads of the platform layer: std::thread under a small handle with a process-unique id, a
// priority and a join with a time-out. Every thread started here owns an APC queue (Apc.h).

#include <functional>
#include <memory>

#include "platform/threads/WaitTypes.h"

namespace plat {

// Process-unique thread id, never 0 and never reused within the process. Threads that were not
// started through Thread get theirs on first use.
using ThreadId = DWORD;
ThreadId GetCurrentThreadId();

inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;

class Thread {
 public:
  Thread() = default;
  // Starts the thread at once; check Started() for the outcome.
  explicit Thread(std::function<void()> body);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  // Waits without limit for a thread that was neither joined nor detached; bound the wait first with
  // Join(timeoutMs) where the thread might hang.
  ~Thread();

  // Starts body on a new thread; false when a thread is already held or none could be started.
  bool Start(std::function<void()> body);
  bool Started() const { return state_ != nullptr; }
  // 0 when no thread was started.
  ThreadId Id() const;

  // Maps the priority to the thread's own nice value (lower priority = higher nice). Raising it may
  // be refused by the system; that is not an error, the thread simply runs at the normal level.
  // False only when no thread is held or the value is outside LOWEST..HIGHEST.
  bool SetPriority(int priority);
  int GetPriority() const;

  // Waits up to timeoutMs for the thread to end. True when it ended (the handle then holds no
  // thread). On time-out the thread is detached, never killed: it keeps running on its own, the
  // handle holds no thread afterwards, and the result is false.
  bool Join(DWORD timeoutMs = INFINITE);
  // True when the thread's body has returned (also true when no thread is held).
  bool HasEnded() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace plat
