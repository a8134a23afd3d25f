#pragma once
// A bare socket to a data manager started by a test, for bytes the library would never send, and the
// check that the data manager still serves a normal library client.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DalmuxProcess.h"
#include "KvtClient.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/Frame.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/Payloads.h"

namespace dalmux_test {

namespace kvt = plat::kvt;

// A bare socket to the data manager, for bytes the library would never send.
class RawClient {
 public:
  static RawClient Local(const std::string& instance) {
    return AtPath(kvt::DataManagerSocketPath(kvt::DataManagerKey(instance, {})));
  }
  static RawClient AtPath(const std::string& path) {
    RawClient c(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    c.connected_ = ::connect(c.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    return c;
  }
  static RawClient Tcp(std::uint16_t port) {
    RawClient c(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    c.connected_ = ::connect(c.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    return c;
  }
  RawClient(RawClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)), connected_(other.connected_) {}
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Connected() const { return connected_; }
  // Says that nothing more will be sent; the answers may still come.
  void ShutdownWrite() const { ::shutdown(fd_, SHUT_WR); }

  void Send(const std::vector<std::uint8_t>& bytes) const { [[maybe_unused]] auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Send(const std::string& bytes) const { [[maybe_unused]] auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // The symbol lookup's request to the lookup page, with the form body given.
  void SendLookup(const std::string& body) const {
    Send("POST /zvr/kvt_trading/Default.asp?source=zvr/kvt_trading HTTP/1.1\r\nHost: localhost\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  void SendFrame(kvt::FrameType type, const std::vector<std::uint8_t>& payload) const {
    std::vector<std::uint8_t> bytes;
    kvt::AppendFrame(bytes, type, payload);
    Send(bytes);
  }
  void LogIn(const DalmuxOptions& o, int type = kvt::kConnDataManager) const {
    SendFrame(kvt::FrameType::Hello, kvt::Encode(kvt::HelloPayload{static_cast<std::uint8_t>(type), o.user, o.password}));
  }
  // Everything that arrives within ms, and whether the server closed the connection meanwhile.
  std::string Receive(int ms, bool* closed = nullptr) const {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char chunk[4096];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  // The first whole frame that arrives within ms; nothing when none does or the server closes first.
  std::optional<kvt::Frame> FirstFrame(int ms) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    kvt::FrameDecoder decoder;
    kvt::Frame frame;
    while (decoder.Next(frame) != kvt::FrameDecoder::Status::FrameReady) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      std::uint8_t chunk[4096];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      decoder.Feed({chunk, static_cast<std::size_t>(n)});
    }
    return frame;
  }
  // The frames among what arrives within ms.
  std::vector<kvt::Frame> Frames(int ms, bool* closed = nullptr) const {
    const std::string bytes = Receive(ms, closed);
    kvt::FrameDecoder decoder;
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::vector<kvt::Frame> frames;
    kvt::Frame frame;
    while (decoder.Next(frame) == kvt::FrameDecoder::Status::FrameReady) frames.push_back(frame);
    return frames;
  }

 private:
  explicit RawClient(int fd) : fd_(fd) {}
  int fd_;
  bool connected_ = false;
};

inline bool HasFrame(const std::vector<kvt::Frame>& frames, kvt::FrameType type, kvt::ErrorCode code) {
  for (const auto& f : frames) {
    kvt::StatusPayload status;
    if (f.type == type && kvt::Decode(f.payload, status) && status.code == static_cast<std::uint16_t>(code)) return true;
  }
  return false;
}

// A library client that subscribes and sees quotes arrive: the server still serves.
inline void ExpectStillServing(const DalmuxProcess& server) {
  KvtClient client(server.LocalHost(), server.Options().user, server.Options().password, KVT_CONN_DATA_MANAGER);
  ASSERT_TRUE(client.WaitStatus(KVT_STATUS_CONNECTED, 10000));
  ASSERT_EQ(client.Send("IBM", KVT_KIND_SUBSCRIPTION), KVT_OK);
  const auto messages = client.ReadUntil([](const std::vector<Message>& all) { return HasType(all, kvt::kMsgGeneralLong, "IBM"); }, 10000);
  EXPECT_TRUE(HasType(messages, kvt::kMsgInternationalLong, "IBM"));
  EXPECT_TRUE(HasType(messages, kvt::kMsgGeneralLong, "IBM"));
}

}  // namespace dalmux_test
