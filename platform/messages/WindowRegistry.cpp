/*
 * Holds the process-wide maps of classes, windows and thread queues under one shared lock, taken
 * shared for look-ups and exclusively for changes, plus a thread-local state that owns the calling
 * thread's queue and a table of its own windows read without any lock. CurrentQueueShared creates
 * and registers a queue on first need. When the thread exits, the state's destructor takes the
 * queue and its windows out of the registry and then ends the queue.
 */
#include "platform/messages/WindowRegistry.h"

#include <mutex>

namespace plat::detail {
namespace {

// Set once the calling thread's holder below is destroyed (the thread is ending). A plain flag has
// no destructor, so code that runs later in the thread's exit (other thread-local or static
// destructors) can still read it, and finds the thread without queue and windows.
thread_local bool threadStateGone = false;

// Owns the calling thread's queue; when the thread ends its windows go and its senders are released.
struct ThreadState {
  std::shared_ptr<MessageQueue> queue;
  std::unordered_map<HWND, WNDPROC> ownWindows;
  ~ThreadState() {
    threadStateGone = true;
    if (!queue) return;
    // Unregistering first makes new look-ups fail; End then refuses threads that found a record
    // earlier and answers their pending sends with 0.
    WindowRegistry::Instance().RemoveQueue(*queue);
    queue->End();
  }
};
thread_local ThreadState threadState;

}  // namespace

WindowRegistry& WindowRegistry::Instance() {
  static WindowRegistry* registry = new WindowRegistry;
  return *registry;
}

ATOM WindowRegistry::AddClass(std::u16string_view name, WNDPROC proc, DISCARDPROC discard) {
  if (proc == nullptr || name.empty()) return 0;
  std::unique_lock lock(mutex_);
  // Atoms run from 0xC001 to 0xFFFF and RemoveClass does not give them back, so registration fails
  // for good once the last one is used.
  if (lastAtom_ == 0xFFFF) return 0;
  // A name already present, ignoring case, is refused before an atom is consumed.
  if (!classes_.emplace(std::u16string(name), WindowClass{proc, discard}).second) return 0;
  return ++lastAtom_;
}

bool WindowRegistry::RemoveClass(std::u16string_view name) {
  std::unique_lock lock(mutex_);
  auto it = classes_.find(name);
  if (it == classes_.end()) return false;
  classes_.erase(it);
  return true;
}

HWND WindowRegistry::AddWindow(std::u16string_view className, std::shared_ptr<MessageQueue> queue, WNDPROC& proc) {
  if (!queue) return nullptr;
  std::unique_lock lock(mutex_);
  auto cls = classes_.find(className);
  if (cls == classes_.end()) return nullptr;
  proc = cls->second.proc;
  // Handles are successive counter values starting at 1, so none is ever reused.
  HWND hwnd = reinterpret_cast<HWND>(++lastHandle_);
  windows_.emplace(hwnd, std::make_shared<WindowRecord>(cls->second.proc, cls->second.discard, std::move(queue)));
  return hwnd;
}

std::shared_ptr<WindowRecord> WindowRegistry::RemoveWindow(HWND hwnd, const MessageQueue& queue) {
  std::unique_lock lock(mutex_);
  auto it = windows_.find(hwnd);
  // A window of another thread's queue is left in place, so only its owner can remove it.
  if (it == windows_.end() || it->second->queue.get() != &queue) return nullptr;
  std::shared_ptr<WindowRecord> window = std::move(it->second);
  windows_.erase(it);
  return window;
}

std::shared_ptr<WindowRecord> WindowRegistry::Find(HWND hwnd) {
  std::shared_lock lock(mutex_);
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second;
}

void WindowRegistry::AddQueue(const std::shared_ptr<MessageQueue>& queue) {
  std::unique_lock lock(mutex_);
  queues_[queue->Owner()] = queue;
}

void WindowRegistry::RemoveQueue(const MessageQueue& queue) {
  std::unique_lock lock(mutex_);
  std::erase_if(windows_, [&](const auto& entry) { return entry.second->queue.get() == &queue; });
  auto it = queues_.find(queue.Owner());
  // Erases the entry only while it still refers to this queue object.
  if (it != queues_.end() && it->second.get() == &queue) queues_.erase(it);
}

LPARAM WindowRegistry::ExchangeUserData(HWND hwnd, LPARAM value) {
  std::unique_lock lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return 0;
  LPARAM old = it->second->userData;
  it->second->userData = value;
  return old;
}

WNDPROC OwnWindowProc(HWND hwnd) {
  // Once the thread's state is destroyed, as during the thread's exit, answer without touching its
  // map.
  if (threadStateGone) return nullptr;
  auto it = threadState.ownWindows.find(hwnd);
  return it == threadState.ownWindows.end() ? nullptr : it->second;
}

void NoteOwnWindow(HWND hwnd, WNDPROC proc) {
  if (!threadStateGone) threadState.ownWindows[hwnd] = proc;
}

void ForgetOwnWindow(HWND hwnd) {
  if (!threadStateGone) threadState.ownWindows.erase(hwnd);
}

const std::shared_ptr<MessageQueue>& CurrentQueueShared(bool create) {
  // A static empty pointer, so the function can return a valid reference when there is no queue.
  static const std::shared_ptr<MessageQueue> none;
  if (threadStateGone) return none;
  if (!threadState.queue && create) {
    threadState.queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    WindowRegistry::Instance().AddQueue(threadState.queue);
  }
  return threadState.queue;
}

}  // namespace plat::detail
