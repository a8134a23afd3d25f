// The data library against a data manager that misbehaves: every malformed or oversized frame ends
// that connection with a clear error message, and the library connects again.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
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
using dalmux_test::Message;
namespace kvt = plat::kvt;

namespace {

// Accepts connections on a private instance's socket, welcomes each login, then sends the next of
// its scripted answers and hangs up when the peer does.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::vector<std::uint8_t>> answers) : answers_(std::move(answers)) {
    instance_ = "fake-" + std::to_string(::getpid());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const std::string name = kvt::DataManagerSocketName(instance_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    ::listen(listener_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string Host() const { return "localhost/" + instance_; }
  int Served() const { return served_; }

 private:
  void Serve() {
    for (std::size_t next = 0; !stop_;) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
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
  int listener_ = -1;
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
