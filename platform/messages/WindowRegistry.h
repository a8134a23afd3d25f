#pragma once
// Internal: every window class, window and thread message queue of the process.
//
// Lock order: the registry's lock, then a queue's lock. A window's record may be used after it
// left the registry (by a thread that found it earlier); its alive flag, under the queue's lock,
// then refuses every message.

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "platform/messages/MessageQueue.h"
#include "platform/messages/Window.h"
#include "platform/text/Strings.h"

namespace plat::detail {

class WindowRegistry {
 public:
  // Never destroyed: windows are used until the last thread ends, after static objects are gone.
  static WindowRegistry& Instance();

  ATOM AddClass(std::u16string_view name, WNDPROC proc, DISCARDPROC discard);
  bool RemoveClass(std::u16string_view name);

  // A new window of the class for queue; proc receives the class's procedure. 0 for an unknown class.
  HWND AddWindow(std::u16string_view className, std::shared_ptr<MessageQueue> queue, WNDPROC& proc);
  // Takes hwnd out of the registry when queue owns it; its record, or null.
  std::shared_ptr<WindowRecord> RemoveWindow(HWND hwnd, const MessageQueue& queue);
  std::shared_ptr<WindowRecord> Find(HWND hwnd);

  void AddQueue(const std::shared_ptr<MessageQueue>& queue);
  // Removes the queue and every window it owns.
  void RemoveQueue(const MessageQueue& queue);

  // Runs f(WindowRecord&) under the registry lock; false when hwnd is not a window.
  template <class F>
  bool WithWindow(HWND hwnd, F&& f) {
    std::shared_lock lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    f(*it->second);
    return true;
  }

  // Runs f(MessageQueue&) under the registry lock; false when thread has no queue.
  template <class F>
  bool WithThreadQueue(ThreadId thread, F&& f) {
    std::shared_lock lock(mutex_);
    auto it = queues_.find(thread);
    if (it == queues_.end()) return false;
    f(*it->second);
    return true;
  }

  LPARAM ExchangeUserData(HWND hwnd, LPARAM value);

 private:
  WindowRegistry() = default;

  struct WindowClass {
    WNDPROC proc;
    DISCARDPROC discard;
  };

  std::shared_mutex mutex_;
  std::map<std::u16string, WindowClass, LessNoCase> classes_;
  ATOM lastAtom_ = 0xC000;  // where Windows starts numbering registered classes
  std::uintptr_t lastHandle_ = 0;
  std::unordered_map<HWND, std::shared_ptr<WindowRecord>> windows_;
  std::unordered_map<ThreadId, std::shared_ptr<MessageQueue>> queues_;
};

// The calling thread's own windows, known without the registry's lock: only the owning thread
// creates, destroys and dispatches to them, so this view is always current on that thread.
WNDPROC OwnWindowProc(HWND hwnd);
void NoteOwnWindow(HWND hwnd, WNDPROC proc);
void ForgetOwnWindow(HWND hwnd);

// The calling thread's queue (null when it has none); created and registered when create is true,
// except while the thread is ending.
const std::shared_ptr<MessageQueue>& CurrentQueueShared(bool create);
inline MessageQueue* CurrentQueue(bool create) { return CurrentQueueShared(create).get(); }

}  // namespace plat::detail
