#pragma once
// The messages of one connection waiting for their reader. The event the caller gave at open is kept
// in step with the queue under the queue's lock: set while a message waits, clear when the queue is
// empty, so an auto-reset event never loses a wake-up between a reader's last read and its next wait.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace plat {
class Event;
}

namespace plat::kvt {

struct QueuedMessage {
  std::int32_t type = 0;
  std::int32_t subtype = 0;
  std::string symbol;
  std::vector<std::uint8_t> data;
};

class MessageQueue {
 public:
  explicit MessageQueue(plat::Event* event) : event_(event) {}

  void Push(std::vector<QueuedMessage>&& batch);
  // KvtReadMessage's contract (see KvtApi.h).
  int Read(std::int32_t* type, std::int32_t* subtype, char* symbol, int symbolSize, void* data,
           std::int32_t* dataSize);
  // Readable without taking the lock.
  std::size_t Count() const { return count_.load(std::memory_order_relaxed); }
  std::size_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }
  // Drops every message and lets go of the event: after this the queue never touches it again.
  void Detach();

 private:
  void SignalLocked();

  plat::Event* event_;
  mutable std::mutex mutex_;
  std::deque<QueuedMessage> messages_;
  std::atomic<std::size_t> count_{0};
  std::atomic<std::size_t> bytes_{0};
};

}  // namespace plat::kvt
