#pragma once
// Internal: the APC queue of one thread.

#include <deque>
#include <memory>
#include <mutex>

#include "platform/threads/Apc.h"
#include "platform/threads/Waiter.h"

namespace plat::detail {

struct ApcQueue {
  std::mutex mutex;
  std::deque<APCFUNC> calls;
  Waiter* alertableWaiter = nullptr;  // the owner's current alertable wait, if any
  bool closed = false;
};

// The calling thread's queue, or null when it has none.
ApcQueue* CurrentApcQueue();
// Runs every queued call of queue in order, including calls queued meanwhile; true when any ran.
bool RunPendingApcs(ApcQueue& queue);
// Makes a queue for thread id, ready to take calls before that thread runs.
std::shared_ptr<ApcQueue> OpenApcQueue(ThreadId id);
// Closes a queue that no thread took over (its thread could not be started).
void CloseApcQueue(ThreadId id, ApcQueue& queue);
// The calling thread takes queue over; it keeps it until it ends (or until EndCurrentApcQueue).
void AdoptApcQueue(std::shared_ptr<ApcQueue> queue);
// Gives the calling thread a queue of its own unless it has one.
void BeginCurrentApcQueue();
// Closes the calling thread's queue: calls still queued are dropped and later ones refused.
void EndCurrentApcQueue();
// Makes id the calling thread's id; used once, first thing on threads started through Thread.
void AdoptCurrentThreadId(ThreadId id);
ThreadId NewThreadId();

}  // namespace plat::detail
