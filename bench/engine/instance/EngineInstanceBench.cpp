// Quotes per second through an engine instance, and the round trip of a value query from another
// thread. The columns are either a dozen simple stand-ins per kind, each reading one quote field (or
// one of those columns) of its row, or the quote field columns of the column catalogue.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "columns/fields/QuoteFieldCatalogue.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/events/CalcContinuousSink.h"
#include "engine/events/EventQueue.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "platform/registry/Registry.h"
#include "platform/threads/Event.h"
#include "tests/engine/instance/InstanceTestColumns.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FakeDataVendor.h"

namespace {

constexpr int kOptions = 400;
constexpr const char16_t* kAsset = u"SPX";

class CDroppingQueue final : public CEventQueue {
 protected:
  void Deliver(int) override {}
};

// Runs a call on the engine thread inside a continuous calculation's Begin; End marks the spot in
// the instance's queue.
class CMarkerSink final : public ICalcContinuousSink {
 public:
  explicit CMarkerSink(std::function<void()> onBegin = nullptr) : m_onBegin(std::move(onBegin)) {}
  bool Begin(int) override {
    if (m_onBegin) m_onBegin();
    return false;
  }
  bool OnValue(int, CValueRecord*, bool) override { return false; }
  void End(int) override { m_done.Set(); }
  void Wait() { m_done.Wait(); }

 private:
  std::function<void()> m_onBegin;
  plat::Event m_done{true, false};
};

std::u16string OptionName(int n) {
  std::u16string strName = u"SPX ";
  for (char c : std::to_string(100000 + n)) strName += static_cast<char16_t>(c);
  return strName;
}

enum class Columns { StandIns, QuoteFields };

// One engine with one instance over a fake source: the asset and 400 option rows, every row and
// every column shown.
class Engine {
 public:
  explicit Engine(Columns eColumns) {
    plat::SetRegistryFolder(m_registryFolder.Path());
    // The instance clones the registered prototypes when it is made; the registry is free again after.
    CColumnPrototypeRegistry& registry = GetColumnPrototypeRegistry();
    registry.Clear();
    if (eColumns == Columns::StandIns) {
      RegisterQuoteLikeColumns(registry);
    } else {
      RegisterQuoteFieldColumns(registry);
    }
    m_manager.StartThread();
    m_manager.RegisterDataSource(&m_source);
    m_pInstance = m_manager.CreateInstance();
    m_pInstance->SetEventSink(&m_queue);
    m_pInstance->SelectDataSource(u"Fake");
    m_pInstance->SetAsset(kAsset, RES_DAILY, 1, 1.0);
    RunOnEngineThread([this] {
      // The option chain's rows, added the way the chain adds them.
      CQXIndicatorsGroup* pOptions = m_pInstance->GetIndicatorsGroup(2);
      for (int i = 0; i < kOptions; ++i) {
        pOptions->AddOptionSymbol(OptionName(i).c_str(), RES_DAILY, 1, u"SPX", 1'800'000'000, i % 2, true, false, 0,
                                  1.0, 4000.0 + 5 * (i / 2));
      }
    });
    for (int nKind : {1, 2}) {
      EngineNameList columns;
      m_pInstance->GetColumnNames(nKind, &columns, 0);
      m_pInstance->SetActiveIndicators(nKind, &columns);
      m_nColumns += static_cast<int>(columns.size());
    }
    EngineNameList options;
    for (int i = 0; i < kOptions; ++i) options.push_back(OptionName(i));
    m_pInstance->SetActiveSymbols(2, &options);
    const EngineNameList asset{kAsset};
    m_pInstance->SetActiveSymbols(1, &asset);
    Settle();
  }

  ~Engine() {
    m_pInstance->ReleaseDataSource();
    m_source.WaitIdle();
    m_manager.DestroyInstance(m_pInstance);
    m_manager.UnregisterDataSource(&m_source);
    plat::SetRegistryFolder({});
  }

  // One batch: a quote for the asset and every option, then the batch's end.
  void RaiseBatch(int nBatch) {
    FakeDataVendor* pClone = m_source.LastClone();
    const double dMove = (nBatch % 100) * 0.01;
    pClone->RaiseData(Quote(kAsset, 4200.0 + dMove, nBatch));
    for (int i = 0; i < kOptions; ++i) pClone->RaiseData(Quote(OptionName(i).c_str(), 10.0 + i * 0.1 + dMove, nBatch));
    pClone->RaiseEndData();
  }

  // Waits until the engine has handled the quotes raised so far and the calculations they asked for.
  void Settle() {
    m_source.WaitIdle();
    Mark();  // the data events
    Mark();  // the calculations the batch's end scheduled
  }

  CEngineInstance& Instance() { return *m_pInstance; }
  int ColumnCount() const { return m_nColumns; }

 private:
  static tagsFundamentalData Quote(const char16_t* pszSymbol, double dLast, int nBatch) {
    tagsFundamentalData quote;
    quote.strSymbol = pszSymbol;
    quote.tTime = 1'700'000'000 + nBatch;
    quote.dLast = dLast;
    quote.dBid = dLast - 0.05;
    quote.dAsk = dLast + 0.05;
    quote.nVolume = 10;
    quote.nTotalVolume = 1000 + nBatch;
    quote.dwMask = FD_TIME | FD_LAST | FD_BID | FD_ASK | FD_VOLUME | FD_TOTAL_VOLUME;
    return quote;
  }

  void Mark() { RunOnEngineThread(nullptr); }

  void RunOnEngineThread(std::function<void()> call) {
    auto pSink = std::make_shared<CMarkerSink>(std::move(call));
    if (m_pInstance->CalculateContinuous(0, u"", u"", pSink, 0) == 1) pSink->Wait();
  }

  TempFolder m_registryFolder;
  CEngineManager m_manager;
  FakeDataVendor m_source{u"Fake"};
  CDroppingQueue m_queue;
  CEngineInstance* m_pInstance = nullptr;
  int m_nColumns = 0;
};

// Each engine lives to the end of the process, like the real one.
Engine& TheEngine(Columns eColumns) {
  static Engine* pStandIns = nullptr;
  static Engine* pQuoteFields = nullptr;
  Engine*& pEngine = eColumns == Columns::StandIns ? pStandIns : pQuoteFields;
  if (pEngine == nullptr) pEngine = new Engine(eColumns);
  return *pEngine;
}

void BM_QuotesThroughInstance(benchmark::State& state, Columns eColumns) {
  Engine& engine = TheEngine(eColumns);
  int nBatch = 0;
  for (auto _ : state) {
    engine.RaiseBatch(++nBatch);
    engine.Settle();
  }
  state.SetItemsProcessed(state.iterations() * (kOptions + 1));
  // 1 when the last batch's values were calculated by the engine, not on this query.
  CValueRecord record;
  EngineNameList columns;
  engine.Instance().GetColumnNames(2, &columns, 0);
  engine.Instance().GetFieldValue(2, OptionName(kOptions - 1).c_str(), columns.front().c_str(), &record, 0, -1);
  state.counters["calculated"] = record.IsCurrent() ? 1 : 0;
  state.counters["columns"] = engine.ColumnCount();
}
BENCHMARK_CAPTURE(BM_QuotesThroughInstance, stand_in_columns, Columns::StandIns)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QuotesThroughInstance, quote_field_columns, Columns::QuoteFields)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GetFieldValueRoundTrip(benchmark::State& state) {
  Engine& engine = TheEngine(Columns::StandIns);
  const int nCalculate = static_cast<int>(state.range(0));
  CValueRecord record;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.Instance().GetFieldValue(2, OptionName(7).c_str(), u"Q Bid Scaled", &record,
                                                             nCalculate, -1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetFieldValueRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
