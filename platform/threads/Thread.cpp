#include "platform/threads/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/threads/ApcQueue.h"

namespace plat {

struct Thread::State {
  ThreadId id = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;
  pid_t kernelId = 0;        // known once the thread runs
  int priority = THREAD_PRIORITY_NORMAL;
  bool priorityChanged = false;
};

namespace {

// Nice steps per priority level; the base is the process's nice value when first asked.
constexpr int kNicePerLevel = 5;

int ProcessNice() {
  static const int base = getpriority(PRIO_PROCESS, 0);
  return base;
}

// Applies priority to one kernel thread. Lowering the nice value needs privileges the process may
// not have; a refusal leaves the thread at its current level, which is acceptable.
void ApplyPriority(pid_t kernelId, int priority) {
  const int nice = std::clamp(ProcessNice() - priority * kNicePerLevel, -20, 19);
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(kernelId), nice);
}

void RunBody(const std::shared_ptr<Thread::State>& state, std::shared_ptr<detail::ApcQueue> apcs,
             const std::function<void()>& body) {
  detail::AdoptCurrentThreadId(state->id);
  detail::AdoptApcQueue(std::move(apcs));
  {
    std::lock_guard lock(state->mutex);
    state->kernelId = static_cast<pid_t>(syscall(SYS_gettid));
    if (state->priorityChanged) ApplyPriority(state->kernelId, state->priority);
  }
  body();
  detail::EndCurrentApcQueue();
  std::lock_guard lock(state->mutex);
  state->ended = true;
  state->ended_cv.notify_all();
}

}  // namespace

Thread::Thread(std::function<void()> body) { Start(std::move(body)); }

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Join();
    state_ = std::move(other.state_);
  }
  return *this;
}

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body) {
  if (state_ || !body) return false;
  auto state = std::make_shared<State>();
  state->id = detail::NewThreadId();
  // The queue exists before the thread runs, so calls can be queued as soon as Start returns.
  std::shared_ptr<detail::ApcQueue> apcs = detail::OpenApcQueue(state->id);
  try {
    state->thread = std::thread([state, apcs, body = std::move(body)]() mutable { RunBody(state, std::move(apcs), body); });
  } catch (const std::system_error&) {
    detail::CloseApcQueue(state->id, *apcs);
    return false;
  }
  state_ = std::move(state);
  return true;
}

ThreadId Thread::Id() const { return state_ ? state_->id : 0; }

bool Thread::SetPriority(int priority) {
  if (!state_ || priority < THREAD_PRIORITY_LOWEST || priority > THREAD_PRIORITY_HIGHEST) return false;
  std::lock_guard lock(state_->mutex);
  state_->priority = priority;
  state_->priorityChanged = true;
  if (state_->kernelId != 0 && !state_->ended) ApplyPriority(state_->kernelId, priority);
  return true;
}

int Thread::GetPriority() const {
  if (!state_) return THREAD_PRIORITY_NORMAL;
  std::lock_guard lock(state_->mutex);
  return state_->priority;
}

bool Thread::Join(DWORD timeoutMs) {
  if (!state_) return true;
  std::shared_ptr<State> state = std::move(state_);
  if (state->thread.get_id() == std::this_thread::get_id()) {
    state->thread.detach();  // a thread cannot wait for itself
    return false;
  }
  bool ended;
  {
    std::unique_lock lock(state->mutex);
    auto hasEnded = [&] { return state->ended; };
    if (timeoutMs == INFINITE) {
      state->ended_cv.wait(lock, hasEnded);
    } else {
      state->ended_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), hasEnded);
    }
    ended = state->ended;
  }
  if (ended) {
    state->thread.join();
  } else {
    state->thread.detach();
  }
  return ended;
}

bool Thread::HasEnded() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->ended;
}

}  // namespace plat
