// The engine on live data from the local data manager: how long an engine instance takes from its
// creation to a fully valued chain (IBM, two expirations, five strikes on each side with calls and
// puts: 40 options, every column of the catalogue shown), and what each tick costs once it runs: the
// time to bring every shown value up to date after a tick, and this process's processor time per
// tick (the data source and the engine; the data manager runs in its own process).
//
// The data source starts dalmux.exe itself from "StartPath", with settings in a temporary folder and
// a private instance on loopback; the program is stopped at the end.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "platform/registry/Registry.h"
#include "platform/files/ConfigFolder.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/Processes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);
constexpr int kStrikesEachSide = 5;
constexpr std::size_t kOptionRows = 40;

// The columns whose values make a chain "valued"; every column of the catalogue is shown and
// calculated, but a far option bid at zero has no bid, so the bid columns are not waited for.
const std::map<int, std::vector<std::u16string>> kValuedColumns = {
    {COLUMN_KIND_ASSET, {u"Last", u"Bid", u"Ask", u"Moving Average", u"RSI", u"Volatility", u"52 Week High-Low"}},
    {COLUMN_KIND_OPTION,
     {u"Last", u"Ask", u"Strike", u"Theoretical Value", u"Implied Volatility Ask", u"Delta", u"Gamma", u"Vega", u"Theta"}},
};

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Gets the series list of an underlying through a clone of the data source.
class SeriesSink : public IDataVendorEvent {
 public:
  void OnVendorData(const tagsFundamentalData*) override {}
  void OnVendorLastBars(const char16_t*, const tagBAR*, int) override {}
  void OnVendorEndData() override {}
  void OnVendorNotify(int, void*) override {}
  void OnVendorSeriesInfo(const tagSERIESLIST* pList) override {
    std::lock_guard lock(m_mutex);
    m_list = *pList;
  }
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL*, int) override {}
  std::optional<tagSERIESLIST> List() const {
    std::lock_guard lock(m_mutex);
    return m_list;
  }

 private:
  mutable std::mutex m_mutex;
  std::optional<tagSERIESLIST> m_list;
};

// The data source, the engine and the data manager for the whole run.
class LiveSetup {
 public:
  LiveSetup() {
    char szFolder[] = "/tmp/velmora-bench-XXXXXX";
    if (::mkdtemp(szFolder) == nullptr) return;
    m_strSettings = szFolder;
    ::setenv("XDG_CONFIG_HOME", m_strSettings.c_str(), 1);
    fs::create_directories(plat::ConfigFolder());
    std::ofstream(plat::ConfigFolder() / "dalmux.ini")
        << "[dalmux]\nStartPath=" << fs::path(DATA_MANAGER_PROGRAM).parent_path().string() << "/\n"
        << "Instance=livebench" << ::getpid() << "\nInternetAddress=127.0.0.1:" << FreeLoopbackPort()
        << "\nLookupAddress=127.0.0.1:0\nInternetUserName=trader\nInternetPassword=pw" << ::getpid()
        << "\nTickMilliseconds=100\nActivity=0.3\n";
    plat::SetRegistryFolder(plat::ConfigFolder().string());
    m_pSource = std::make_unique<CKorvaneDV>();
    m_pManager = std::make_unique<CEngineManager>();
    m_bReady = m_pSource->Initialize("Velmora", 1, 0) == 1 && m_pManager->Initialize() == 1 &&
               m_pManager->RegisterDataSource(m_pSource.get()) == 1 && m_pSource->Connect(7) > 0 && LoadSelection();
  }

  ~LiveSetup() {
    if (m_pManager) m_pManager->UnregisterDataSource(m_pSource.get());
    m_pManager.reset();
    if (m_pSource) m_pSource->Uninitialize();
    m_pSource.reset();
    plat::SetRegistryFolder({});
    for (pid_t pid : DataManagers()) ::kill(pid, SIGTERM);
    std::error_code error;
    if (!m_strSettings.empty()) fs::remove_all(m_strSettings, error);
  }

  bool Ready() const { return m_bReady; }
  CEngineManager& Manager() { return *m_pManager; }
  const SeriesSelectionMap& Selection() const { return m_mSelection; }

 private:
  // IBM's own root in its first two months, five strikes on each side.
  bool LoadSelection() {
    IDataVendor* pClone = m_pSource->Clone();
    SeriesSink sink;
    pClone->AddEventObject(&sink);
    const bool bAnswered = pClone->RequestOptions(u"IBM") > 0 && WaitUntil([&] { return sink.List().has_value(); });
    pClone->RemoveEventObject(&sink);
    pClone->DestroyClone();
    if (!bAnswered) return false;
    const tagSERIESLIST list = *sink.List();
    auto it = list.mSeries.find(u"IBM");
    if (it == list.mSeries.end() || it->second.setMonths.size() < 2) return false;
    tagSERIESSELECTION series = it->second;
    series.setMonths = {*series.setMonths.begin(), *std::next(series.setMonths.begin())};
    series.nStrikes = kStrikesEachSide;
    series.nReserved1 = 1;
    m_mSelection[u"IBM"] = series;
    return true;
  }

  std::vector<pid_t> DataManagers() const {
    return ProcessesWithEnvironment(DATA_MANAGER_PROGRAM, "XDG_CONFIG_HOME=" + m_strSettings);
  }

  std::string m_strSettings;
  std::unique_ptr<CKorvaneDV> m_pSource;
  std::unique_ptr<CEngineManager> m_pManager;
  SeriesSelectionMap m_mSelection;
  bool m_bReady = false;
};

LiveSetup& Live() {
  static LiveSetup setup;
  return setup;
}

// One engine instance with IBM and its chain, every column shown.
class Chain {
 public:
  explicit Chain(LiveSetup& live) : m_live(live), m_pInstance(live.Manager().CreateInstance()) {}
  ~Chain() {
    if (m_pInstance == nullptr) return;
    m_pInstance->ReleaseDataSource();
    m_live.Manager().DestroyInstance(m_pInstance);
  }

  bool Start() {
    if (m_pInstance == nullptr) return false;
    for (int nKind : {COLUMN_KIND_ASSET, COLUMN_KIND_OPTION, COLUMN_KIND_POSITION}) {
      EngineNameList vAll;
      m_pInstance->GetColumnNames(nKind, &vAll, 0);
      m_pInstance->SetActiveIndicators(nKind, &vAll);
      if (nKind != COLUMN_KIND_POSITION) m_mShown[nKind] = vAll;
    }
    const EngineNameList vAsset{u"IBM"};
    return m_pInstance->SelectDataSource(u"Korvane") == 1 && m_pInstance->SetAsset(u"IBM", RES_DAILY, 0, 1.0) == 1 &&
           m_pInstance->SetActiveSymbols(COLUMN_KIND_ASSET, &vAsset) == 1 &&
           m_pInstance->SetSeriesSelection(&m_live.Selection()) == 1;
  }

  bool WaitForRows() {
    if (!WaitUntil([&] { return Rows(COLUMN_KIND_OPTION).size() >= kOptionRows; })) return false;
    m_vOptions = Rows(COLUMN_KIND_OPTION);
    return m_pInstance->SetActiveSymbols(COLUMN_KIND_OPTION, &m_vOptions) == 1;
  }

  // Asks every shown value, as a grid repaint does (stale ones are calculated first); true when the
  // valued columns all hold current values.
  bool Sweep(std::size_t* pCells = nullptr) const {
    bool bValued = true;
    std::size_t nCells = 0;
    for (const auto& [nKind, vColumns] : m_mShown) {
      const EngineNameList vRows = nKind == COLUMN_KIND_ASSET ? EngineNameList{u"IBM"} : m_vOptions;
      const auto& vValued = kValuedColumns.at(nKind);
      for (const auto& strRow : vRows) {
        for (const auto& strColumn : vColumns) {
          CValueRecord record;
          m_pInstance->GetFieldValue(nKind, strRow.c_str(), strColumn.c_str(), &record, 1, 0);
          ++nCells;
          if (std::find(vValued.begin(), vValued.end(), strColumn) != vValued.end() &&
              (!record.IsCurrent() || record.Values().IsEmpty())) {
            bValued = false;
          }
        }
      }
    }
    if (pCells != nullptr) *pCells = nCells;
    return bValued;
  }

  // Starts the chain and waits until it is fully valued.
  bool StartValued(std::size_t* pCells = nullptr) {
    return Start() && WaitForRows() && WaitUntil([&] { return Sweep(pCells); });
  }

  double Last() const {
    CValueRecord record;
    m_pInstance->GetFieldValue(COLUMN_KIND_ASSET, u"IBM", u"Last", &record, 1, 0);
    return record.Values().IsEmpty() ? 0.0 : record.Values().GetAt(0).DoubleValue();
  }

 private:
  EngineNameList Rows(int nKind) const {
    EngineNameList vRows;
    m_pInstance->GetSymbolList(nKind, &vRows, 0, 0, nullptr);
    return vRows;
  }

  LiveSetup& m_live;
  CEngineInstance* m_pInstance;
  std::map<int, EngineNameList> m_mShown;
  EngineNameList m_vOptions;
};

// The running data manager and engine, or null when they did not start (the benchmark is skipped).
LiveSetup* ReadyLive(benchmark::State& state) {
  LiveSetup& live = Live();
  if (live.Ready()) return &live;
  state.SkipWithError("the data manager or the engine did not start");
  return nullptr;
}

// Once, first: from the first data source call (which starts the data manager program, connects
// and asks IBM's series) to the first fully valued chain.
void BM_DataManagerStartToValuedChain(benchmark::State& state) {
  for (auto _ : state) {
    const auto tStart = Clock::now();
    LiveSetup* pLive = ReadyLive(state);
    if (pLive == nullptr) return;
    Chain chain(*pLive);
    if (!chain.StartValued()) {
      state.SkipWithError("the chain was not valued within a minute");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tStart).count());
  }
}
BENCHMARK(BM_DataManagerStartToValuedChain)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A new engine instance on the running data manager, to its fully valued chain.
void BM_StartToValuedChain(benchmark::State& state) {
  LiveSetup* pLive = ReadyLive(state);
  if (pLive == nullptr) return;
  std::size_t nCells = 0;
  for (auto _ : state) {
    const auto tStart = Clock::now();
    Chain chain(*pLive);
    if (!chain.StartValued(&nCells)) {
      state.SkipWithError("the chain was not valued within a minute");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tStart).count());
  }
  state.counters["cells"] = static_cast<double>(nCells);
}
BENCHMARK(BM_StartToValuedChain)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Each iteration waits for the next tick of the asset, then times one sweep over every shown value,
// which brings every value the tick made stale up to date.
void BM_ValuedChainPerTick(benchmark::State& state) {
  LiveSetup* pLive = ReadyLive(state);
  if (pLive == nullptr) return;
  Chain chain(*pLive);
  if (!chain.StartValued()) {
    state.SkipWithError("the chain was not valued within a minute");
    return;
  }
  const double dCpuStart = ProcessorSeconds();
  const auto tStart = Clock::now();
  std::int64_t nTicks = 0;
  for (auto _ : state) {
    const double dLast = chain.Last();
    if (!WaitUntil([&] { return chain.Last() != dLast; })) {
      state.SkipWithError("no tick arrived");
      return;
    }
    ++nTicks;
    const auto tTick = Clock::now();
    chain.Sweep();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tTick).count());
  }
  const double dWall = std::chrono::duration<double>(Clock::now() - tStart).count();
  state.counters["cpu_ms_per_tick"] = (ProcessorSeconds() - dCpuStart) * 1000.0 / static_cast<double>(nTicks);
  state.counters["wall_ms_per_tick"] = dWall * 1000.0 / static_cast<double>(nTicks);
}
BENCHMARK(BM_ValuedChainPerTick)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
