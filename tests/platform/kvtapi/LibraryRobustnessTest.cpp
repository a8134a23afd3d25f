// The data library against a data manager that misbehaves: every malformed or oversized frame ends
// that connection with a clear error message, and the library connects again; a data manager that
// stops reading makes sends refused, not the caller's memory grow; and a connection the system has
// no descriptor for fails to open instead of hanging when it is closed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "KvtClient.h"
#include "platform/kvtapi/wire/ByteCodec.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/Frame.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "tests/platform/kvtapi/HeaderBytes.h"

using dalmux_test::HasType;
using dalmux_test::KvtClient;
using dalmux_test::KvtLibrary;
using dalmux_test::Message;
namespace kvt = plat::kvt;

namespace {

// A listening socket on the data manager socket of a private instance, removed at its end as a data
// manager's is.
class DataManagerListener {
 public:
  explicit DataManagerListener(const std::string& instance)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)),
        path_(kvt::DataManagerSocketPath(kvt::DataManagerKey(instance, {}))) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.data(), std::min(path_.size(), sizeof address.sun_path - 1));
    ::unlink(path_.c_str());
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
  }
  ~DataManagerListener() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  DataManagerListener(const DataManagerListener&) = delete;
  DataManagerListener& operator=(const DataManagerListener&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
  std::string path_;
};

// Accepts connections on a private instance's socket, welcomes each login, then sends the next of
// its scripted answers and hangs up when the peer does.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::vector<std::uint8_t>> answers) : answers_(std::move(answers)) {
    instance_ = "fake-" + std::to_string(::getpid());
    listener_.emplace(instance_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
  }
  std::string Host() const { return "localhost/" + instance_; }
  int Served() const { return served_; }

 private:
  void Serve() {
    for (std::size_t next = 0; !stop_;) {
      pollfd p{listener_->Fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_->Fd(), nullptr, nullptr);
      if (fd < 0) continue;
      char hello[1024];
      [[maybe_unused]] auto got = ::recv(fd, hello, sizeof hello, 0);
      std::vector<std::uint8_t> bytes;
      kvt::AppendFrame(bytes, kvt::FrameType::Welcome, kvt::Encode(kvt::StatusPayload{0, "fake"}));
      const auto& answer = answers_[std::min(next++, answers_.size() - 1)];
      bytes.insert(bytes.end(), answer.begin(), answer.end());
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      ++served_;
      // Wait until the library hangs up (or the test ends).
      for (int i = 0; i < 100 && !stop_; ++i) {
        pollfd c{fd, POLLIN, 0};
        if (::poll(&c, 1, 50) > 0 && ::recv(fd, hello, sizeof hello, 0) <= 0) break;
      }
      ::close(fd);
    }
  }

  std::vector<std::vector<std::uint8_t>> answers_;
  std::string instance_;
  std::optional<DataManagerListener> listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

std::vector<std::uint8_t> MessageWithLyingLength() {
  // A message whose data claims more bytes than its frame holds.
  std::vector<std::uint8_t> payload;
  kvt::ByteWriter w(payload);
  w.I32(23);
  w.I32(0);
  w.Text16("IBM");
  w.U32(1000);
  w.Bytes(std::vector<std::uint8_t>(10, 1));
  std::vector<std::uint8_t> frame;
  kvt::AppendFrame(frame, kvt::FrameType::Message, payload);
  return frame;
}

}  // namespace

TEST(KvtRobustness, MalformedFramesCloseTheConnectionWithAReasonAndItReconnects) {
  std::vector<std::uint8_t> good;
  kvt::AppendMessageFrame(good, kvt::kMsgReady, 0, "", {});
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {Header(0xDEADBEEF, 1, 18, 0), "magic"},
      {Header(kvt::kFrameMagic, 9, 18, 0), "version"},
      {Header(kvt::kFrameMagic, 1, 18, 0x7FFFFFFF), "limit"},
      {Header(kvt::kFrameMagic, 1, 77, 0), "frame type"},
      {MessageWithLyingLength(), "does not decode"},
      {[] {
         std::vector<std::uint8_t> f;
         kvt::AppendFrame(f, kvt::FrameType::Hello, {});
         return f;
       }(),
       "frame of a client"},
  };
  std::vector<std::vector<std::uint8_t>> answers;
  for (const auto& c : cases) answers.push_back(c.first);
  answers.push_back(good);
  ScriptedServer server(answers);
  KvtClient client(server.Host(), "u", "p", KVT_CONN_DATA_MANAGER);
  const auto messages = client.ReadUntil([](const std::vector<Message>& all) { return HasType(all, kvt::kMsgReady); }, 30000);
  std::vector<std::string> errors;
  for (const auto& m : messages) {
    if (m.type == kvt::kMsgError) errors.push_back(m.Text());
  }
  ASSERT_EQ(errors.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NE(errors[i].find("connection closed"), std::string::npos) << errors[i];
    EXPECT_NE(errors[i].find(cases[i].second), std::string::npos) << errors[i];
  }
  EXPECT_TRUE(HasType(messages, kvt::kMsgReady)) << "the good connection at the end is served";
  EXPECT_EQ(client.Info(KVT_INFO_CONNECTS), static_cast<int>(cases.size() + 1));
}

namespace {

// The lowest descriptor number this process has free: the next one it would open.
int LowestFreeDescriptor() {
  int fd = 0;
  while (::fcntl(fd, F_GETFD) != -1) ++fd;
  return fd;
}

// Welcomes one login and then reads nothing more until told to, like a data manager that hangs.
class DeafServer {
 public:
  DeafServer() {
    instance_ = "deaf-" + std::to_string(::getpid());
    listener_.emplace(instance_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~DeafServer() {
    stop_ = true;
    thread_.join();
  }
  std::string Host() const { return "localhost/" + instance_; }
  void StartReading() { reading_ = true; }

 private:
  void Serve() {
    int fd = -1;
    while (!stop_ && fd < 0) {
      pollfd p{listener_->Fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) fd = ::accept(listener_->Fd(), nullptr, nullptr);
    }
    if (fd < 0) return;
    char bytes[64 * 1024];
    [[maybe_unused]] auto got = ::recv(fd, bytes, kvt::kFrameHeaderSize + kvt::kMaxHelloPayload, 0);
    std::vector<std::uint8_t> welcome;
    kvt::AppendFrame(welcome, kvt::FrameType::Welcome, kvt::Encode(kvt::StatusPayload{0, "deaf"}));
    ::send(fd, welcome.data(), welcome.size(), MSG_NOSIGNAL);
    while (!stop_) {
      pollfd c{fd, POLLIN, 0};
      if (!reading_ || ::poll(&c, 1, 50) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (::recv(fd, bytes, sizeof bytes, 0) <= 0) break;
    }
    ::close(fd);
  }

  std::string instance_;
  std::optional<DataManagerListener> listener_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{false};
  std::thread thread_;
};

}  // namespace

TEST(KvtRobustness, AConnectionWithoutADescriptorFailsToOpenClearly) {
  // The library, and whatever its first connection opens once per process, are opened while
  // descriptors are there: only the connection's own descriptor may be missing below.
  {
    KvtClient first("localhost/nodescriptor", "u", "p", KVT_CONN_DATA_MANAGER);
    ASSERT_EQ(first.OpenResult(), KVT_OK);
  }
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  // No descriptor left for the connection's own wake-up.
  const rlimit none{static_cast<rlim_t>(LowestFreeDescriptor()), old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const auto started = std::chrono::steady_clock::now();
  int result = 0;
  {
    KvtClient client("localhost/nodescriptor", "u", "p", KVT_CONN_DATA_MANAGER);
    result = client.OpenResult();
    EXPECT_EQ(client.Handle(), nullptr);
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(result, KVT_ERR_RESOURCES);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "nothing waits on a connection that never started";

  // With descriptors again, a connection opens and closes at once.
  KvtClient client("localhost/nodescriptor", "u", "p", KVT_CONN_DATA_MANAGER);
  EXPECT_EQ(client.OpenResult(), KVT_OK);
}

TEST(KvtRobustness, RequestsWaitingForADataManagerThatDoesNotReadAreBounded) {
  DeafServer server;
  KvtClient client(server.Host(), "u", "p", KVT_CONN_DATA_MANAGER);
  ASSERT_TRUE(client.WaitStatus(KVT_STATUS_CONNECTED, 10000));
  const std::string text(255, 'R');
  // Each request is a 12-byte header, its kind, a 2-byte length and the text: 270 bytes.
  constexpr std::size_t kFrameBytes = 270;
  std::size_t accepted = 0;
  int result = KVT_OK;
  while (accepted < 200'000 && (result = client.Send(text, KVT_KIND_COMMAND)) == KVT_OK) ++accepted;
  EXPECT_EQ(result, KVT_ERR_NOT_CONNECTED);
  EXPECT_EQ(client.Status(), KVT_STATUS_CONNECTED) << "refused for the bound, not for a lost connection";
  // Queued, being written and in the socket's buffer together: the bound, at most twice over and the
  // socket's own buffer.
  EXPECT_GE(accepted * kFrameBytes, std::size_t{4} << 20);
  EXPECT_LE(accepted * kFrameBytes, (std::size_t{8} << 20) + (std::size_t{2} << 20));
  EXPECT_EQ(KvtLibrary::Get().CancelRequest(client.Handle(), "IBM"), KVT_ERR_NOT_CONNECTED);

  // Once the data manager reads again, requests are taken again.
  server.StartReading();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (client.Send(text, KVT_KIND_COMMAND) != KVT_OK && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(client.Send(text, KVT_KIND_COMMAND), KVT_OK);
}
