/*
 * Runs one client connection on its own thread. Run loops through Session (connect, then LogIn,
 * then Serve) and waits with a growing delay between attempts until Close sets closing_. Caller
 * threads append outgoing frames to out_ under sendMutex_ and wake the thread through an eventfd.
 * Serve swaps out_ into its own buffer, sends it, and decodes incoming frames into batches pushed
 * to queue_. Subscriptions are remembered so that each new login replays them, and status_ carries
 * the state that other threads read.
 */
#include "platform/kvtapi/Connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <system_error>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/kvtapi/KvtApi.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "platform/files/MessageLog.h"

namespace plat::kvt {

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(3);
constexpr auto kLoginTimeout = std::chrono::seconds(5);
// The wait doubles after each failed attempt: 100, 200, 400, 800, 1600, then 2000 ms from then on,
// until a login succeeds and resets it.
constexpr int kFirstRetryMs = 100;
constexpr int kLongestRetryMs = 2000;
constexpr std::size_t kReadChunk = 256 * 1024;
// Above this many queued bytes the connection stops reading until the reader catches up; the data
// manager then holds (or drops) the ticks it cannot send.
constexpr std::size_t kQueueLimit = 256u << 20;

// The descriptor is non-blocking, so the loop ends when the counter is empty; draining it lets the
// next poll block again instead of reporting it ready at once.
void DrainEventFd(int fd) {
  std::uint64_t value = 0;
  while (::read(fd, &value, sizeof value) > 0) {
  }
}

}  // namespace

Connection::Connection(ConnectionTarget target, std::string user, std::string password, plat::Event* event)
    : target_(std::move(target)), user_(std::move(user)), password_(std::move(password)), queue_(event),
      status_(KVT_STATUS_TRY_CONNECT), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // Without its wake descriptor the thread could never be told to end, so it is not started.
  if (!wake_.Valid()) {
    status_.store(KVT_STATUS_SHUT_DOWN, std::memory_order_release);
    return;
  }
  try {
    // Started last, once every member Run uses is initialised.
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    status_.store(KVT_STATUS_SHUT_DOWN, std::memory_order_release);
  }
}

Connection::~Connection() { Close(); }

// Order matters: the wake ends a blocked poll or retry wait, and the join comes before out_ is
// cleared because the thread swaps out_ itself. SHUT_DOWN is set under sendMutex_ so that later
// senders get KVT_ERR_NOT_CONNECTED.
void Connection::Close() {
  closing_.store(true);
  Wake();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(sendMutex_);
    status_.store(KVT_STATUS_SHUT_DOWN, std::memory_order_release);
    out_.clear();
  }
  queue_.Detach();
}

void Connection::Wake() {
  const std::uint64_t one = 1;
  if (wake_.Valid()) [[maybe_unused]] auto written = ::write(wake_.Get(), &one, sizeof one);
}

void Connection::QueueError(const std::string& text) {
  QueuedMessage message;
  message.type = kMsgError;
  message.data.assign(text.begin(), text.end());
  std::vector<QueuedMessage> batch;
  batch.push_back(std::move(message));
  queue_.Push(std::move(batch));
}

void Connection::SayForeignListener(const std::string& text) {
  // The flag is reset only after a successful login, so a run of failed attempts logs one line.
  if (foreignSaid_) return;
  foreignSaid_ = true;
  const std::string line = "kvtapi: connection type " + std::to_string(target_.type) +
                           " hung up before its login: " + text + "; it tries again later\n";
  std::fputs(line.c_str(), stderr);
  // A program started from the desktop shows no standard error: the user finds it in the log.
  if (!target_.messageLog.empty()) plat::MessageLog(target_.messageLog).Append(line);
}

std::string Connection::ServiceText() const {
  if (target_.type == KVT_CONN_DATA_MANAGER) return "the data manager";
  const std::string& host = target_.tcp.host;
  // A host containing ':' is an IPv6 literal and is bracketed: host "::1" with port 7000 gives
  // "[::1]:7000".
  const std::string where =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(target_.tcp.port);
  return (target_.type == KVT_CONN_HISTORY ? "the history service at " : "the intraday bar service at ") + where;
}

void Connection::SayNoAnswer(const std::string& what) {
  if (noAnswerSaid_) return;
  noAnswerSaid_ = true;
  const std::string line = "kvtapi: " + ServiceText() + " does not answer: " + what + " (connection type " +
                           std::to_string(target_.type) + "); it tries again\n";
  std::fputs(line.c_str(), stderr);
  if (!target_.messageLog.empty()) plat::MessageLog(target_.messageLog).Append(line);
}

void Connection::Run() {
  retryDelayMs_ = kFirstRetryMs;
  while (!closing_.load()) {
    status_.store(KVT_STATUS_TRY_CONNECT, std::memory_order_release);
    Session();
    {
      std::lock_guard lock(sendMutex_);
      out_.clear();
      // Frames queued for the lost connection are dropped; subscriptions come back through the
      // replay in LogIn. Under the lock, senders see the cleared queue and the non-connected
      // status together.
      if (!closing_.load()) status_.store(KVT_STATUS_WAIT_RETRY, std::memory_order_release);
    }
    if (closing_.load() || !WaitBeforeRetry()) break;
  }
}

bool Connection::WaitBeforeRetry() {
  pollfd fd{wake_.Get(), POLLIN, 0};
  ::poll(&fd, 1, retryDelayMs_);
  DrainEventFd(wake_.Get());
  retryDelayMs_ = std::min(retryDelayMs_ * 2, kLongestRetryMs);
  return !closing_.load();
}

bool Connection::Session() {
  ConnectError error;
  const auto deadline = Clock::now() + kConnectTimeout;
  // The wake descriptor and the deadline let Close or a silent peer end the connect attempt.
  FileDescriptor fd = target_.type == KVT_CONN_DATA_MANAGER
                          ? ConnectLocal(DataManagerSocketPath(target_.localKey), wake_.Get(), deadline, error)
                          : ConnectTcp(target_.tcp, target_.proxy, wake_.Get(), deadline, error);
  if (!fd.Valid()) {
    if (error.foreignListener) SayForeignListener(error.text);
    if (error.text == kConnectTimedOut) SayNoAnswer("no answer to the connection within " +
                                                        std::to_string(kConnectTimeout.count()) + " s");
    return false;
  }
  FrameDecoder decoder;
  if (!LogIn(fd.Get(), decoder)) return false;
  // These are reset only once the peer has answered the login with Welcome, not just accepted the
  // socket.
  foreignSaid_ = false;
  noAnswerSaid_ = false;
  retryDelayMs_ = kFirstRetryMs;
  return Serve(fd.Get(), decoder);
}

bool Connection::LogIn(int fd, FrameDecoder& decoder) {
  HelloPayload hello{static_cast<std::uint8_t>(target_.type), user_, password_};
  std::vector<std::uint8_t> bytes;
  AppendFrame(bytes, FrameType::Hello, Encode(hello));
  const auto deadline = Clock::now() + kLoginTimeout;
  if (!SendAll(fd, bytes.data(), bytes.size(), wake_.Get(), deadline)) return false;
  std::vector<std::uint8_t> chunk(4096);
  for (;;) {
    Frame frame;
    const auto status = decoder.Next(frame);
    if (status == FrameDecoder::Status::Malformed) {
      QueueError("connection closed: " + decoder.Error());
      return false;
    }
    if (status == FrameDecoder::Status::FrameReady) {
      StatusPayload answer;
      // Frames that arrived in the same read after Welcome stay in the decoder for Serve to take.
      if (frame.type == FrameType::Welcome) break;
      if (frame.type == FrameType::Refused && Decode(frame.payload, answer)) {
        refusals_.fetch_add(1);
        QueueError("login refused: " + answer.text);
      } else {
        QueueError("connection closed: unexpected answer to the login");
      }
      return false;
    }
    const int ready = WaitReady(fd, false, wake_.Get(), deadline);
    // A return of 0 is treated as the login deadline passing and is reported once. Any value at or
    // below 0 ends the attempt.
    if (ready == 0) SayNoAnswer("no answer to the login within " + std::to_string(kLoginTimeout.count()) + " s");
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
    // A recv of 0 means the peer closed the connection; EAGAIN and EINTR only mean waiting again.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (n > 0) decoder.Feed({chunk.data(), static_cast<std::size_t>(n)});
  }
  // out_ is rebuilt from the remembered subscriptions, in the order they were first made, before
  // status_ becomes CONNECTED. No caller frame can be queued until then, so the replay goes out
  // first.
  std::lock_guard lock(sendMutex_);
  out_.clear();
  for (const auto& text : subscriptions_) {
    AppendFrame(out_, FrameType::Request, Encode(TextPayload{static_cast<std::uint8_t>(kKindSubscription), text}));
  }
  connects_.fetch_add(1);
  status_.store(KVT_STATUS_CONNECTED, std::memory_order_release);
  return true;
}

bool Connection::HandleFrame(const Frame& frame, std::vector<QueuedMessage>& batch) {
  switch (frame.type) {
    case FrameType::Message: {
      MessagePayload payload;
      if (!Decode(frame.payload, payload)) {
        QueueError("connection closed: a message frame does not decode");
        return false;
      }
      batch.push_back({payload.type, payload.subtype, std::move(payload.symbol), std::move(payload.data)});
      return true;
    }
    case FrameType::Error: {
      StatusPayload payload;
      if (!Decode(frame.payload, payload)) {
        QueueError("connection closed: an error frame does not decode");
        return false;
      }
      batch.push_back({kMsgError, payload.code, {}, std::vector<std::uint8_t>(payload.text.begin(), payload.text.end())});
      return true;
    }
    case FrameType::Welcome:
      return true;
    case FrameType::Refused: {
      StatusPayload payload;
      Decode(frame.payload, payload);
      QueueError("connection closed by the data manager: " + payload.text);
      return false;
    }
    // Any other type, such as the Hello, Request or Cancel frames a client sends.
    default:
      QueueError("connection closed: the data manager sent a frame of a client");
      return false;
  }
}

bool Connection::Serve(int fd, FrameDecoder& decoder) {
  std::vector<std::uint8_t> pending;
  std::size_t pendingSent = 0;
  std::vector<std::uint8_t> chunk(kReadChunk);
  // Frames that came with the login's answer are already in the decoder.
  if (!TakeFrames(decoder)) return true;
  for (;;) {
    if (closing_.load()) return false;
    // out_ is taken over only when pending has been sent in full, so frames keep their order and a
    // partial send continues on the next pass.
    if (pendingSent == pending.size()) {
      pending.clear();
      pendingSent = 0;
      std::lock_guard lock(sendMutex_);
      pending.swap(out_);
    }
    // With more than kQueueLimit bytes waiting for the reader, reading stops. The 20 ms timeout
    // makes the loop check again as the reader drains the queue.
    const bool backlog = queue_.Bytes() > kQueueLimit;
    pollfd fds[2] = {{fd, static_cast<short>((backlog ? 0 : POLLIN) | (pendingSent < pending.size() ? POLLOUT : 0)), 0},
                     {wake_.Get(), POLLIN, 0}};
    const int n = ::poll(fds, 2, backlog ? 20 : -1);
    if (n < 0 && errno != EINTR) return true;
    // A wake only makes the loop pick up new frames from out_ and check closing_ again.
    if (fds[1].revents & POLLIN) DrainEventFd(wake_.Get());
    if (fds[0].revents & POLLOUT) {
      // MSG_NOSIGNAL makes a peer that hung up give an EPIPE error rather than a SIGPIPE.
      const ssize_t sent = ::send(fd, pending.data() + pendingSent, pending.size() - pendingSent, MSG_NOSIGNAL);
      if (sent < 0 && errno != EAGAIN && errno != EINTR) return true;
      if (sent > 0) pendingSent += static_cast<std::size_t>(sent);
    }
    // On POLLHUP and POLLERR the recv reports 0 or an error, which ends the session.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
      if (got < 0) continue;
      decoder.Feed({chunk.data(), static_cast<std::size_t>(got)});
      if (!TakeFrames(decoder)) return true;
    }
  }
}

bool Connection::TakeFrames(FrameDecoder& decoder) {
  std::vector<QueuedMessage> batch;
  Frame frame;
  bool keep = true;
  for (;;) {
    const auto status = decoder.Next(frame);
    if (status == FrameDecoder::Status::NeedMore) break;
    if (status == FrameDecoder::Status::Malformed) {
      QueueError("connection closed: " + decoder.Error());
      keep = false;
      break;
    }
    if (!HandleFrame(frame, batch)) {
      keep = false;
      break;
    }
  }
  // Messages decoded before a bad frame are still pushed, in a single batch for each call.
  queue_.Push(std::move(batch));
  return keep;
}

// The caller must hold sendMutex_. kUnsentLimit bounds out_ so a slow peer cannot make it grow
// without end.
bool Connection::MayQueueLocked() const {
  return status_.load(std::memory_order_acquire) == KVT_STATUS_CONNECTED && out_.size() < kUnsentLimit;
}

int Connection::Enqueue(FrameType type, const std::vector<std::uint8_t>& payload) {
  {
    std::lock_guard lock(sendMutex_);
    if (!MayQueueLocked()) return KVT_ERR_NOT_CONNECTED;
    AppendFrame(out_, type, payload);
  }
  Wake();
  return KVT_OK;
}

int Connection::SendRequest(const std::string& text, int kind) {
  {
    std::lock_guard lock(sendMutex_);
    if (!MayQueueLocked()) return KVT_ERR_NOT_CONNECTED;
    AppendFrame(out_, FrameType::Request, Encode(TextPayload{static_cast<std::uint8_t>(kind), text}));
    // subscribed_ keeps a text from being remembered twice, and subscriptions_ keeps the replay
    // order. Sending the same text again still sends a frame, but it is replayed once.
    if (kind == kKindSubscription && subscribed_.insert(text).second) subscriptions_.push_back(text);
    subscriptionCount_.store(static_cast<int>(subscriptions_.size()));
  }
  Wake();
  return KVT_OK;
}

int Connection::CancelRequest(const std::string& text) {
  bool connected = false;
  {
    std::lock_guard lock(sendMutex_);
    const bool connectedNow = status_.load(std::memory_order_acquire) == KVT_STATUS_CONNECTED;
    // A cancel the data manager would not get is refused whole: the subscription stays, to be
    // cancelled again.
    if (connectedNow && !MayQueueLocked()) return KVT_ERR_NOT_CONNECTED;
    // Both containers hold the same texts, so the find always succeeds here.
    if (subscribed_.erase(text)) subscriptions_.erase(std::find(subscriptions_.begin(), subscriptions_.end(), text));
    subscriptionCount_.store(static_cast<int>(subscriptions_.size()));
    connected = status_.load(std::memory_order_acquire) == KVT_STATUS_CONNECTED;
    // While disconnected the data manager holds nothing of this connection: leaving the text out of
    // the replay is the whole cancellation.
    if (connected) AppendFrame(out_, FrameType::Cancel, Encode(TextPayload{0, text}));
  }
  if (connected) Wake();
  return KVT_OK;
}

int Connection::SendBarRequest(FrameType type, const std::vector<std::uint8_t>& payload) {
  return Enqueue(type, payload);
}

// Each field is read on its own without the lock, so the values may come from slightly different
// moments.
void Connection::FillInfo(std::int32_t* info) const {
  std::fill(info, info + KVT_INFO_SIZE, 0);
  info[KVT_INFO_TYPE] = target_.type;
  info[KVT_INFO_QUEUED] = static_cast<std::int32_t>(queue_.Count());
  info[KVT_INFO_CONNECTS] = connects_.load();
  info[KVT_INFO_SUBSCRIPTIONS] = subscriptionCount_.load();
  info[KVT_INFO_REFUSED] = refusals_.load();
  info[KVT_INFO_STATUS] = status_.load(std::memory_order_acquire);
}

}  // namespace plat::kvt
