#pragma once
// Internal: the message queue of one thread: messages sent to its windows by other threads, posted
// messages, and the timers of its windows. Any thread may queue into it; only the owning thread
// takes messages out.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/messages/RingQueue.h"
#include "platform/messages/Window.h"

namespace plat::detail {

class MessageQueue;

// One window: its procedures, its thread's queue, and whether it still exists. alive is read and
// written only under that queue's lock, so a message is either queued before the window goes (and
// then dropped with it, through discard) or refused. userData belongs to the registry's lock.
struct WindowRecord {
  WindowRecord(WNDPROC p, DISCARDPROC d, std::shared_ptr<MessageQueue> q) : proc(p), discard(d), queue(std::move(q)) {}
  const WNDPROC proc;
  const DISCARDPROC discard;
  const std::shared_ptr<MessageQueue> queue;
  bool alive = true;
  LPARAM userData = 0;
};

// A message sent from another thread. It lives on the sender's stack until the sender has its answer.
struct SentMessage {
  WNDPROC proc;
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  MessageQueue* replyTo;  // the sender's own queue, where the answer is delivered
  LRESULT result = 0;
  bool done = false;
};

// A posted message with the discard procedure of its window's class, taken along at posting time
// so that dropping it later needs no look-up of a window that may be gone.
struct PostedMessage {
  MSG msg;
  DISCARDPROC discard = nullptr;
};

class MessageQueue {
 public:
  explicit MessageQueue(ThreadId owner) : owner_(owner) {}
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  ThreadId Owner() const { return owner_; }

  // Any thread. False once the queue has ended or the window is gone; window null for a message to
  // the thread itself.
  bool Post(const WindowRecord* window, const MSG& msg);
  bool Send(const WindowRecord& window, SentMessage& sent);
  bool SetTimer(HWND hwnd, UINT_PTR id, UINT ms);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  // Called by the receiving thread on the sender's queue.
  void Reply(SentMessage& sent, LRESULT result);

  // Owning thread only.
  // Waits for the answer to sent, serving messages sent to this thread meanwhile.
  LRESULT WaitForReply(SentMessage& sent);
  int Get(MSG* msg);
  bool Peek(MSG* msg, bool remove);
  // The window goes: nothing more is accepted for it, what is queued for it is dropped (posted
  // messages through their discard procedure, once the lock is released), and its waiting senders
  // get 0.
  void ForgetWindow(WindowRecord& window, HWND hwnd);
  // The thread ends: waiting senders get 0, everything else is dropped (posted messages as above),
  // and nothing is accepted.
  void End();

 private:
  using Clock = std::chrono::steady_clock;
  enum class Waiting { No, ForSent, ForAny };
  struct Timer {
    HWND hwnd;
    UINT_PTR id;
    Clock::duration period;
    Clock::time_point due;
  };

  void ServeOne(std::unique_lock<std::mutex>& lock);
  bool TakeDueTimer(MSG* msg, bool remove, Clock::time_point& nextDue);
  bool TakeWakeUp(Waiting what);
  static void ReplyZero(std::vector<SentMessage*>& senders);
  static void Discard(const std::vector<PostedMessage>& dropped);

  const ThreadId owner_;
  std::mutex mutex_;
  std::condition_variable cv_;
  Waiting waiting_ = Waiting::No;
  bool ended_ = false;
  RingQueue<SentMessage*> sent_;
  RingQueue<PostedMessage> posted_;
  std::vector<Timer> timers_;
};

}  // namespace plat::detail
