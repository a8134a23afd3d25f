// A single-grid options view on the real engine, offscreen: 400 options in 20 grid columns.
// - a 50-row viewport repainted (aim: under 3 ms), and all 400 rows at once (aim: under 16 ms);
// - an asset tick as the trader waits for it: from the values event, delivered once the engine has
//   recalculated what the tick changed (as the document's drain timer delivers it), to the painted
//   values (aim: under 3 ms);
// - the same repaint landing while the engine still recalculates the tick: the read is served
//   between two symbols' calculations, so it waits for the symbol in hand (after an asset move the
//   first option recalculates the implied volatility of its whole series);
// - an unchanged visible range reported again (aim: under 10 microseconds, no engine message).
// Counters give the engine round trips per paint: one read of every visible cell's values, plus the
// active lists when what is on screen changed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/Application.h"
#include "app/document/UpdateHint.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/gridview/SingleGridView.h"
#include "columns/base/ColumnKinds.h"
#include "engine/protocol/EngineEvents.h"
#include "marketdata/contract/VendorRecords.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

constexpr int kOptions = 400;
constexpr int kGridColumns = 20;

class BenchApp final : public CApplication {
 public:
  BenchApp() : CApplication("GridPaintBench") { SetRegistryKey("KorvaneBench"); }
  bool InitInstance() override { return true; }
};

// The options view, counting what reaches the engine and what the grid composes.
class CountingView final : public CSingleGridView {
 public:
  CountingView() : CSingleGridView(COLUMN_KIND_OPTION) {}
  void OnGridBeginPaintCells(CGridWnd* pGrid, const std::vector<int>& rows, const std::vector<int>& cols,
                             bool bUpToDate) override {
    ++reads;
    CSingleGridView::OnGridBeginPaintCells(pGrid, rows, cols, bUpToDate);
  }
  bool OnGridGetCellStyle(CGridWnd* pGrid, int nRow, int nCol, CGridStyle& style) override {
    ++composed;
    return CSingleGridView::OnGridGetCellStyle(pGrid, nRow, nCol, style);
  }
  void SendActiveSymbols() override {
    ++activeLists;
    CSingleGridView::SendActiveSymbols();
  }
  void SendActiveColumns() override {
    ++activeLists;
    CSingleGridView::SendActiveColumns();
  }
  void OnUpdate(CView* pSender, long lHint, CObject* pHint) override {
    if (lHint == HINT_ENGINE_EVENT) ++engineEvents;
    CSingleGridView::OnUpdate(pSender, lHint, pHint);
  }
  void Reset() { reads = composed = activeLists = 0; }
  long reads = 0;
  long composed = 0;
  long activeLists = 0;
  long engineEvents = 0;
};

std::unique_ptr<CChainDocument> s_chain;

CChainDocument& Chain() {
  if (s_chain != nullptr) return *s_chain;
  std::vector<int> strikes;
  for (int i = 0; i < kOptions / 2; ++i) strikes.push_back(50 + i);
  s_chain = std::make_unique<CChainDocument>(strikes);
  if (!s_chain->Build()) std::fprintf(stderr, "chain: %s\n", s_chain->Error().c_str());
  CVelmoraDoc& doc = s_chain->Doc();
  doc.RemovePositionByName("Pos1");
  doc.SetDecimalDigits(2);
  // Single-output columns of the options group until there are 20 grid columns.
  StringArray names, columns;
  doc.GetColumnNames(COLUMN_KIND_OPTION, names, true);
  int nGridColumns = 0;
  for (const std::string& name : names) {
    CValueRecord outputs;
    if (!doc.GetFieldValue(COLUMN_KIND_OPTION, nullptr, name.c_str(), outputs, 0, false)) continue;
    if (outputs.Values().Size() != 1 || nGridColumns == kGridColumns) continue;
    columns.push_back(name);
    ++nGridColumns;
  }
  doc.SetColumns(COLUMN_KIND_OPTION, columns);
  return *s_chain;
}

// A view showing nRows data rows and every column at once.
std::unique_ptr<CountingView> MakeView(int nRows) {
  auto pView = std::make_unique<CountingView>();
  pView->SetDocument(&Chain().Doc());
  pView->OnInitialUpdate();
  CGridWnd& grid = pView->Grid();
  int nWidth = 4;
  for (int col = 0; col < grid.GetColCount(); ++col) nWidth += grid.GetColWidth(col);
  const int nHeight = CCommonGridView::kCaptionHeight + (2 + nRows) * grid.GetDefaultRowHeight() + 4;
  pView->resize(nWidth, nHeight);
  pView->show();
  (void)QTest::qWaitForWindowExposed(pView.get());
  QCoreApplication::processEvents();
  return pView;
}

void Report(benchmark::State& state, CountingView& view, long nPaints) {
  const CGridRange shown = view.Grid().VisibleRange();
  state.counters["rows"] = shown.bottom - shown.top + 1;
  state.counters["columns"] = shown.right - shown.left + 1;
  state.counters["value reads per paint"] = static_cast<double>(view.reads) / nPaints;
  state.counters["active lists per paint"] = static_cast<double>(view.activeLists) / nPaints;
  state.counters["cells per paint"] = static_cast<double>(view.composed) / nPaints;
}

void RepaintRows(benchmark::State& state) {
  std::unique_ptr<CountingView> pView = MakeView(static_cast<int>(state.range(0)));
  if (pView->Grid().GetRowCount() != 2 + kOptions) {
    state.SkipWithError("the view did not show the chain");
    return;
  }
  pView->Grid().viewport()->repaint();  // the first paint sends the active lists
  pView->Reset();
  long nPaints = 0;
  for (auto _ : state) {
    pView->Grid().viewport()->repaint();
    ++nPaints;
  }
  Report(state, *pView, nPaints);
}
BENCHMARK(RepaintRows)->Arg(50)->Arg(kOptions)->Unit(benchmark::kMillisecond)->UseRealTime();

// Returns once the engine has calculated everything the last data asked for. Every value the engine
// stores raises a change code, so the engine had nothing left when a whole flush passes without one;
// the codes are delivered to the views as the document's drain timer would deliver them.
void SettleEngine(CChainDocument& chain, CountingView& view) {
  constexpr int kMostFlushes = 100;  // a bound, should a column keep changing for ever
  for (int i = 0; i < kMostFlushes; ++i) {
    view.engineEvents = 0;
    chain.Flush();
    chain.Doc().EventProxy().DeliverAll();
    if (view.engineEvents == 0) return;
  }
}

// The options view after an asset tick: the values event, then the paint it asks for.
void RepaintAfterTick(benchmark::State& state, bool bSettled) {
  std::unique_ptr<CountingView> pView = MakeView(50);
  CChainDocument& chain = Chain();
  SettleEngine(chain, *pView);
  pView->Grid().viewport()->repaint();
  pView->Reset();
  CUpdateHint optionValues(ENGINE_EVENT_OPTION_VALUES);
  double dLast = CChainDocument::kAssetPrice;
  long nPaints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dLast += 0.01;
    chain.TickAsset(dLast);
    if (bSettled) SettleEngine(chain, *pView);
    state.ResumeTiming();
    chain.Doc().UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &optionValues);
    pView->Grid().viewport()->repaint();
    ++nPaints;
  }
  Report(state, *pView, nPaints);
}

void AssetTickRepaintsVisibleCells(benchmark::State& state) { RepaintAfterTick(state, true); }
BENCHMARK(AssetTickRepaintsVisibleCells)->Unit(benchmark::kMillisecond)->UseRealTime();

void AssetTickRepaintDuringRecalculation(benchmark::State& state) { RepaintAfterTick(state, false); }
BENCHMARK(AssetTickRepaintDuringRecalculation)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnchangedVisibleRange(benchmark::State& state) {
  std::unique_ptr<CountingView> pView = MakeView(50);
  CGridWnd& grid = pView->Grid();
  grid.viewport()->repaint();
  pView->Reset();
  const CGridRange shown = grid.VisibleRange();
  long nCalls = 0;
  for (auto _ : state) {
    pView->OnGridVisibleRange(&grid, shown.top, shown.left, shown.bottom, shown.right);
    ++nCalls;
  }
  state.counters["engine messages"] = static_cast<double>(pView->activeLists) / nCalls;
}
BENCHMARK(UnchangedVisibleRange)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  BenchApp app;
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  s_chain.reset();
  return 0;
}
