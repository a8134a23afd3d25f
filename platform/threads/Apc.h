#pragma once
// Asynchronous procedure calls: a per-thread queue of calls that run on that thread, in order, the
// next time it waits alertably (Wait.h). Threads started through Thread have a queue from their
// first instruction; any other thread gets one by calling RegisterApcQueue. A queue ends with its
// thread; calls still queued then are dropped without running.

#include <functional>

#include "platform/threads/Thread.h"

namespace plat {

using APCFUNC = std::function<void()>;

// Appends call to the queue of thread threadId. False (call dropped, nothing runs) when that
// thread has no queue or has ended.
bool QueueUserAPC(APCFUNC call, ThreadId threadId);

// Gives the calling thread an APC queue (no effect when it has one); it lasts until the thread ends.
void RegisterApcQueue();
bool HasApcQueue(ThreadId threadId);

}  // namespace plat
