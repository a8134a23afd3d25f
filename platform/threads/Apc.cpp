#include "platform/threads/Apc.h"

#include <atomic>
#include <unordered_map>

#include "platform/threads/ApcQueue.h"

namespace plat {
namespace detail {
namespace {

std::atomic<ThreadId> lastThreadId{0};
thread_local ThreadId currentThreadId = 0;

// Every live APC queue by thread id. Never destroyed: threads may still queue calls while static
// objects of other libraries are being torn down at exit.
class ApcDirectory {
 public:
  static ApcDirectory& Instance() {
    static ApcDirectory* directory = new ApcDirectory;
    return *directory;
  }

  void Add(ThreadId id, std::shared_ptr<ApcQueue> queue) {
    std::lock_guard lock(mutex_);
    queues_[id] = std::move(queue);
  }
  void Remove(ThreadId id) {
    std::lock_guard lock(mutex_);
    queues_.erase(id);
  }
  std::shared_ptr<ApcQueue> Find(ThreadId id) {
    std::lock_guard lock(mutex_);
    auto it = queues_.find(id);
    return it == queues_.end() ? nullptr : it->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<ThreadId, std::shared_ptr<ApcQueue>> queues_;
};

// The calling thread's queue, for lookups. A plain pointer has no destructor, so it stays readable
// (null) in code that runs later in the thread's exit than the holder below.
thread_local ApcQueue* currentApcs = nullptr;
thread_local bool holderGone = false;  // the same for the holder's own end

// Owns the calling thread's queue; ends it when the thread ends.
struct CurrentQueueHolder {
  std::shared_ptr<ApcQueue> queue;
  ~CurrentQueueHolder() {
    EndCurrentApcQueue();
    holderGone = true;
  }
};
thread_local CurrentQueueHolder currentQueue;

}  // namespace

ThreadId NewThreadId() { return ++lastThreadId; }

void AdoptCurrentThreadId(ThreadId id) { currentThreadId = id; }

ApcQueue* CurrentApcQueue() { return currentApcs; }

std::shared_ptr<ApcQueue> OpenApcQueue(ThreadId id) {
  auto queue = std::make_shared<ApcQueue>();
  ApcDirectory::Instance().Add(id, queue);
  return queue;
}

void CloseApcQueue(ThreadId id, ApcQueue& queue) {
  ApcDirectory::Instance().Remove(id);
  std::deque<APCFUNC> dropped;
  std::lock_guard lock(queue.mutex);
  queue.closed = true;
  dropped.swap(queue.calls);
  // dropped goes after the lock: a call's captures may do anything when destroyed.
}

void AdoptApcQueue(std::shared_ptr<ApcQueue> queue) {
  currentApcs = queue.get();
  currentQueue.queue = std::move(queue);
}

void BeginCurrentApcQueue() {
  if (currentApcs == nullptr && !holderGone) AdoptApcQueue(OpenApcQueue(GetCurrentThreadId()));
}

void EndCurrentApcQueue() {
  if (currentApcs == nullptr) return;
  CloseApcQueue(GetCurrentThreadId(), *currentApcs);
  currentApcs = nullptr;
  currentQueue.queue.reset();
}

bool RunPendingApcs(ApcQueue& queue) {
  bool ran = false;
  for (;;) {
    APCFUNC call;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.calls.empty()) return ran;
      call = std::move(queue.calls.front());
      queue.calls.pop_front();
    }
    ran = true;
    call();
  }
}

}  // namespace detail

ThreadId GetCurrentThreadId() {
  if (detail::currentThreadId == 0) detail::currentThreadId = detail::NewThreadId();
  return detail::currentThreadId;
}

bool QueueUserAPC(APCFUNC call, ThreadId threadId) {
  if (!call) return false;
  std::shared_ptr<detail::ApcQueue> queue = detail::ApcDirectory::Instance().Find(threadId);
  if (!queue) return false;
  std::lock_guard lock(queue->mutex);
  if (queue->closed) return false;
  queue->calls.push_back(std::move(call));
  if (queue->alertableWaiter) queue->alertableWaiter->WakeForApc();
  return true;
}

void RegisterApcQueue() { detail::BeginCurrentApcQueue(); }

bool HasApcQueue(ThreadId threadId) { return detail::ApcDirectory::Instance().Find(threadId) != nullptr; }

}  // namespace plat
