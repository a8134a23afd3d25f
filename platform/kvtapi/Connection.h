#pragma once
// One connection of the data library: a background thread that connects, logs in, reads frames into
// the message queue and writes what the caller sends; it reconnects (status "wait retry", then "try
// connect") whenever the data manager goes away and sends the kept subscriptions again once it is back.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/kvtapi/MessageQueue.h"
#include "platform/kvtapi/wire/Transport.h"
#include "platform/kvtapi/wire/Frame.h"

namespace plat::kvt {

struct ConnectionTarget {
  int type = 0;
  // Type 1: which data manager (its key). Its socket is looked up before each attempt: a data manager
  // started (or started again) meanwhile may have gone to another of the private folders.
  std::string localKey;
  TcpTarget tcp;  // other types
  std::optional<ProxySettings> proxy;
  // Where a refusal to log in is kept for the user besides standard error (none: not kept).
  std::filesystem::path messageLog;
};

class Connection {
 public:
  // Requests not yet written to the data manager are bounded: above this many bytes a send is
  // refused as while not connected, so a data manager that stops reading cannot make the caller's
  // process grow.
  static constexpr std::size_t kUnsentLimit = 4u << 20;

  // Starts the connection's thread; Started() tells whether the system gave it what it needs.
  Connection(ConnectionTarget target, std::string user, std::string password, plat::Event* event);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Ends the thread and closes the socket; the status becomes "shut down" for good.
  void Close();

  // False when the wake descriptor or the thread could not be made: the connection does nothing.
  bool Started() const { return thread_.joinable(); }
  int Status() const { return status_.load(std::memory_order_acquire); }
  int Type() const { return target_.type; }
  // KVT_OK, or KVT_ERR_NOT_CONNECTED while not connected.
  int SendRequest(const std::string& text, int kind);
  int CancelRequest(const std::string& text);
  int SendBarRequest(FrameType type, const std::vector<std::uint8_t>& payload);
  MessageQueue& Queue() { return queue_; }
  void FillInfo(std::int32_t* info) const;

 private:
  void Run();
  bool Session();  // one connection's life; false when closing
  bool LogIn(int fd, FrameDecoder& decoder);
  bool Serve(int fd, FrameDecoder& decoder);
  // Hands every whole frame in the decoder to HandleFrame; false when the connection must end.
  bool TakeFrames(FrameDecoder& decoder);
  bool HandleFrame(const Frame& frame, std::vector<QueuedMessage>& batch);
  bool WaitBeforeRetry();
  void Wake();
  void QueueError(const std::string& text);
  // Tells the user, on standard error and in the message log, once until a login succeeds, that the
  // connection was refused because another user listens where it goes.
  void SayForeignListener(const std::string& text);
  // Tells the user the same way, once until a login succeeds, that the service this connection goes
  // to took the connection but does not answer: which service, where, and what it did not answer.
  void SayNoAnswer(const std::string& what);
  // The service and the address this connection goes to, as the user knows them.
  std::string ServiceText() const;
  int Enqueue(FrameType type, const std::vector<std::uint8_t>& payload);
  // Whether another frame may be queued now (connected and below the unsent limit); under sendMutex_.
  bool MayQueueLocked() const;

  const ConnectionTarget target_;
  const std::string user_;
  const std::string password_;
  MessageQueue queue_;

  std::atomic<int> status_;
  std::atomic<bool> closing_{false};
  std::atomic<int> connects_{0};
  std::atomic<int> refusals_{0};
  std::atomic<int> subscriptionCount_{0};
  FileDescriptor wake_;  // eventfd that interrupts the thread's waits

  mutable std::mutex sendMutex_;  // guards out_, subscriptions_ and the connected state change
  std::vector<std::uint8_t> out_;
  std::vector<std::string> subscriptions_;  // in the order they were made, for replay
  std::unordered_set<std::string> subscribed_;

  std::thread thread_;
  int retryDelayMs_ = 0;
  bool foreignSaid_ = false;  // the connection thread's own
  bool noAnswerSaid_ = false;  // the connection thread's own
};

}  // namespace plat::kvt
