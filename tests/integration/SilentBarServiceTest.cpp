// A program of this user that listens on the bar service's port before the data manager starts, and
// accepts connections but never answers them: the quotes, which come over the data manager's local
// socket, keep changing the whole time, the log says which service does not answer, and once that
// program ends and the data manager takes the port, the history comes.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/profile/ProfileFile.h"
#include "tests/integration/LiveEngineFixture.h"
#include "tests/platform/registry/TempFolder.h"

using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace {

using Clock = std::chrono::steady_clock;

// Listens on a loopback port, accepts every connection and never sends or reads a byte, until it
// ends (which closes the port and the connections it holds).
class SilentListener {
 public:
  explicit SilentListener(int nPort) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(nPort));
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    m_bListening = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd, 16) == 0;
    if (m_bListening) m_thread = std::thread([this] { AcceptUntilEnded(); });
  }
  ~SilentListener() { End(); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  bool Listening() const { return m_bListening; }
  int Accepted() const { return m_nAccepted; }
  void End() {
    m_bEnd = true;
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_vHeld) ::close(fd);
    m_vHeld.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  void AcceptUntilEnded() {
    while (!m_bEnd) {
      pollfd ready{m_fd, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      m_vHeld.push_back(fd);
      ++m_nAccepted;
    }
  }

  int m_fd;
  bool m_bListening = false;
  std::atomic<bool> m_bEnd{false};
  std::atomic<int> m_nAccepted{0};
  std::vector<int> m_vHeld;  // the listener's thread's until it ended
  std::thread m_thread;
};

int BarServicePort() {
  const std::string strAddress = plat::ReadProfileString("dalmux", "InternetAddress", "", "dalmux.ini");
  const auto colon = strAddress.rfind(':');
  return colon == std::string::npos ? 0 : std::stoi(strAddress.substr(colon + 1));
}

class SilentBarService : public LiveEngine {
 protected:
  SilentBarService() { m_nTickMilliseconds = 100; }
};

TEST_F(SilentBarService, QuotesKeepChangingWhileTheBarPortAnswersNothingAndTheBarsComeOnceItIsFree) {
  SilentListener silent(BarServicePort());
  ASSERT_TRUE(silent.Listening());

  // The asset's history is asked as soon as the symbol is set: the moving average needs it.
  ASSERT_TRUE(StartConnectedShowing({{COLUMN_KIND_ASSET, {u"Last", u"Moving Average"}}}));
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 0, 1.0), 1);
  const EngineNameList vAsset{u"IBM"};
  ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_ASSET, &vAsset), 1);
  ASSERT_TRUE(WaitUntil([&] { return Value(COLUMN_KIND_ASSET, u"IBM", u"Last").has_value(); }))
      << "IBM's first quote never came";
  ASSERT_TRUE(WaitUntil([&] { return silent.Accepted() > 0; })) << "nothing connected to the bar port";

  // Every five seconds of thirty, the last price shows new values.
  constexpr auto kSlice = std::chrono::seconds(5);
  constexpr int kSlices = 6;
  for (int nSlice = 0; nSlice < kSlices; ++nSlice) {
    std::set<double> setSeen;
    const auto end = Clock::now() + kSlice;
    while (Clock::now() < end) {
      if (const auto last = Value(COLUMN_KIND_ASSET, u"IBM", u"Last")) setSeen.insert(*last);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(setSeen.size(), 2u) << "IBM's last price stood still from second " << nSlice * 5 << " to "
                                  << (nSlice + 1) * 5 << " while the bar port answered nothing";
  }
  EXPECT_FALSE(Value(COLUMN_KIND_ASSET, u"IBM", u"Moving Average").has_value()) << "bars from a port that never answers";

  // The log beside the settings names the service that does not answer and where it was asked.
  const auto log = plat::kvt::MessageLogPath(plat::ProfileFilePath("dalmux.ini"));
  const std::string strPort = std::to_string(BarServicePort());
  const std::string strLog = ReadWholeFile(log);
  EXPECT_NE(strLog.find("history service at 127.0.0.1:" + strPort + " does not answer"), std::string::npos)
      << "the log " << log << ": " << strLog;

  silent.End();
  EXPECT_TRUE(WaitUntil([&] { return Value(COLUMN_KIND_ASSET, u"IBM", u"Moving Average").has_value(); },
                        std::chrono::seconds(90)))
      << "the history never came after the bar port was freed";
  const auto bars = HistoryBars(u"IBM", RES_DAILY, 0, 60);
  ASSERT_TRUE(bars.has_value()) << "daily bars through a new request";
  EXPECT_EQ(bars->size(), 60u);
}

}  // namespace
