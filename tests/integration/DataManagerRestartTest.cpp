// The data manager killed under a running engine and started again, as a user would: the connection
// status goes through its retry state back to connected, the subscriptions are sent again, quotes
// reach the same rows and move their values, the history the engine's technical column was fed holds
// no bar twice, and every request asked around the outage is answered.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "platform/text/Strings.h"
#include "tests/integration/LiveEngineFixture.h"

extern char** environ;

using liveengine::BarSink;
using liveengine::DataManagersOf;
using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace {

// The data manager connection's status as the main frame reads it, every few milliseconds, with each
// change kept.
class StatusWatch {
 public:
  explicit StatusWatch(IDataVendor& source) : m_source(source), m_thread([this] { Watch(); }) {}
  ~StatusWatch() {
    m_bStop = true;
    m_thread.join();
  }
  std::vector<int> Changes() const {
    std::lock_guard lock(m_mutex);
    return m_vChanges;
  }
  int Now() const {
    enumConnectionStatus eStatus = CS_SHUTDOWN;
    return m_source.GetConnectionStatus(TS_DATA_MANAGER, eStatus) == 1 ? static_cast<int>(eStatus) : 0;
  }

 private:
  void Watch() {
    while (!m_bStop) {
      const int nStatus = Now();
      {
        std::lock_guard lock(m_mutex);
        if (m_vChanges.empty() || m_vChanges.back() != nStatus) m_vChanges.push_back(nStatus);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  IDataVendor& m_source;
  mutable std::mutex m_mutex;
  std::vector<int> m_vChanges;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

// The requests a user's other windows make of the data source around the outage: the last daily and
// minute bars, the option series and the strike list of the asset, through a clone of their own.
class SideRequests {
 public:
  explicit SideRequests(CKorvaneDV& source) : m_pClone(source.Clone()) { m_pClone->AddEventObject(&m_sink); }
  ~SideRequests() {
    m_pClone->RemoveEventObject(&m_sink);
    m_pClone->DestroyClone();
  }
  void Ask() {
    ASSERT_GT(m_pClone->RequestLastBars(u"IBM", RES_DAILY, 0, 60), 0);
    ASSERT_GT(m_pClone->RequestLastBars(u"IBM", RES_MINUTE, 1, 60), 0);
    ASSERT_GT(m_pClone->RequestOptions(u"IBM"), 0);
    ASSERT_GT(m_pClone->GetOptionStrikes(u"IBM", 0, 0), 0);
    m_nAsked += 1;
  }
  // Every count request delivered its 60 bars, and the series list and a strike list came for each
  // time asked.
  bool Answered() const {
    int nComplete = 0;
    for (const auto& vBars : m_sink.Deliveries()) nComplete += vBars.size() == 60 ? 1 : 0;
    return nComplete >= 2 * m_nAsked && m_sink.SeriesLists() >= m_nAsked &&
           static_cast<int>(m_sink.StrikeLists().size()) >= m_nAsked;
  }
  const BarSink& Sink() const { return m_sink; }

 private:
  IDataVendor* m_pClone;
  BarSink m_sink;
  int m_nAsked = 0;
};

// Every strike list with contracts, none of them twice.
void ExpectNoContractTwice(const std::vector<std::vector<tagOPTIONSYMBOL>>& vLists) {
  for (const auto& vList : vLists) {
    EXPECT_FALSE(vList.empty());
    std::set<std::u16string> setSymbols;
    for (const auto& option : vList) EXPECT_TRUE(setSymbols.insert(option.strSymbol).second) << plat::Utf16ToUtf8(option.strSymbol);
  }
}

// Every delivery newest first with no bar time twice.
void ExpectNoBarTwice(const std::vector<std::vector<tagBAR>>& vDeliveries) {
  for (const auto& vBars : vDeliveries) {
    for (std::size_t i = 1; i < vBars.size(); ++i) {
      ASSERT_GT(vBars[i - 1].tTime, vBars[i].tTime) << "bar " << i << " of a delivery of " << vBars.size();
    }
  }
}

// The engine's average of the nine newest closes of a history, the newest bar carrying the live price.
double NineBarAverage(const std::vector<tagBAR>& vHistory, double dLast) {
  double dSum = dLast;
  for (int i = 1; i < 9; ++i) dSum += vHistory[static_cast<std::size_t>(i)].dClose;
  return dSum / 9;
}

}  // namespace

class DataManagerRestart : public LiveEngine {
 protected:
  void TearDown() override {
    LiveEngine::TearDown();
    if (m_nRestarted > 0) {
      int nStatus = 0;
      ::waitpid(m_nRestarted, &nStatus, 0);
    }
  }

  // Starts the program as a user would: by its file name, without arguments, with this test's
  // settings folder in its environment.
  bool StartDataManager() {
    const std::string strProgram = DATA_MANAGER_PROGRAM;
    const std::string strLog = m_strSettings + "/restarted.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> vArguments{const_cast<char*>(strProgram.c_str()), nullptr};
    const int nResult = ::posix_spawn(&m_nRestarted, strProgram.c_str(), &actions, nullptr, vArguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return nResult == 0;
  }

  pid_t m_nRestarted = -1;
};

TEST_F(DataManagerRestart, AKilledDataManagerStartedAgainServesTheRunningEngine) {
  StartInstance({COLUMN_KIND_ASSET, COLUMN_KIND_OPTION});
  const EngineNameList vOptions = OpenChain();
  ASSERT_EQ(vOptions.size(), 20u);
  std::map<int, std::map<std::u16string, double>> mBefore;
  for (int nKind : {COLUMN_KIND_ASSET, COLUMN_KIND_OPTION}) {
    ASSERT_TRUE(WaitUntil([&] {
      const auto values = AllValues(nKind);
      if (values) mBefore[nKind] = *values;
      return values.has_value();
    })) << "kind " << nKind << " has rows without values";
  }
  StatusWatch status(m_source);
  ASSERT_EQ(status.Now(), CS_CONNECTED);

  // Requests on their way when the program dies (it is stopped first, so none is answered), and
  // requests asked while it is away.
  const std::vector<pid_t> vRunning = DataManagersOf(m_strSettings);
  ASSERT_EQ(vRunning.size(), 1u);
  ASSERT_EQ(::kill(vRunning[0], SIGSTOP), 0);
  SideRequests inFlight(m_source);
  inFlight.Ask();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(::kill(vRunning[0], SIGKILL), 0);
  ASSERT_TRUE(WaitUntil([&] { return status.Now() != CS_CONNECTED; }));
  SideRequests whileAway(m_source);
  whileAway.Ask();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(WaitUntil([&] { return DataManagersOf(m_strSettings).empty(); }));

  ASSERT_TRUE(StartDataManager());
  ASSERT_TRUE(WaitUntil([&] { return status.Changes().back() == CS_CONNECTED; })) << "status " << status.Now();
  const std::vector<int> vChanges = status.Changes();
  const auto itRetry = std::find(vChanges.begin(), vChanges.end(), CS_WAIT_RETRY);
  EXPECT_NE(itRetry, vChanges.end()) << "the status went through its retry state";
  EXPECT_NE(std::find(itRetry, vChanges.end(), CS_CONNECTED), vChanges.end());
  EXPECT_EQ(vChanges.front(), CS_CONNECTED);

  // The same rows, and quotes reach them again: the asset's last price and the options' values move
  // away from what they were when the program died.
  EXPECT_EQ(Rows(COLUMN_KIND_OPTION), vOptions);
  const double dLastBefore = mBefore[COLUMN_KIND_ASSET].at(u"IBM|Last");
  EXPECT_TRUE(WaitUntil([&] {
    const auto dLast = Value(COLUMN_KIND_ASSET, u"IBM", u"Last");
    return dLast && *dLast != dLastBefore;
  })) << "no quote reached the asset after the restart";
  // A far option quoted at the smallest price may keep it for a while, so three rows in four will do.
  std::size_t nMoved = 0;
  EXPECT_TRUE(WaitUntil([&] {
    nMoved = static_cast<std::size_t>(std::count_if(vOptions.begin(), vOptions.end(), [&](const std::u16string& strOption) {
      const auto dAsk = Value(COLUMN_KIND_OPTION, strOption, u"Ask");
      return dAsk && *dAsk != mBefore[COLUMN_KIND_OPTION].at(strOption + u"|Ask");
    }));
    return nMoved * 4 >= vOptions.size() * 3;
  })) << "quotes reached only " << nMoved << " option rows after the restart";
  EXPECT_EQ(Rows(COLUMN_KIND_OPTION), vOptions) << "no row came or went";

  // Nothing asked around the outage waits for ever, and no history holds a bar twice.
  EXPECT_TRUE(WaitUntil([&] { return inFlight.Answered(); })) << "requests on their way when it died";
  EXPECT_TRUE(WaitUntil([&] { return whileAway.Answered(); })) << "requests asked while it was away";
  ExpectNoBarTwice(inFlight.Sink().Deliveries());
  ExpectNoBarTwice(whileAway.Sink().Deliveries());
  ExpectNoContractTwice(inFlight.Sink().StrikeLists());
  ExpectNoContractTwice(whileAway.Sink().StrikeLists());

  // The technical column still averages nine distinct closes: those of the history it was fed before
  // the restart, or of the one the restarted program serves, with the live price in the newest bar.
  const auto vOld = inFlight.Sink().Bars();
  const auto vNew = HistoryBars(u"IBM", RES_DAILY, 0, 60);
  ASSERT_TRUE(vOld && vNew);
  ASSERT_TRUE(WaitUntil([&] { return Value(COLUMN_KIND_ASSET, u"IBM", u"Moving Average").has_value(); }));
  const double dLast = *Value(COLUMN_KIND_ASSET, u"IBM", u"Last");
  const double dAverage = *Value(COLUMN_KIND_ASSET, u"IBM", u"Moving Average");
  const double dFromOld = NineBarAverage(*vOld, dLast);
  const double dFromNew = NineBarAverage(*vNew, dLast);
  EXPECT_TRUE(std::abs(dAverage - dFromOld) < 0.1 || std::abs(dAverage - dFromNew) < 0.1)
      << "average " << dAverage << ", from the old history " << dFromOld << ", from the new " << dFromNew;
}
