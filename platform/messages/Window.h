#pragma once
// Message windows: Win32-shaped windows that carry no user interface, only a window procedure
// bound to the thread that created the window. Each thread with windows has one message queue.
//
// - SendMessage on the owning thread calls the procedure directly (nested). From another thread it
//   queues the message and blocks until the procedure has returned; while it waits, the caller
//   serves messages that other threads send to the caller's own windows, so two threads sending to
//   each other do not deadlock. A send to a window that is gone, or whose thread has ended or ends
//   before serving it, answers 0.
// - Sent messages are served before posted ones. Posted messages are first in, first out per
//   receiving thread across all its windows. A post to an invalid window fails (false): the poster
//   still owns whatever the message would have carried.
// - Who frees what a posted message carries: a post that fails leaves it with the poster; a
//   message taken from the queue (GetMessage, PeekMessage with PM_REMOVE) is the taker's to
//   dispatch, and then the window procedure's; a message still queued when its window is destroyed
//   or its thread ends is dropped undelivered and handed, exactly once, to the discard procedure of
//   the window's class (without one it is simply dropped). The discard procedure runs on the
//   thread that drops the message (the one in DestroyWindow, or the ending thread), outside every
//   lock of this layer, in posting order, and may call this layer. Nothing else drops a posted
//   message, so a class with a discard procedure never loses a payload. Messages posted to a
//   thread rather than a window have no discard procedure.
// - Timers: WM_TIMER is produced only when nothing else is queued, at most one pending per timer,
//   and always on the owning thread, whichever thread armed the timer.
// - No exception leaves a window procedure through this layer: it is reported on stderr and the
//   message answers 0. The same holds for a discard procedure, and the other dropped messages are
//   still discarded.
// Windows are never shown; handles are never reused within the process (0 is no window).

#include <cstdint>
#include <string_view>

#include "platform/threads/Thread.h"
#include "platform/threads/WaitTypes.h"

namespace plat {

struct HWND__;
using HWND = HWND__*;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = std::uint16_t;

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Frees what a posted message carries when the message is dropped undelivered (see above).
using DISCARDPROC = void (*)(UINT message, WPARAM wParam, LPARAM lParam);

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr int GWLP_USERDATA = -21;

// Registers a window class under name (compared ignoring case), with an optional discard
// procedure for its windows' dropped posted messages. 0 when the name is taken or the window
// procedure is null; otherwise a nonzero class atom.
ATOM RegisterClass(std::u16string_view className, WNDPROC wndProc, DISCARDPROC discardProc = nullptr);
ATOM RegisterClass(std::string_view className, WNDPROC wndProc, DISCARDPROC discardProc = nullptr);
bool UnregisterClass(std::u16string_view className);

// Creates a window of a registered class, owned by the calling thread, which gets a message queue
// if it has none. 0 when the class is unknown. No message is sent during creation.
HWND CreateWindow(std::u16string_view className);
HWND CreateWindow(std::string_view className);
// Only the owning thread can destroy a window. Its procedure gets WM_DESTROY (sent, nested);
// afterwards the handle is invalid, its timers are gone and its posted messages are dropped (each
// handed to the class's discard procedure before DestroyWindow returns).
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// The owning thread's id, 0 for an invalid window.
ThreadId GetWindowThreadId(HWND hwnd);

// One pointer-sized value per window for the owner's use (GWLP_USERDATA only); Set returns the old one.
LPARAM SetWindowLongPtr(HWND hwnd, int index, LPARAM value);
LPARAM GetWindowLongPtr(HWND hwnd, int index);

// The default procedure: answers 0 to everything.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts a message without a window to the queue of thread threadId (hwnd 0 in the MSG); false
// when that thread has no message queue. WM_QUIT posted this way ends the thread's GetMessage loop.
bool PostThreadMessage(ThreadId threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with exitCode to the calling thread's own queue.
void PostQuitMessage(int exitCode);

// Serves sent messages and waits for the next posted message or timer tick of the calling thread:
// 1 with the message in *msg, 0 for WM_QUIT (its code in msg->wParam), -1 for a null msg or a
// filter (this layer delivers every message of the thread; pass 0, 0, 0).
int GetMessage(MSG* msg, HWND hwndFilter = nullptr, UINT filterMin = 0, UINT filterMax = 0);
// Like GetMessage without waiting: serves sent messages, then true with the next posted message or
// due timer tick (removed with PM_REMOVE), false when there is none.
bool PeekMessage(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax, UINT removeFlags);
// Calls the procedure of msg->hwnd on the calling thread and returns its answer; 0 for a message
// without a window, an invalid window or a window owned by another thread.
LRESULT DispatchMessage(const MSG* msg);

// Arms (or re-arms) timer id of hwnd with a period of ms milliseconds (0 is taken as 1): WM_TIMER
// with wParam id. Returns id, or 0 for an invalid window or id 0.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms);
bool KillTimer(HWND hwnd, UINT_PTR id);

}  // namespace plat
