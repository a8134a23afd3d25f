/*
 * Implements the live-engine fixture: a polling helper, a lookup of this test's data manager
 * processes, a sink that records what a data source object delivers, and the set-up, tear-down and
 * reading steps of LiveEngine. SetUp makes a private folder, points XDG_CONFIG_HOME and the
 * registry folder at it and writes dalmux.ini with a free bar port. The settings must exist before
 * StartInstance, which readies the source, the manager and an instance. OpenChain then connects
 * and opens IBM's chain. TearDown undoes these in reverse and stops the data managers before the
 * folder is removed.
 */
#include "tests/integration/LiveEngineFixture.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "columns/base/ColumnKinds.h"
#include "platform/registry/Registry.h"
#include "platform/files/ConfigFolder.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/Processes.h"

namespace liveengine {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Checks every 20 ms, then once more after the deadline, so a condition that turned true during
// the last sleep still counts; a zero patience still checks once.
bool WaitUntil(const std::function<bool()>& condition, Clock::duration patience) {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The XDG_CONFIG_HOME entry tells this test's data managers apart from any others started from the
// same program file.
std::vector<pid_t> DataManagersOf(const std::string& strSettings) {
  return ProcessesWithEnvironment(DATA_MANAGER_PROGRAM, "XDG_CONFIG_HOME=" + strSettings);
}

// Callbacks may arrive on the data source's thread while the test reads, hence the mutex. A
// negative count is clamped to 0, so it still records an empty delivery, and Bars() then has a
// value.
void BarSink::OnVendorLastBars(const char16_t*, const tagBAR* pBars, int nCount) {
  std::lock_guard lock(m_mutex);
  m_vDeliveries.emplace_back(pBars, pBars + std::max(nCount, 0));
}

void BarSink::OnVendorSeriesInfo(const tagSERIESLIST* pList) {
  std::lock_guard lock(m_mutex);
  m_vSeriesLists.push_back(*pList);
}

void BarSink::OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) {
  std::lock_guard lock(m_mutex);
  m_vStrikeLists.emplace_back(pSymbols, pSymbols + std::max(nCount, 0));
}

// Each accessor returns a copy taken under the lock, so callers never hold references into vectors
// that callbacks keep growing.
std::vector<std::vector<tagOPTIONSYMBOL>> BarSink::StrikeLists() const {
  std::lock_guard lock(m_mutex);
  return m_vStrikeLists;
}

std::optional<std::vector<tagBAR>> BarSink::Bars() const {
  std::lock_guard lock(m_mutex);
  return m_vDeliveries.empty() ? std::nullopt : std::optional(m_vDeliveries.back());
}

std::vector<std::vector<tagBAR>> BarSink::Deliveries() const {
  std::lock_guard lock(m_mutex);
  return m_vDeliveries;
}

int BarSink::SeriesLists() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_vSeriesLists.size());
}

std::optional<tagSERIESLIST> BarSink::LastSeriesList() const {
  std::lock_guard lock(m_mutex);
  return m_vSeriesLists.empty() ? std::nullopt : std::optional(m_vSeriesLists.back());
}

// Read by ShownColumns, which keeps only the names the instance's catalogue offers, in this order.
const std::map<int, std::vector<std::u16string>> kWantedColumns = {
    {COLUMN_KIND_ASSET, {u"Last", u"Bid", u"Ask", u"Moving Average", u"RSI", u"Volatility", u"52 Week High-Low"}},
    // Not the bid columns: a far option may be bid at zero, which is no price.
    {COLUMN_KIND_OPTION,
     {u"Last", u"Ask", u"Strike", u"Theoretical Value", u"Implied Volatility Ask", u"Delta", u"Gamma", u"Vega", u"Theta"}},
    {COLUMN_KIND_POSITION,
     {u"Gross In Actual", u"Gross Out Actual", u"Gross P&L", u"Max Gain-Loss", u"Position Delta$", u"Position Gamma$",
      u"Position Theta$", u"Position Vega$", u"Days to Near Expiration"}},
};

namespace {

// The data manager settings of a private instance on a free bar port, in the Korvane folder of the
// settings home named, which XDG_CONFIG_HOME names from now on.
void WriteSettings(const std::string& strSettings, int nTickMilliseconds) {
  ::setenv("XDG_CONFIG_HOME", strSettings.c_str(), 1);
  fs::create_directories(plat::ConfigFolder());
  // Reserving a free port for InternetAddress keeps parallel tests' data managers off each other's
  // bar service.
  const int nPort = FreeLoopbackPort();
  ASSERT_GT(nPort, 0);
  std::ofstream(plat::ConfigFolder() / "dalmux.ini")
      << "[dalmux]\nStartPath=" << fs::path(DATA_MANAGER_PROGRAM).parent_path().string() << "/\n"
      << "Instance=livetest" << ::getpid() << "\nInternetAddress=127.0.0.1:" << nPort
      << "\nLookupAddress=127.0.0.1:0\nInternetUserName=trader\nInternetPassword=pw" << ::getpid()
      << "\nTickMilliseconds=" << nTickMilliseconds << "\nActivity=1\n";
  // The registry calls then read and write the same Korvane folder that holds dalmux.ini.
  plat::SetRegistryFolder(plat::ConfigFolder().string());
}

}  // namespace

void LiveEngine::SetUp() {
  // Both members start as this folder; MoveSettingsTo later changes only m_strSettings, so
  // TearDown's remove_all still takes any settings subfolder with it.
  char szFolder[] = "/tmp/velmora-live-XXXXXX";
  ASSERT_NE(::mkdtemp(szFolder), nullptr);
  m_strTemporary = m_strSettings = szFolder;
  // Before the first data source object: it reads its settings from here.
  WriteSettings(m_strSettings, m_nTickMilliseconds);
}

void LiveEngine::MoveSettingsTo(const std::string& strSubfolder) {
  m_strSettings = m_strTemporary + "/" + strSubfolder;
  WriteSettings(m_strSettings, m_nTickMilliseconds);
}

// The instance is released and destroyed before the source is unregistered, and the source is
// uninitialized only once the manager is gone. Data managers are found through m_strSettings, so a
// moved settings folder still finds those started under it.
void LiveEngine::TearDown() {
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
  // They end before the runtime folder goes, so that each removes its own files there.
  for (pid_t pid : DataManagersOf(m_strSettings)) ::kill(pid, SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return DataManagersOf(m_strSettings).empty(); })) << "a data manager did not stop";
  std::error_code error;
  // The error_code form keeps a failed removal from throwing out of TearDown.
  fs::remove_all(m_strTemporary, error);
}

void LiveEngine::StartInstance(const std::vector<int>& vKinds) {
  ASSERT_EQ(m_source.Initialize("Velmora", 1, 0), 1);
  m_pManager = std::make_unique<CEngineManager>();
  ASSERT_EQ(m_pManager->Initialize(), 1);
  ASSERT_EQ(m_pManager->RegisterDataSource(&m_source), 1);
  m_pInstance = m_pManager->CreateInstance();
  ASSERT_NE(m_pInstance, nullptr);
  // SetActiveIndicators gets a pointer into m_mShown; std::map nodes keep their addresses when
  // later kinds are inserted, so earlier pointers stay valid.
  for (int nKind : vKinds) {
    m_mShown[nKind] = ShownColumns(nKind);
    ASSERT_EQ(m_pInstance->SetActiveIndicators(nKind, &m_mShown[nKind]), 1);
  }
}

EngineNameList LiveEngine::OpenChain() {
  // Selecting the data source connects it, which starts the data manager from "StartPath".
  EXPECT_EQ(m_pInstance->SelectDataSource(u"Korvane"), 1);
  EXPECT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 0, 1.0), 1);
  EXPECT_EQ(m_pInstance->RequestOptionChain(5, 1), 1);
  const EngineNameList vAsset{u"IBM"};
  EXPECT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_ASSET, &vAsset), 1);
  // Five strikes on each side, calls and puts, in the nearest month.
  EXPECT_TRUE(WaitUntil([&] { return Rows(COLUMN_KIND_OPTION).size() >= 20; }))
      << "option rows: " << Rows(COLUMN_KIND_OPTION).size() << "; data manager running: " << DataManagersOf(m_strSettings).size();
  const EngineNameList vOptions = Rows(COLUMN_KIND_OPTION);
  EXPECT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_OPTION, &vOptions), 1);
  return vOptions;
}

// at() throws for a kind that has no entry in kWantedColumns.
std::vector<std::u16string> LiveEngine::ShownColumns(int nKind) const {
  EngineNameList vAll;
  m_pInstance->GetColumnNames(nKind, &vAll, 0);
  std::vector<std::u16string> vShown;
  for (const auto& strColumn : kWantedColumns.at(nKind)) {
    if (std::find(vAll.begin(), vAll.end(), strColumn) != vAll.end()) vShown.push_back(strColumn);
  }
  return vShown;
}

EngineNameList LiveEngine::Rows(int nKind) const {
  EngineNameList vRows;
  m_pInstance->GetSymbolList(nKind, &vRows, 0, 0, nullptr);
  return vRows;
}

// Nothing when the call returns 0, the record is not current, it holds no values, or the first
// value is NaN or infinite.
std::optional<double> LiveEngine::Value(int nKind, const std::u16string& strRow, const std::u16string& strColumn) const {
  CValueRecord record;
  if (m_pInstance->GetFieldValue(nKind, strRow.c_str(), strColumn.c_str(), &record, 1, 0) == 0 || !record.IsCurrent() ||
      record.Values().IsEmpty()) {
    return std::nullopt;
  }
  const double dValue = record.Values().GetAt(0).DoubleValue();
  return std::isfinite(dValue) ? std::optional<double>(dValue) : std::nullopt;
}

bool LiveEngine::StartConnectedShowing(const std::map<int, std::vector<std::u16string>>& mColumns) {
  // Passing no kinds leaves m_mShown empty, so the loop below alone decides which columns are
  // shown.
  StartInstance({});
  for (const auto& [nKind, vColumns] : mColumns) {
    m_mShown[nKind] = vColumns;
    if (m_pInstance->SetActiveIndicators(nKind, &m_mShown[nKind]) != 1) return false;
  }
  return m_pInstance->SelectDataSource(u"Korvane") == 1;
}

// Must follow WriteSettings: that truncates dalmux.ini, and this only appends the UniverseFile
// key.
void LiveEngine::UseUniverse(const std::string& strFileName, const char* pszUniverse) {
  const auto universe = plat::ConfigFolder() / strFileName;
  std::ofstream(universe) << pszUniverse;
  std::ofstream(plat::ConfigFolder() / "dalmux.ini", std::ios::app) << "UniverseFile=" << universe.string() << "\n";
}

// Four rows per strike on each side, a call and a put on both sides: 5 strikes give 20 rows.
// vOptions keeps the last list read, even on a timeout.
EngineNameList LiveEngine::ActiveOptionRows(int nStrikesEachSide) {
  EngineNameList vOptions;
  const bool bCame = WaitUntil([&] {
    vOptions = Rows(COLUMN_KIND_OPTION);
    return vOptions.size() >= static_cast<std::size_t>(4 * nStrikesEachSide);
  });
  if (bCame) m_pInstance->SetActiveSymbols(COLUMN_KIND_OPTION, &vOptions);
  return vOptions;
}

std::vector<double> LiveEngine::ValuesOnEveryRow(int nKind, const EngineNameList& vRows, const std::u16string& strColumn) {
  std::vector<double> vValues;
  // Cleared on every try, so a failed pass leaves no partial values behind; the result is every
  // row's value or none.
  const bool bCame = WaitUntil([&] {
    vValues.clear();
    for (const auto& strRow : vRows) {
      const auto value = Value(nKind, strRow, strColumn);
      if (!value) return false;
      vValues.push_back(*value);
    }
    return true;
  });
  return bCame ? vValues : std::vector<double>{};
}

std::optional<std::map<std::u16string, double>> LiveEngine::AllValues(int nKind) const {
  std::map<std::u16string, double> mValues;
  // The position the test trades, not the empty one every instance starts with.
  const EngineNameList vRows = nKind == COLUMN_KIND_POSITION ? EngineNameList{u"Live"} : Rows(nKind);
  if (vRows.empty()) return std::nullopt;
  for (const auto& strRow : vRows) {
    for (const auto& strColumn : m_mShown.at(nKind)) {
      const auto value = Value(nKind, strRow, strColumn);
      if (!value) return std::nullopt;
      mValues[strRow + u"|" + strColumn] = *value;
    }
  }
  return mValues;
}

namespace {

// Runs one request on a fresh clone of the source and waits for what it brings.
void AskThroughClone(CKorvaneDV& source, BarSink& sink, const std::function<bool(IDataVendor&)>& ask,
                     const std::function<bool()>& arrived) {
  // The sink is attached before the request goes out, so no delivery is missed, and detached
  // before the clone is destroyed. The wait's result is ignored; callers read the sink afterwards.
  IDataVendor* pClone = source.Clone();
  pClone->AddEventObject(&sink);
  if (ask(*pClone)) WaitUntil(arrived);
  pClone->RemoveEventObject(&sink);
  pClone->DestroyClone();
}

}  // namespace

std::optional<std::vector<tagBAR>> LiveEngine::HistoryBars(const char16_t* pszSymbol, enumResolution eResolution,
                                                           int nInterval, int nCount) {
  BarSink bars;
  // A positive return means the clone took the request; otherwise nothing is awaited and the sink
  // stays empty.
  AskThroughClone(
      m_source, bars,
      [&](IDataVendor& clone) { return clone.RequestLastBars(pszSymbol, eResolution, nInterval, nCount) > 0; },
      [&] { return bars.Bars().has_value(); });
  return bars.Bars();
}

std::optional<tagSERIESLIST> LiveEngine::SeriesList(const char16_t* pszSymbol) {
  BarSink series;
  AskThroughClone(
      m_source, series, [&](IDataVendor& clone) { return clone.RequestOptions(pszSymbol) > 0; },
      [&] { return series.LastSeriesList().has_value(); });
  return series.LastSeriesList();
}

}  // namespace liveengine
