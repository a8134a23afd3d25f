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
#include "tests/platform/kvtapi/SocksProxy.h"

using dalmux_test::DalmuxProcess;
using dalmux_test::HasType;
using dalmux_test::KvtClient;
using dalmux_test::KvtLibrary;
using dalmux_test::Message;
using kvttest::SocksProxy;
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
  {
    // A proxy that names its own connection to the data manager: that connection is this user's.
    SocksProxy naming(SocksProxy::Answer::kItsConnection);
    ASSERT_EQ(lib.SetProxy("127.0.0.1", naming.Port(), 5, "", ""), KVT_OK);
    KvtClient history(server.BarAddress(), server.Options().user, server.Options().password, KVT_CONN_HISTORY);
    EXPECT_TRUE(history.WaitStatus(KVT_STATUS_CONNECTED, 10000));
    EXPECT_GT(naming.Carried(), 0);
  }
  EXPECT_EQ(lib.SetProxy("", 0, 5, "", ""), KVT_OK);
}
