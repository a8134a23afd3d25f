#pragma once
// Waits with time-out on events, alertable or not. An alertable wait first runs the APCs already
// queued to the calling thread; if there were none it waits, and when APCs arrive during the wait
// it runs all of them in order and returns WAIT_IO_COMPLETION. A non-alertable wait never runs
// APCs. A time-out of INFINITE never expires.

#include <span>

#include "platform/threads/Event.h"
#include "platform/threads/WaitTypes.h"

namespace plat {

void Sleep(DWORD ms);
// 0 after the full time, WAIT_IO_COMPLETION when it ended early because APCs ran.
DWORD SleepEx(DWORD ms, bool alertable);

DWORD WaitForSingleObject(Event& event, DWORD ms);
DWORD WaitForSingleObjectEx(Event& event, DWORD ms, bool alertable);

// Waits until any one of the events is signalled: WAIT_OBJECT_0 + its index (the lowest index when
// several are), WAIT_TIMEOUT, WAIT_IO_COMPLETION, or WAIT_FAILED for no events, more than
// MAXIMUM_WAIT_OBJECTS or a null entry.
DWORD WaitForMultipleObjects(std::span<Event* const> events, DWORD ms);
DWORD WaitForMultipleObjectsEx(std::span<Event* const> events, DWORD ms, bool alertable);

}  // namespace plat
