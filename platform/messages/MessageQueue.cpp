#include "platform/messages/MessageQueue.h"

#include <algorithm>

#include "platform/messages/SafeCall.h"

namespace plat::detail {

// Callers hold mutex_. The owner sleeps on cv_ only while waiting_ says what may wake it, so a
// busy owner costs its producers no system call; one wake-up per sleep is enough because the owner
// looks at everything once it runs, so the first producer to wake it clears waiting_.
bool MessageQueue::TakeWakeUp(Waiting what) {
  if (waiting_ == Waiting::No) return false;
  if (what == Waiting::ForAny && waiting_ != Waiting::ForAny) return false;
  waiting_ = Waiting::No;
  return true;
}

// Producers notify after unlocking, so the owner does not wake into a held lock. The queue outlives
// the call: producers hold a reference to it (through the window record or the registry's lock).
bool MessageQueue::Post(const WindowRecord* window, const MSG& msg) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    if (ended_ || (window != nullptr && !window->alive)) return false;
    posted_.push_back({msg, window != nullptr ? window->discard : nullptr});
    wake = TakeWakeUp(Waiting::ForAny);
  }
  if (wake) cv_.notify_one();
  return true;
}

bool MessageQueue::Send(const WindowRecord& window, SentMessage& sent) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    if (ended_ || !window.alive) return false;
    sent_.push_back(&sent);
    wake = TakeWakeUp(Waiting::ForSent);
  }
  if (wake) cv_.notify_one();
  return true;
}

void MessageQueue::Reply(SentMessage& sent, LRESULT result) {
  // The sender may return (and its stack record vanish) as soon as it sees done, so everything
  // happens under its queue's lock, which it must take to look.
  std::lock_guard lock(mutex_);
  sent.result = result;
  sent.done = true;
  if (TakeWakeUp(Waiting::ForSent)) cv_.notify_one();
}

bool MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT ms) {
  const Clock::duration period = std::chrono::milliseconds(std::max(ms, 1u));
  std::lock_guard lock(mutex_);
  if (ended_) return false;
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  const Clock::time_point due = Clock::now() + period;
  if (it == timers_.end()) {
    timers_.push_back({hwnd, id, period, due});
  } else {
    it->period = period;
    it->due = due;
  }
  if (TakeWakeUp(Waiting::ForAny)) cv_.notify_one();  // its sleep may have to end sooner now
  return true;
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  return std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

void MessageQueue::ServeOne(std::unique_lock<std::mutex>& lock) {
  SentMessage* sent = sent_.front();
  sent_.pop_front();
  lock.unlock();
  const LRESULT result = CallWindowProcSafely(sent->proc, sent->hwnd, sent->message, sent->wParam, sent->lParam);
  sent->replyTo->Reply(*sent, result);
  lock.lock();
}

LRESULT MessageQueue::WaitForReply(SentMessage& sent) {
  std::unique_lock lock(mutex_);
  while (!sent.done) {
    if (!sent_.empty()) {
      ServeOne(lock);
      continue;
    }
    waiting_ = Waiting::ForSent;
    cv_.wait(lock);
    waiting_ = Waiting::No;
  }
  return sent.result;
}

// A timer produces a tick only when it is due; the tick then moves its next due time past now, so
// however long the owner was busy, one tick is pending at most.
bool MessageQueue::TakeDueTimer(MSG* msg, bool remove, Clock::time_point& nextDue) {
  if (timers_.empty()) return false;
  auto earliest = std::min_element(timers_.begin(), timers_.end(),
                                   [](const Timer& a, const Timer& b) { return a.due < b.due; });
  const Clock::time_point now = Clock::now();
  if (earliest->due > now) {
    nextDue = earliest->due;
    return false;
  }
  *msg = MSG{earliest->hwnd, WM_TIMER, earliest->id, 0};
  if (remove) earliest->due += earliest->period * (1 + (now - earliest->due) / earliest->period);
  return true;
}

int MessageQueue::Get(MSG* msg) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!sent_.empty()) {
      ServeOne(lock);
      continue;
    }
    if (!posted_.empty()) {
      *msg = posted_.front().msg;
      posted_.pop_front();
      return msg->message == WM_QUIT ? 0 : 1;
    }
    Clock::time_point nextDue;
    if (TakeDueTimer(msg, true, nextDue)) return 1;
    waiting_ = Waiting::ForAny;
    if (timers_.empty()) {
      cv_.wait(lock);
    } else {
      cv_.wait_until(lock, nextDue);
    }
    waiting_ = Waiting::No;
  }
}

bool MessageQueue::Peek(MSG* msg, bool remove) {
  std::unique_lock lock(mutex_);
  while (!sent_.empty()) ServeOne(lock);
  if (!posted_.empty()) {
    *msg = posted_.front().msg;
    if (remove) posted_.pop_front();
    return true;
  }
  Clock::time_point nextDue;
  return TakeDueTimer(msg, remove, nextDue);
}

void MessageQueue::ReplyZero(std::vector<SentMessage*>& senders) {
  for (SentMessage* sent : senders) sent->replyTo->Reply(*sent, 0);
}

// Called without the lock: a discard procedure may post, send or destroy windows like any code.
void MessageQueue::Discard(const std::vector<PostedMessage>& dropped) {
  for (const PostedMessage& posted : dropped) {
    CallDiscardProcSafely(posted.discard, posted.msg.message, posted.msg.wParam, posted.msg.lParam);
  }
}

void MessageQueue::ForgetWindow(WindowRecord& window, HWND hwnd) {
  std::vector<SentMessage*> orphans;
  std::vector<PostedMessage> dropped;
  {
    std::lock_guard lock(mutex_);
    window.alive = false;
    sent_.remove_if([&](SentMessage* sent) {
      if (sent->hwnd != hwnd) return false;
      orphans.push_back(sent);
      return true;
    });
    posted_.remove_if([&](const PostedMessage& posted) {
      if (posted.msg.hwnd != hwnd) return false;
      if (posted.discard != nullptr) dropped.push_back(posted);
      return true;
    });
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
  }
  ReplyZero(orphans);
  Discard(dropped);
}

void MessageQueue::End() {
  std::vector<SentMessage*> orphans;
  std::vector<PostedMessage> dropped;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    while (!sent_.empty()) {
      orphans.push_back(sent_.front());
      sent_.pop_front();
    }
    sent_ = {};
    for (; !posted_.empty(); posted_.pop_front()) {
      if (posted_.front().discard != nullptr) dropped.push_back(posted_.front());
    }
    posted_ = {};  // release the storage: a record that outlives its thread keeps the queue object
    timers_ = {};
  }
  ReplyZero(orphans);
  Discard(dropped);
}

}  // namespace plat::detail
