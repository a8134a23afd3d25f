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
using detail::WindowEntry;
using detail::WindowRegistry;

namespace {

WindowRegistry& Registry() { return WindowRegistry::Instance(); }

bool HasFilter(HWND hwndFilter, UINT filterMin, UINT filterMax) {
  return hwndFilter != nullptr || filterMin != 0 || filterMax != 0;
}

}  // namespace

ATOM RegisterClass(std::u16string_view className, WNDPROC wndProc) { return Registry().AddClass(className, wndProc); }

ATOM RegisterClass(std::string_view className, WNDPROC wndProc) {
  return RegisterClass(Utf8ToUtf16(className), wndProc);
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
  Registry().RemoveWindow(hwnd, *own);
  own->ForgetWindow(hwnd);
  return true;
}

bool IsWindow(HWND hwnd) {
  return Registry().WithWindow(hwnd, [](WindowEntry&) {});
}

ThreadId GetWindowThreadId(HWND hwnd) {
  ThreadId owner = 0;
  Registry().WithWindow(hwnd, [&](WindowEntry& window) { owner = window.queue->Owner(); });
  return owner;
}

LPARAM SetWindowLongPtr(HWND hwnd, int index, LPARAM value) {
  if (index != GWLP_USERDATA) return 0;
  return Registry().ExchangeUserData(hwnd, value);
}

LPARAM GetWindowLongPtr(HWND hwnd, int index) {
  LPARAM value = 0;
  if (index == GWLP_USERDATA) Registry().WithWindow(hwnd, [&](WindowEntry& window) { value = window.userData; });
  return value;
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (WNDPROC proc = detail::OwnWindowProc(hwnd)) return detail::CallWindowProcSafely(proc, hwnd, message, wParam, lParam);
  MessageQueue* own = CurrentQueue(true);
  std::optional<MessageQueue> exiting;  // a thread in its exit has no queue: wait on a private one
  if (own == nullptr) own = &exiting.emplace(GetCurrentThreadId());
  SentMessage sent{nullptr, hwnd, message, wParam, lParam, own};
  bool queued = false;
  Registry().WithWindow(hwnd, [&](WindowEntry& window) {
    sent.proc = window.proc;
    queued = window.queue->Send(sent);
  });
  return queued ? own->WaitForReply(sent) : 0;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  bool posted = false;
  Registry().WithWindow(hwnd, [&](WindowEntry& window) {
    posted = window.queue->Post(MSG{hwnd, message, wParam, lParam});
  });
  return posted;
}

bool PostThreadMessage(ThreadId threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  bool posted = false;
  Registry().WithThreadQueue(threadId, [&](MessageQueue& queue) {
    posted = queue.Post(MSG{nullptr, message, wParam, lParam});
  });
  return posted;
}

void PostQuitMessage(int exitCode) {
  if (MessageQueue* own = CurrentQueue(true)) own->Post(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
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
  Registry().WithWindow(hwnd, [&](WindowEntry& window) { armed = window.queue->SetTimer(hwnd, id, ms); });
  return armed ? id : 0;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  bool killed = false;
  Registry().WithWindow(hwnd, [&](WindowEntry& window) { killed = window.queue->KillTimer(hwnd, id); });
  return killed;
}

}  // namespace plat
