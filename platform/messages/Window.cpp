#include "platform/messages/Window.h"

#include <optional>

#include "platform/messages/MessageQueue.h"
#include "platform/messages/SafeCall.h"
#include "platform/messages/WindowRegistry.h"
#include "platform/text/Strings.h"

namespace plat {

using detail::CurrentQueue;
using detail::MessageQueue;
using detail::SentMessage;
using detail::WindowRecord;
using detail::WindowRegistry;

namespace {

WindowRegistry& Registry() { return WindowRegistry::Instance(); }

bool HasFilter(HWND hwndFilter, UINT filterMin, UINT filterMax) {
  return hwndFilter != nullptr || filterMin != 0 || filterMax != 0;
}

// The window this thread last sent or posted to. Quotes flow to one window at a time, so this one
// entry spares nearly every look-up in the shared registry. Holding the record keeps it valid; its
// alive flag says when the window is gone, and handles are never reused, so the entry never lies.
thread_local bool lastTargetGone = false;  // no destructor: readable during the thread's exit
struct LastTarget {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowRecord> window;
  ~LastTarget() { lastTargetGone = true; }
};
thread_local LastTarget lastTarget;

// The record of hwnd, or null when it is not (or no longer) a window. It stays valid until this
// thread looks up another target; during the thread's exit, keep holds it instead.
WindowRecord* FindTarget(HWND hwnd, std::shared_ptr<WindowRecord>& keep) {
  if (hwnd == nullptr) return nullptr;
  if (lastTargetGone) {
    keep = Registry().Find(hwnd);
    return keep.get();
  }
  if (lastTarget.hwnd != hwnd) {
    std::shared_ptr<WindowRecord> window = Registry().Find(hwnd);
    if (!window) return nullptr;
    lastTarget.hwnd = hwnd;
    lastTarget.window = std::move(window);
  }
  return lastTarget.window.get();
}

}  // namespace

ATOM RegisterClass(std::u16string_view className, WNDPROC wndProc, DISCARDPROC discardProc) {
  return Registry().AddClass(className, wndProc, discardProc);
}

ATOM RegisterClass(std::string_view className, WNDPROC wndProc, DISCARDPROC discardProc) {
  return RegisterClass(Utf8ToUtf16(className), wndProc, discardProc);
}

bool UnregisterClass(std::u16string_view className) { return Registry().RemoveClass(className); }

HWND CreateWindow(std::u16string_view className) {
  WNDPROC proc = nullptr;
  HWND hwnd = Registry().AddWindow(className, detail::CurrentQueueShared(true), proc);
  if (hwnd != nullptr) detail::NoteOwnWindow(hwnd, proc);
  return hwnd;
}

HWND CreateWindow(std::string_view className) { return CreateWindow(Utf8ToUtf16(className)); }

bool DestroyWindow(HWND hwnd) {
  WNDPROC proc = detail::OwnWindowProc(hwnd);
  if (proc == nullptr) return false;
  detail::CallWindowProcSafely(proc, hwnd, WM_DESTROY, 0, 0);
  if (detail::OwnWindowProc(hwnd) == nullptr) return false;  // the procedure destroyed it already
  detail::ForgetOwnWindow(hwnd);
  MessageQueue* own = CurrentQueue(false);
  if (std::shared_ptr<WindowRecord> window = Registry().RemoveWindow(hwnd, *own)) own->ForgetWindow(*window, hwnd);
  return true;
}

bool IsWindow(HWND hwnd) {
  return Registry().WithWindow(hwnd, [](WindowRecord&) {});
}

ThreadId GetWindowThreadId(HWND hwnd) {
  ThreadId owner = 0;
  Registry().WithWindow(hwnd, [&](WindowRecord& window) { owner = window.queue->Owner(); });
  return owner;
}

LPARAM SetWindowLongPtr(HWND hwnd, int index, LPARAM value) {
  if (index != GWLP_USERDATA) return 0;
  return Registry().ExchangeUserData(hwnd, value);
}

LPARAM GetWindowLongPtr(HWND hwnd, int index) {
  LPARAM value = 0;
  if (index == GWLP_USERDATA) Registry().WithWindow(hwnd, [&](WindowRecord& window) { value = window.userData; });
  return value;
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (WNDPROC proc = detail::OwnWindowProc(hwnd)) return detail::CallWindowProcSafely(proc, hwnd, message, wParam, lParam);
  MessageQueue* own = CurrentQueue(true);
  std::optional<MessageQueue> exiting;  // a thread in its exit has no queue: wait on a private one
  if (own == nullptr) own = &exiting.emplace(GetCurrentThreadId());
  std::shared_ptr<WindowRecord> keep;
  WindowRecord* window = FindTarget(hwnd, keep);
  if (window == nullptr) return 0;
  SentMessage sent{window->proc, hwnd, message, wParam, lParam, own};
  // window is not touched after this: procedures served during the wait may look up other targets.
  return window->queue->Send(*window, sent) ? own->WaitForReply(sent) : 0;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> keep;
  WindowRecord* window = FindTarget(hwnd, keep);
  return window != nullptr && window->queue->Post(window, MSG{hwnd, message, wParam, lParam});
}

bool PostThreadMessage(ThreadId threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  bool posted = false;
  Registry().WithThreadQueue(threadId, [&](MessageQueue& queue) {
    posted = queue.Post(nullptr, MSG{nullptr, message, wParam, lParam});
  });
  return posted;
}

void PostQuitMessage(int exitCode) {
  if (MessageQueue* own = CurrentQueue(true)) own->Post(nullptr, MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

int GetMessage(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax) {
  if (msg == nullptr || HasFilter(hwndFilter, filterMin, filterMax)) return -1;
  MessageQueue* own = CurrentQueue(true);
  return own == nullptr ? -1 : own->Get(msg);
}

bool PeekMessage(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr || HasFilter(hwndFilter, filterMin, filterMax)) return false;
  MessageQueue* own = CurrentQueue(true);
  return own != nullptr && own->Peek(msg, (removeFlags & PM_REMOVE) != 0);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  WNDPROC proc = detail::OwnWindowProc(msg->hwnd);
  if (proc == nullptr) return 0;
  return detail::CallWindowProcSafely(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms) {
  if (id == 0) return 0;
  bool armed = false;
  Registry().WithWindow(hwnd, [&](WindowRecord& window) { armed = window.queue->SetTimer(hwnd, id, ms); });
  return armed ? id : 0;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  bool killed = false;
  Registry().WithWindow(hwnd, [&](WindowRecord& window) { killed = window.queue->KillTimer(hwnd, id); });
  return killed;
}

}  // namespace plat
