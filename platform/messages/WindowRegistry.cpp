#include "platform/messages/WindowRegistry.h"

#include <mutex>

namespace plat::detail {
namespace {

// Owns the calling thread's queue; when the thread ends its windows go and its senders are released.
struct CurrentQueueHolder {
  std::shared_ptr<MessageQueue> queue;
  std::unordered_map<HWND, WNDPROC> ownWindows;
  ~CurrentQueueHolder() {
    if (!queue) return;
    WindowRegistry::Instance().RemoveQueue(*queue);
    queue->End();
  }
};
thread_local CurrentQueueHolder currentQueue;

}  // namespace

WindowRegistry& WindowRegistry::Instance() {
  static WindowRegistry* registry = new WindowRegistry;
  return *registry;
}

ATOM WindowRegistry::AddClass(std::u16string_view name, WNDPROC proc) {
  if (proc == nullptr || name.empty()) return 0;
  std::unique_lock lock(mutex_);
  if (lastAtom_ == 0xFFFF) return 0;
  if (!classes_.emplace(std::u16string(name), proc).second) return 0;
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
  std::unique_lock lock(mutex_);
  auto cls = classes_.find(className);
  if (cls == classes_.end()) return nullptr;
  proc = cls->second;
  HWND hwnd = reinterpret_cast<HWND>(++lastHandle_);
  windows_.emplace(hwnd, WindowEntry{cls->second, std::move(queue)});
  return hwnd;
}

bool WindowRegistry::RemoveWindow(HWND hwnd, const MessageQueue& queue) {
  std::unique_lock lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || it->second.queue.get() != &queue) return false;
  windows_.erase(it);
  return true;
}

void WindowRegistry::AddQueue(const std::shared_ptr<MessageQueue>& queue) {
  std::unique_lock lock(mutex_);
  queues_[queue->Owner()] = queue;
}

void WindowRegistry::RemoveQueue(const MessageQueue& queue) {
  std::unique_lock lock(mutex_);
  std::erase_if(windows_, [&](const auto& entry) { return entry.second.queue.get() == &queue; });
  auto it = queues_.find(queue.Owner());
  if (it != queues_.end() && it->second.get() == &queue) queues_.erase(it);
}

LPARAM WindowRegistry::ExchangeUserData(HWND hwnd, LPARAM value) {
  std::unique_lock lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return 0;
  LPARAM old = it->second.userData;
  it->second.userData = value;
  return old;
}

WNDPROC OwnWindowProc(HWND hwnd) {
  auto it = currentQueue.ownWindows.find(hwnd);
  return it == currentQueue.ownWindows.end() ? nullptr : it->second;
}

void NoteOwnWindow(HWND hwnd, WNDPROC proc) { currentQueue.ownWindows[hwnd] = proc; }

void ForgetOwnWindow(HWND hwnd) { currentQueue.ownWindows.erase(hwnd); }

const std::shared_ptr<MessageQueue>& CurrentQueueShared(bool create) {
  if (!currentQueue.queue && create) {
    currentQueue.queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    WindowRegistry::Instance().AddQueue(currentQueue.queue);
  }
  return currentQueue.queue;
}

}  // namespace plat::detail
