#pragma once
// A SOCKS 5 proxy for the tests' one connection: checks the greeting, connects to the loopback port
// it is asked for and relays bytes both ways.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace kvttest {

class SocksProxy {
 public:
  // What the proxy's answer names as the address of its connection to the target.
  enum class Answer {
    kNoConnection,  // 127.0.0.1 port 0, as a proxy answers that does not tell
    kItsConnection, // the address its own end of the connection to the target is bound to
  };

  // beforeAnswer runs once the connection to the target is made, before the client hears of it.
  explicit SocksProxy(Answer answer = Answer::kNoConnection, std::function<void()> beforeAnswer = {});
  ~SocksProxy();
  SocksProxy(const SocksProxy&) = delete;
  SocksProxy& operator=(const SocksProxy&) = delete;

  int Port() const { return port_; }
  std::string Target() const;
  // The SOCKS address type of the target it was asked for: 1 an IPv4 address, 3 a name.
  int AddressType() const { return addressType_; }
  // Bytes it carried from the client to the target.
  long Carried() const { return carried_; }

 private:
  void Serve();
  void Relay(int client, int upstream);

  Answer answer_;
  std::function<void()> beforeAnswer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> addressType_{0};
  std::atomic<long> carried_{0};
  mutable std::atomic<bool> targetKnown_{false};
  std::string target_;
  std::thread thread_;
};

}  // namespace kvttest
