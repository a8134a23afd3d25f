// The data library in the setting the adapter uses it in: a data thread waiting alertably on the
// connection's event while requests arrive as asynchronous procedure calls, the data manager instance
// named in dalmux.ini, and bar connections through a SOCKS 5 proxy.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "DalmuxProcess.h"
#include "KvtClient.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/threads/Apc.h"
#include "platform/threads/Thread.h"
#include "platform/threads/Wait.h"

using dalmux_test::DalmuxProcess;
using dalmux_test::HasType;
using dalmux_test::KvtClient;
using dalmux_test::KvtLibrary;
using dalmux_test::Message;
namespace kvt = plat::kvt;

TEST(KvtEnvironment, DataThreadWaitsAlertablyOnTheConnectionEvent) {
  DalmuxProcess server;
  ASSERT_TRUE(server.Start()) << server.Output();
  KvtClient client(server.LocalHost(), server.Options().user, server.Options().password, KVT_CONN_DATA_MANAGER);
  ASSERT_TRUE(client.WaitStatus(KVT_STATUS_CONNECTED, 10000));

  plat::Event end(true, false);
  std::atomic<int> apcRuns{0};
  std::atomic<bool> sawQuote{false};
  std::atomic<bool> sawApcWake{false};
  plat::Thread dataThread([&] {
    std::vector<Message> messages;
    plat::Event* handles[] = {&end, &client.Event()};
    for (;;) {
      const auto result = plat::WaitForMultipleObjectsEx(handles, plat::INFINITE, true);
      if (result == plat::WAIT_OBJECT_0) return;
      if (result == plat::WAIT_IO_COMPLETION) {
        sawApcWake = true;
        continue;
      }
      ASSERT_EQ(result, plat::WAIT_OBJECT_0 + 1);
      client.Drain(messages);
      if (HasType(messages, kvt::kMsgInternationalLong, "MSFT")) sawQuote = true;
    }
  });
  ASSERT_TRUE(dataThread.Started());
  // The request is made on the data thread, as the adapter's request routines are.
  ASSERT_TRUE(plat::QueueUserAPC([&] {
    ++apcRuns;
    client.Send("MSFT", KVT_KIND_SUBSCRIPTION);
  }, dataThread.Id()));
  for (int i = 0; i < 500 && !sawQuote; ++i) plat::Sleep(10);
  end.Set();
  EXPECT_TRUE(dataThread.Join(5000));
  EXPECT_EQ(apcRuns, 1);
  EXPECT_TRUE(sawApcWake);
  EXPECT_TRUE(sawQuote) << "the connection's event woke the data thread for the answer";
}

TEST(KvtEnvironment, TheInstanceComesFromDalmuxIniWhenTheHostNamesNone) {
  DalmuxProcess server;
  ASSERT_TRUE(server.Start()) << server.Output();
  const std::filesystem::path folder = std::filesystem::path(server.Folder()) / "config";
  std::filesystem::create_directories(folder / "Korvane");
  std::ofstream(folder / "Korvane" / "dalmux.ini") << "[dalmux]\nInstance=" << server.Instance() << "\n";
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", folder.c_str(), 1), 0);
  KvtClient client("localhost", server.Options().user, server.Options().password, KVT_CONN_DATA_MANAGER);
  EXPECT_TRUE(client.WaitStatus(KVT_STATUS_CONNECTED, 10000));
  ::unsetenv("XDG_CONFIG_HOME");
}

// Two settings folders of one user, each with its own data manager of the default instance and its
// own login: both data managers run side by side, and a client reading either folder's dalmux.ini
// reaches the data manager of that folder (another one would refuse its login).
TEST(KvtEnvironment, EachSettingsFolderReachesADataManagerOfItsOwn) {
  struct Desk {
    std::filesystem::path home;
    std::string user, password;
    std::unique_ptr<DalmuxProcess> server;
  };
  char pattern[] = "/tmp/dalmux-desks-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path root = pattern;
  std::vector<Desk> desks(2);
  for (std::size_t i = 0; i < desks.size(); ++i) {
    Desk& desk = desks[i];
    desk.home = root / ("desk" + std::to_string(i));
    desk.user = "trader" + std::to_string(i);
    desk.password = "secret-" + std::to_string(i);
    const std::filesystem::path settings = desk.home / "Korvane" / "dalmux.ini";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << "[dalmux]\nInternetUserName=" << desk.user << "\nInternetPassword=" << desk.password
                            << "\n";
    dalmux_test::DalmuxOptions options;
    options.extraArguments = {"--config", settings.string(), "--instance", "default"};
    desk.server = std::make_unique<DalmuxProcess>(options);
    ASSERT_TRUE(desk.server->Start()) << "desk " << i << ": " << desk.server->Output();
  }
  for (const Desk& desk : desks) {
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", desk.home.c_str(), 1), 0);
    KvtClient client("localhost", desk.user, desk.password, KVT_CONN_DATA_MANAGER);
    EXPECT_TRUE(client.WaitStatus(KVT_STATUS_CONNECTED, 10000)) << desk.home;
  }
  ::unsetenv("XDG_CONFIG_HOME");
  desks.clear();
  std::filesystem::remove_all(root);
}

namespace {

// A SOCKS 5 proxy for one connection: checks the greeting, connects to the named loopback port and
// relays bytes both ways.
class SocksProxy {
 public:
  SocksProxy() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SocksProxy() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  int Port() const { return port_; }
  std::string Target() const { return target_; }
  // The SOCKS address type of the target it was asked for: 1 an IPv4 address, 3 a name.
  int AddressType() const { return addressType_; }

 private:
  static bool ReadAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t n = ::recv(fd, p, size, 0);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void Serve() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    unsigned char greeting[3], head[4], ipv4[4];
    if (!ReadAll(client, greeting, 3) || greeting[0] != 5 || greeting[2] != 0) return (void)::close(client);
    ::send(client, "\x05\x00", 2, MSG_NOSIGNAL);
    // The target as an IPv4 address (what the library sends) or a name.
    if (!ReadAll(client, head, 4) || (head[3] != 1 && head[3] != 3)) return (void)::close(client);
    addressType_ = head[3];
    std::string host;
    if (head[3] == 1) {
      char text[INET_ADDRSTRLEN] = {};
      ReadAll(client, ipv4, 4);
      host = ::inet_ntop(AF_INET, ipv4, text, sizeof text);
    } else {
      unsigned char length = 0;
      ReadAll(client, &length, 1);
      host.assign(length, '\0');
      ReadAll(client, host.data(), host.size());
    }
    unsigned char port[2];
    ReadAll(client, port, 2);
    const int portNumber = port[0] << 8 | port[1];
    target_ = host + ":" + std::to_string(portNumber);
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(portNumber));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::send(client, "\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10, MSG_NOSIGNAL);
    char buffer[65536];
    while (!stop_) {
      pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      if (::poll(fds, 2, 100) <= 0) continue;
      bool done = false;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
        if (n <= 0) done = true;
        else ::send(i == 0 ? upstream : client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      }
      if (done) break;
    }
    ::close(upstream);
    ::close(client);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::string target_;
  std::atomic<int> addressType_{0};
  std::thread thread_;
};

}  // namespace

TEST(KvtEnvironment, BarConnectionsGoThroughTheSocksProxy) {
  DalmuxProcess server;
  ASSERT_TRUE(server.Start()) << server.Output();
  SocksProxy proxy;
  const auto& lib = KvtLibrary::Get();
  EXPECT_EQ(lib.SetProxy("127.0.0.1", proxy.Port(), 4, "", ""), KVT_ERR_ARGUMENT) << "only SOCKS 5";
  ASSERT_EQ(lib.SetProxy("192.0.2.7", 1080, 5, "", ""), KVT_OK);
  {
    // A proxy elsewhere is not used: the connection goes straight to the loopback data manager.
    KvtClient direct(server.BarAddress(), server.Options().user, server.Options().password, KVT_CONN_HISTORY);
    EXPECT_TRUE(direct.WaitStatus(KVT_STATUS_CONNECTED, 10000));
  }
  ASSERT_EQ(lib.SetProxy("127.0.0.1", proxy.Port(), 5, "", ""), KVT_OK);
  {
    KvtClient history(server.BarAddress(), server.Options().user, server.Options().password, KVT_CONN_HISTORY);
    ASSERT_TRUE(history.WaitStatus(KVT_STATUS_CONNECTED, 10000));
    const std::int32_t now = static_cast<std::int32_t>(std::time(nullptr));
    ASSERT_EQ(lib.RequestDailyBars(history.Handle(), "IBM", now - 30 * 86400, now + 2 * 86400, 0, 0, 1, 77), KVT_OK);
    const auto messages = history.ReadUntil([](const std::vector<Message>& all) { return HasType(all, kvt::kMsgDailyBars); }, 10000);
    EXPECT_TRUE(HasType(messages, kvt::kMsgDailyBars, "IBM"));
    EXPECT_EQ(proxy.Target(), "127.0.0.1:" + std::to_string(server.BarPort()));
    EXPECT_EQ(proxy.AddressType(), 1) << "the proxy is handed the address whose listener was checked, not a name";
  }
  EXPECT_EQ(lib.SetProxy("", 0, 5, "", ""), KVT_OK);
}
