// The data manager, the data source and the engine together on loopback: the data source starts
// dalmux.exe itself from "StartPath" (a private instance, settings in a folder of this test's own),
// an engine instance takes IBM as its asset with its option chain and a position, and within a
// bounded time the asset, option and position rows hold values, a live tick changes them, and the
// technical columns hold values computed from the daily history the data source delivered.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "engine/positions/Trade.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "platform/registry/Registry.h"
#include "platform/system/ConfigFolder.h"
#include "platform/text/Strings.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/Processes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);

// The data managers started from the program file whose environment names this test's settings.
std::vector<pid_t> DataManagersOfThisTest(const std::string& strSettings) {
  return ProcessesWithEnvironment(DATA_MANAGER_PROGRAM, "XDG_CONFIG_HOME=" + strSettings);
}

// Polls until the condition holds (at most kPatience).
bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// Collects the bars of one history request.
class BarSink : public IDataVendorEvent {
 public:
  void OnVendorData(const tagsFundamentalData*) override {}
  void OnVendorLastBars(const char16_t*, const tagBAR* pBars, int nCount) override {
    std::lock_guard lock(m_mutex);
    m_vBars.assign(pBars, pBars + std::max(nCount, 0));
    m_bArrived = true;
  }
  void OnVendorEndData() override {}
  void OnVendorNotify(int, void*) override {}
  void OnVendorSeriesInfo(const tagSERIESLIST*) override {}
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL*, int) override {}
  std::optional<std::vector<tagBAR>> Bars() const {
    std::lock_guard lock(m_mutex);
    return m_bArrived ? std::optional(m_vBars) : std::nullopt;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<tagBAR> m_vBars;
  bool m_bArrived = false;
};

// The columns of each kind this test shows, as far as the catalogue has them.
const std::map<int, std::vector<std::u16string>> kWantedColumns = {
    {COLUMN_KIND_ASSET, {u"Last", u"Bid", u"Ask", u"Moving Average", u"RSI", u"Volatility", u"52 Week High-Low"}},
    // Not the bid columns: a far option may be bid at zero, which is no price.
    {COLUMN_KIND_OPTION,
     {u"Last", u"Ask", u"Strike", u"Theoretical Value", u"Implied Volatility Ask", u"Delta", u"Gamma", u"Vega", u"Theta"}},
    {COLUMN_KIND_POSITION,
     {u"Gross In Actual", u"Gross Out Actual", u"Gross P&L", u"Max Gain-Loss", u"Position Delta$", u"Position Gamma$",
      u"Position Theta$", u"Position Vega$", u"Days to Near Expiration"}},
};

// The technical columns among them, whose values need the history bars.
const std::vector<std::u16string> kTechnicalColumns = {u"Moving Average", u"RSI", u"Volatility", u"52 Week High-Low"};

class LiveEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    char szFolder[] = "/tmp/velmora-live-XXXXXX";
    ASSERT_NE(::mkdtemp(szFolder), nullptr);
    m_strSettings = szFolder;
    // Before the first data source object: it reads its settings from here.
    ::setenv("XDG_CONFIG_HOME", m_strSettings.c_str(), 1);
    fs::create_directories(plat::ConfigFolder());
    const int nPort = FreeLoopbackPort();
    ASSERT_GT(nPort, 0);
    std::ofstream(plat::ConfigFolder() / "dalmux.ini")
        << "[dalmux]\nStartPath=" << fs::path(DATA_MANAGER_PROGRAM).parent_path().string() << "/\n"
        << "Instance=livetest" << ::getpid() << "\nInternetAddress=127.0.0.1:" << nPort
        << "\nLookupAddress=127.0.0.1:0\nInternetUserName=trader\nInternetPassword=pw" << ::getpid()
        << "\nTickMilliseconds=100\nActivity=1\n";
    plat::SetRegistryFolder(plat::ConfigFolder().string());
  }

  void TearDown() override {
    if (m_pManager) {
      if (m_pInstance != nullptr) {
        m_pInstance->ReleaseDataSource();
        m_pManager->DestroyInstance(m_pInstance);
      }
      m_pManager->UnregisterDataSource(&m_source);
      m_pManager.reset();
    }
    m_source.Uninitialize();
    plat::SetRegistryFolder({});
    for (pid_t pid : DataManagersOfThisTest(m_strSettings)) ::kill(pid, SIGTERM);
    std::error_code error;
    fs::remove_all(m_strSettings, error);
  }

  // The wanted columns the catalogue has for the kind.
  std::vector<std::u16string> ShownColumns(int nKind) const {
    EngineNameList vAll;
    m_pInstance->GetColumnNames(nKind, &vAll, 0);
    std::vector<std::u16string> vShown;
    for (const auto& strColumn : kWantedColumns.at(nKind)) {
      if (std::find(vAll.begin(), vAll.end(), strColumn) != vAll.end()) vShown.push_back(strColumn);
    }
    return vShown;
  }

  EngineNameList Rows(int nKind) const {
    EngineNameList vRows;
    m_pInstance->GetSymbolList(nKind, &vRows, 0, 0, nullptr);
    return vRows;
  }

  // The column's first output on the row when it is current; nothing otherwise.
  std::optional<double> Value(int nKind, const std::u16string& strRow, const std::u16string& strColumn) const {
    CValueRecord record;
    if (m_pInstance->GetFieldValue(nKind, strRow.c_str(), strColumn.c_str(), &record, 1, 0) == 0 || !record.IsCurrent() ||
        record.Values().IsEmpty()) {
      return std::nullopt;
    }
    const double dValue = record.Values().GetAt(0).DoubleValue();
    return std::isfinite(dValue) ? std::optional<double>(dValue) : std::nullopt;
  }

  // Every shown column of every row of the kind, or nothing while one of them has no value.
  std::optional<std::map<std::u16string, double>> AllValues(int nKind, const std::vector<std::u16string>& vColumns) const {
    std::map<std::u16string, double> mValues;
    // The position this test trades, not the empty one every instance starts with.
    const EngineNameList vRows = nKind == COLUMN_KIND_POSITION ? EngineNameList{u"Live"} : Rows(nKind);
    if (vRows.empty()) return std::nullopt;
    for (const auto& strRow : vRows) {
      for (const auto& strColumn : vColumns) {
        const auto value = Value(nKind, strRow, strColumn);
        if (!value) return std::nullopt;
        mValues[strRow + u"|" + strColumn] = *value;
      }
    }
    return mValues;
  }

  std::string m_strSettings;
  CKorvaneDV m_source;
  std::unique_ptr<CEngineManager> m_pManager;
  CEngineInstance* m_pInstance = nullptr;
};

}  // namespace

TEST_F(LiveEngine, AssetOptionsAndPositionsHoldLiveValuesAndHistory) {
  ASSERT_EQ(m_source.Initialize("Velmora", 1, 0), 1);
  m_pManager = std::make_unique<CEngineManager>();
  ASSERT_EQ(m_pManager->Initialize(), 1);
  ASSERT_EQ(m_pManager->RegisterDataSource(&m_source), 1);
  m_pInstance = m_pManager->CreateInstance();
  ASSERT_NE(m_pInstance, nullptr);

  std::map<int, std::vector<std::u16string>> mShown;
  for (const auto& [nKind, vColumns] : kWantedColumns) {
    mShown[nKind] = ShownColumns(nKind);
    ASSERT_EQ(m_pInstance->SetActiveIndicators(nKind, &mShown[nKind]), 1);
  }
  for (const auto& strColumn : kWantedColumns.at(COLUMN_KIND_POSITION)) {
    if (std::find(mShown[COLUMN_KIND_POSITION].begin(), mShown[COLUMN_KIND_POSITION].end(), strColumn) ==
        mShown[COLUMN_KIND_POSITION].end()) {
      std::cout << "position column not in the catalogue: " << plat::Utf16ToUtf8(strColumn) << "\n";
    }
  }

  // Selecting the data source connects it, which starts the data manager from "StartPath".
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Korvane"), 1);
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 0, 1.0), 1);
  ASSERT_EQ(m_pInstance->RequestOptionChain(5, 1), 1);
  const EngineNameList vAsset{u"IBM"};
  ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_ASSET, &vAsset), 1);

  // Five strikes on each side, calls and puts, in the nearest month.
  ASSERT_TRUE(WaitUntil([&] { return Rows(COLUMN_KIND_OPTION).size() >= 20; }))
      << "option rows: " << Rows(COLUMN_KIND_OPTION).size() << "; data manager running: " << DataManagersOfThisTest(m_strSettings).size();
  const EngineNameList vOptions = Rows(COLUMN_KIND_OPTION);
  EXPECT_EQ(vOptions.size(), 20u);
  for (const auto& strOption : vOptions) EXPECT_EQ(strOption.substr(0, 4), u"IBM ") << plat::Utf16ToUtf8(strOption);
  ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_OPTION, &vOptions), 1);

  // A position holding one call bought at 1.00.
  ASSERT_EQ(m_pInstance->AddPosition(u"Live", 0), 1);
  tagTRADE trade;
  trade.nUnits = 2;
  trade.dPrice = 1.0;
  trade.bIsBuy = 1;
  trade.tTime = static_cast<std::int32_t>(std::time(nullptr));
  trade.strSymbol = vOptions.front();
  ASSERT_GE(m_pInstance->AddTrade(u"Live", &trade), 0);
  const EngineNameList vPositionRows = Rows(COLUMN_KIND_POSITION);
  EXPECT_NE(std::find(vPositionRows.begin(), vPositionRows.end(), u"Live"), vPositionRows.end());
  const EngineNameList vPositions{u"Live"};
  ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_POSITION, &vPositions), 1);

  std::map<int, std::map<std::u16string, double>> mFirst;
  for (int nKind : {COLUMN_KIND_ASSET, COLUMN_KIND_OPTION, COLUMN_KIND_POSITION}) {
    ASSERT_TRUE(WaitUntil([&] {
      auto values = AllValues(nKind, mShown[nKind]);
      if (values) mFirst[nKind] = *values;
      return values.has_value();
    })) << "kind " << nKind << " has rows without values";
  }


  // A live tick moves the asset, and with it the options' values.
  const double dFirstLast = mFirst[COLUMN_KIND_ASSET].at(u"IBM|Last");
  ASSERT_TRUE(WaitUntil([&] {
    const auto dLast = Value(COLUMN_KIND_ASSET, u"IBM", u"Last");
    return dLast && *dLast != dFirstLast;
  }));
  ASSERT_TRUE(WaitUntil([&] {
    const auto values = AllValues(COLUMN_KIND_OPTION, mShown[COLUMN_KIND_OPTION]);
    if (!values) return false;
    for (const auto& [strKey, dValue] : *values) {
      if (strKey.ends_with(u"|Theoretical Value") && dValue != mFirst[COLUMN_KIND_OPTION].at(strKey)) return true;
    }
    return false;
  })) << "no option's value followed the asset";
  if (!mShown[COLUMN_KIND_POSITION].empty()) {
    EXPECT_TRUE(WaitUntil([&] {
      const auto values = AllValues(COLUMN_KIND_POSITION, mShown[COLUMN_KIND_POSITION]);
      return values && *values != mFirst[COLUMN_KIND_POSITION];
    })) << "the position's values did not follow its option";
  }

  // The history the engine got: the same request through a clone of the data source.
  IDataVendor* pClone = m_source.Clone();
  BarSink bars;
  pClone->AddEventObject(&bars);
  ASSERT_GT(pClone->RequestLastBars(u"IBM", RES_DAILY, 0, 60), 0);
  ASSERT_TRUE(WaitUntil([&] { return bars.Bars().has_value(); }));
  pClone->RemoveEventObject(&bars);
  pClone->DestroyClone();
  const std::vector<tagBAR> vHistory = *bars.Bars();
  ASSERT_EQ(vHistory.size(), 60u);
  const double dLast = *Value(COLUMN_KIND_ASSET, u"IBM", u"Last");
  const double dAverage = *Value(COLUMN_KIND_ASSET, u"IBM", u"Moving Average");
  double dSum = 0;
  for (int i = 0; i < 9; ++i) dSum += vHistory[i].dClose;
  // The engine's average of the nine newest closes: the history's, the newest bar carrying the live
  // price. Last and the average are read one after the other, so a tick between them is allowed for.
  const double dExpected = (dSum - vHistory[0].dClose + dLast) / 9;
  EXPECT_NEAR(dAverage, dExpected, 0.1) << "last " << dLast;
  EXPECT_GT(std::abs(dAverage - dLast), 1e-9) << "an average of the live price alone";
  for (std::size_t i = 1; i < vHistory.size(); ++i) EXPECT_GT(vHistory[i - 1].tTime, vHistory[i].tTime);
}
