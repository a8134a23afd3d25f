// Through a SOCKS 5 proxy the login goes only to this user: a proxy of another user hears nothing,
// and this user's proxy carries nothing to a connection of another user. Run as root, the other user
// being nobody.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "KvtClient.h"
#include "tests/platform/kvtapi/SocksProxy.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/UnprivilegedScope.h"

using dalmux_test::KvtClient;
using dalmux_test::KvtLibrary;
using kvttest::SocksProxy;

namespace {

std::string Loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

// The other user's counts (connections offered, bytes received) once it has been offered one and
// the library has had time to send whatever it would.
std::pair<long, long> CountsOnceOffered(const foreignuser::ForeignListener& foreign) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (foreign.Counts().first < 1 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return foreign.Counts();
}

class KvtSocksRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's side as the user nobody";
  }
  void TearDown() override { KvtLibrary::Get().SetProxy("", 0, 5, "", ""); }

  // Opens a bar connection to target through the proxy on proxyPort and waits until the library gives
  // up on it; what the library said on standard error goes to said.
  void ConnectThroughProxy(int proxyPort, int targetPort, std::string& said) {
    ASSERT_EQ(KvtLibrary::Get().SetProxy("127.0.0.1", proxyPort, 5, "", ""), KVT_OK);
    StandardErrorCapture capture((temp_.Path() / "stderr.txt").string());
    KvtClient client(Loopback(targetPort), "trader", "Pa55-word", KVT_CONN_HISTORY);
    ASSERT_EQ(client.OpenResult(), KVT_OK);
    EXPECT_TRUE(client.WaitStatus(KVT_STATUS_WAIT_RETRY, 5000));
    EXPECT_NE(client.Status(), KVT_STATUS_CONNECTED);
    said = capture.Text();
  }

  TempFolder temp_;
};

TEST_F(KvtSocksRefusal, AProxyOfAnotherUserGetsNoByte) {
  const int proxyPort = FreeLoopbackPort();
  foreignuser::ForeignListener foreign({}, {{foreignuser::ForeignName::kTcpListener, Loopback(proxyPort)}});
  ASSERT_TRUE(foreign.Ready());
  std::string said;
  ConnectThroughProxy(proxyPort, FreeLoopbackPort(), said);
  const auto [offered, received] = CountsOnceOffered(foreign);
  EXPECT_GE(offered, 1) << "the library tried the proxy";
  EXPECT_EQ(received, 0) << "bytes sent to another user's proxy";
  EXPECT_NE(said.find("another user (uid 65534) listens on " + Loopback(proxyPort)), std::string::npos) << said;
}

// Whether the proxy's answer names its connection to the target or not, the target's owner is
// checked before the login goes out.
TEST_F(KvtSocksRefusal, ThisUsersProxyAskedForAnotherUsersListenerCarriesNoByte) {
  for (const auto answer : {SocksProxy::Answer::kNoConnection, SocksProxy::Answer::kItsConnection}) {
    const std::string what = answer == SocksProxy::Answer::kNoConnection ? "answer naming no connection"
                                                                          : "answer naming its connection";
    const int targetPort = FreeLoopbackPort();
    foreignuser::ForeignListener foreign({}, {{foreignuser::ForeignName::kTcpListener, Loopback(targetPort)}});
    ASSERT_TRUE(foreign.Ready());
    SocksProxy proxy(answer);
    std::string said;
    ConnectThroughProxy(proxy.Port(), targetPort, said);
    const auto [offered, received] = CountsOnceOffered(foreign);
    EXPECT_GE(offered, 1) << what << ": the proxy connected to the other user's listener";
    EXPECT_EQ(received, 0) << what << ": bytes sent to another user's listener";
    EXPECT_EQ(proxy.Carried(), 0) << what;
    EXPECT_NE(said.find("another user (uid 65534) listens on " + Loopback(targetPort)), std::string::npos)
        << what << ": " << said;
  }
}

int LoopbackListener(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Bytes waiting on fd, read until nothing more comes for a moment.
long BytesArrived(int fd) {
  long total = 0;
  char buffer[4096];
  for (pollfd ready{fd, POLLIN, 0}; ::poll(&ready, 1, 200) > 0;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

// The other user accepts the proxy's connection and leaves; a listener of this user takes the port
// before the proxy answers. Who listens there now is this user, but the proxy's connection, which
// the login would travel, is the other user's.
TEST_F(KvtSocksRefusal, AConnectionOfAnotherUserCarriesNoByteThoughThisUserListensThereNow) {
  const int targetPort = FreeLoopbackPort();
  std::atomic<int> theirs{-1}, theirConnection{-1}, ours{-1};
  {
    UnprivilegedScope nobody;
    theirs = LoopbackListener(targetPort);
  }
  ASSERT_GE(theirs.load(), 0);
  SocksProxy proxy(SocksProxy::Answer::kItsConnection, [&] {
    {
      UnprivilegedScope nobody;
      theirConnection = ::accept4(theirs, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ::close(theirs.exchange(-1));
    ours = LoopbackListener(targetPort);
  });
  std::string said;
  ConnectThroughProxy(proxy.Port(), targetPort, said);
  ASSERT_GE(theirConnection.load(), 0) << "the other user took the proxy's connection";
  ASSERT_GE(ours.load(), 0) << "this user listens on the port now";
  EXPECT_EQ(BytesArrived(theirConnection), 0) << "bytes sent to another user's connection";
  EXPECT_EQ(proxy.Carried(), 0);
  EXPECT_NE(said.find("another user (uid 65534) listens on " + Loopback(targetPort)), std::string::npos) << said;
  ::close(theirConnection);
  ::close(ours);
}

}  // namespace
