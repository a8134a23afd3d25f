/*
 * Holds decoded messages in arrival order under one mutex: Push appends whole batches, Read takes
 * the front message only when it fits, and Detach empties the queue and lets go of the event,
 * which after each change is set while messages wait and reset when none do.
 */
#include "platform/kvtapi/MessageQueue.h"

#include <algorithm>
#include <cstring>

#include "platform/kvtapi/KvtApi.h"
#include "platform/threads/Event.h"

namespace plat::kvt {

namespace {
// Added per message to the byte count on top of its data and symbol sizes.
constexpr std::size_t kMessageOverhead = 64;
}

void MessageQueue::SignalLocked() {
  if (!event_) return;
  if (messages_.empty()) {
    event_->Reset();
  } else {
    event_->Set();
  }
}

void MessageQueue::Push(std::vector<QueuedMessage>&& batch) {
  if (batch.empty()) return;
  std::lock_guard lock(mutex_);
  for (auto& message : batch) {
    bytes_ += message.data.size() + message.symbol.size() + kMessageOverhead;
    messages_.push_back(std::move(message));
  }
  count_.store(messages_.size(), std::memory_order_relaxed);
  SignalLocked();
}

int MessageQueue::Read(std::int32_t* type, std::int32_t* subtype, char* symbol, int symbolSize, void* data,
                       std::int32_t* dataSize) {
  // A zero dataSize with null data passes: a message without data still fits.
  if (!type || !subtype || !dataSize || *dataSize < 0 || (*dataSize > 0 && !data) || (symbolSize > 0 && !symbol)) {
    return KVT_ERR_ARGUMENT;
  }
  std::lock_guard lock(mutex_);
  if (messages_.empty()) {
    SignalLocked();
    return KVT_ERR_NO_MESSAGE;
  }
  QueuedMessage& message = messages_.front();
  // A message too big stays first, so the caller can retry with *dataSize bytes.
  if (message.data.size() > static_cast<std::size_t>(*dataSize)) {
    *dataSize = static_cast<std::int32_t>(message.data.size());
    SignalLocked();
    return KVT_ERR_BUFFER;
  }
  *type = message.type;
  *subtype = message.subtype;
  if (symbolSize > 0) {
    // symbolSize 4 with symbol "ABCDE" copies "ABC" and a terminator.
    const std::size_t length = std::min(message.symbol.size(), static_cast<std::size_t>(symbolSize) - 1);
    std::memcpy(symbol, message.symbol.data(), length);
    symbol[length] = '\0';
  }
  if (!message.data.empty()) std::memcpy(data, message.data.data(), message.data.size());
  *dataSize = static_cast<std::int32_t>(message.data.size());
  bytes_ -= message.data.size() + message.symbol.size() + kMessageOverhead;
  messages_.pop_front();
  count_.store(messages_.size(), std::memory_order_relaxed);
  SignalLocked();
  return KVT_OK;
}

void MessageQueue::Detach() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  count_.store(0, std::memory_order_relaxed);
  bytes_ = 0;
  // Once null, SignalLocked returns at once, so the event is never touched again.
  event_ = nullptr;
}

}  // namespace plat::kvt
