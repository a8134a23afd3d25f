// The Chainscope window on the real engine, offscreen, in a real document window:
// - the mirror view painting all 200 rows of a 400-option chain (its three grids);
// - a 40-row options section repainted on the option values event that follows an asset tick;
// - mirror mode switched on and off;
// - the trader's first wait: from a new document on the data manager (running, or started by the
//   program) to the Chainscope showing the equity's chain with a value in every cell on screen.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <QApplication>
#include <QImage>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/chainscope/ChainscopeView.h"
#include "app/chainscope/MultipleOptionsView.h"
#include "uikit/docview/Application.h"
#include "app/document/ManagerEngine.h"
#include "app/document/UpdateHint.h"
#include "app/document/VelmoraDoc.h"
#include "app/frame/ChildFrame.h"
#include "uikit/grid/MultipleGridWnd.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/gridview/SingleGridView.h"
#include "uikit/splitter/SplitterWndEx.h"
#include "app/mainview/VelmoraView.h"
#include "columns/base/ColumnKinds.h"
#include "engine/manager/EngineManager.h"
#include "engine/protocol/EngineEvents.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/contract/VendorRecords.h"
#include "platform/files/ConfigFolder.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/support/Processes.h"

namespace {

class BenchApp final : public CApplication {
 public:
  BenchApp() : CApplication("ChainscopeBench") { SetRegistryKey("KorvaneBench"); }
  bool InitInstance() override { return true; }
};

// A document window around a document, its Chainscope the first tab.
class Window {
 public:
  Window(CVelmoraDoc& doc, int nWidth, int nHeight) : m_frame(std::make_unique<CChildFrame>()) {
    m_pMain = new CVelmoraView([this] { return m_pChainscope = new CGridView; });
    m_frame->SetView(m_pMain);
    m_pMain->SetDocument(&doc);
    m_pMain->OnInitialUpdate();
    m_frame->resize(nWidth, nHeight);
    m_frame->show();
    (void)QTest::qWaitForWindowExposed(m_frame.get());
    QCoreApplication::processEvents();
  }
  CGridView& Chainscope() const { return *m_pChainscope; }
  CCommonGridView* Options() const { return m_pChainscope->GetSectionView(COLUMN_KIND_OPTION); }

 private:
  std::unique_ptr<CChildFrame> m_frame;
  CVelmoraView* m_pMain = nullptr;
  CGridView* m_pChainscope = nullptr;
};

// Paints a grid as it shows on screen, into an image of its own: the offscreen platform's copy of
// a whole window into its screen image, which a real display does not make, is left out.
void PaintGrid(CGridWnd& grid, QImage& image) {
  if (image.size() != grid.viewport()->size()) image = QImage(grid.viewport()->size(), QImage::Format_RGB32);
  grid.viewport()->render(&image);
}

// Strikes 1 apart from 50 up: a call and a put each.
std::vector<int> Strikes(int nOptions) {
  std::vector<int> strikes;
  for (int i = 0; i < nOptions / 2; ++i) strikes.push_back(50 + i);
  return strikes;
}

// Built once, taken down before the application object goes. A view of no window keeps the
// document open while the benchmarks' windows come and go.
std::unique_ptr<CChainDocument> s_chain;
std::unique_ptr<CView> s_keeper;

CChainDocument& Chain() {
  if (s_chain == nullptr) {
    s_chain = std::make_unique<CChainDocument>(Strikes(400));
    if (!s_chain->Build()) std::fprintf(stderr, "chain: %s\n", s_chain->Error().c_str());
    CVelmoraDoc& doc = s_chain->Doc();
    doc.RemovePositionByName("Pos1");
    doc.SetDecimalDigits(2);
    doc.SetColumns(COLUMN_KIND_ASSET, {"Last", "Bid", "Ask"});
    doc.SetColumns(COLUMN_KIND_OPTION, {"Last", "Bid", "Ask", "Delta", "Gamma"});
    doc.SetColumns(COLUMN_KIND_POSITION, {"Position ID", "Gross P&L"});
    s_keeper = std::make_unique<CView>();
    s_keeper->SetDocument(&doc);
  }
  return *s_chain;
}

void BM_MirrorPaintsAllRows(benchmark::State& state) {
  CChainDocument& chain = Chain();
  chain.Doc().SetMirrorMode(true);
  // Tall enough for every one of the 200 rows.
  Window window(chain.Doc(), 1400, 200 * 21 + 800);
  window.Chainscope().Splitter().SetRowInfo(1, 200 * 21 + 200, 0);
  window.Chainscope().Splitter().RecalcLayout();
  auto* pMirror = dynamic_cast<CMultipleOptionsView*>(window.Options());
  if (pMirror == nullptr || pMirror->Puts().GetRowCount() != 202) {
    state.SkipWithError("the mirror view did not show the chain's 200 rows");
    return;
  }
  QCoreApplication::processEvents();
  QImage images[3];
  for (auto _ : state) {
    int i = 0;
    for (CGridWnd* pGrid : {static_cast<CGridWnd*>(&pMirror->Calls()), static_cast<CGridWnd*>(&pMirror->Strikes()),
                            static_cast<CGridWnd*>(&pMirror->Puts())})
      PaintGrid(*pGrid, images[i++]);
  }
  state.counters["rows"] = pMirror->Puts().VisibleRange().bottom - pMirror->Puts().VisibleRange().top + 1;
  chain.Doc().SetMirrorMode(false);
}
BENCHMARK(BM_MirrorPaintsAllRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OptionValuesAfterAnAssetTick(benchmark::State& state) {
  CChainDocument& chain = Chain();
  chain.Doc().SetMirrorMode(false);
  Window window(chain.Doc(), 1200, 1400);
  auto* pOptions = dynamic_cast<CSingleGridView*>(window.Options());
  CGridWnd& grid = pOptions->Grid();
  // 40 rows on screen.
  const int nHeight = 20 + 42 * grid.GetDefaultRowHeight() + 20;
  window.Chainscope().Splitter().SetRowInfo(1, nHeight, 0);
  window.Chainscope().Splitter().RecalcLayout();
  QCoreApplication::processEvents();
  CUpdateHint optionValues(ENGINE_EVENT_OPTION_VALUES);
  double dLast = CChainDocument::kAssetPrice;
  const bool bTick = state.range(0) != 0;
  QImage image;
  for (auto _ : state) {
    if (!bTick) {
      chain.Doc().UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &optionValues);
      PaintGrid(grid, image);
      continue;
    }
    state.PauseTiming();
    dLast += 0.01;
    chain.TickAsset(dLast);
    state.ResumeTiming();
    chain.Doc().UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &optionValues);
    PaintGrid(grid, image);
  }
  state.counters["rows"] = grid.VisibleRange().bottom - grid.VisibleRange().top + 1;
}
BENCHMARK(BM_OptionValuesAfterAnAssetTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MirrorModeOnAndOff(benchmark::State& state) {
  CChainDocument& chain = Chain();
  chain.Doc().SetMirrorMode(false);
  Window window(chain.Doc(), 1200, 800);
  for (auto _ : state) {
    chain.Doc().SetMirrorMode(true);
    QCoreApplication::processEvents();
    chain.Doc().SetMirrorMode(false);
    QCoreApplication::processEvents();
  }
  state.counters["switches"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MirrorModeOnAndOff)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the trader's first wait, on the data manager program ---

// The real data source registered with an engine manager, with the data manager's settings written
// for this run (loopback ports, a user of its own).
struct LiveData {
  LiveData() {
    WriteLoopbackDataManagerSettings(plat::ConfigFolder(), DATA_MANAGER_PROGRAM, "chainscopebench");
    source.Initialize("Velmora", 1, 0);
    manager.Initialize();
    manager.RegisterDataSource(&source);
  }
  ~LiveData() {
    manager.UnregisterDataSource(&source);
    source.Uninitialize();
    const std::string entry = std::string("XDG_CONFIG_HOME=") + std::getenv("XDG_CONFIG_HOME");
    for (pid_t pid : ProcessesWithEnvironment(DATA_MANAGER_PROGRAM, entry)) ::kill(pid, SIGTERM);
  }
  CKorvaneDV source;
  CEngineManager manager;
};
std::unique_ptr<LiveData> s_live;

// Whether every cell on screen of the asset and options grids shows a value (not empty, not the
// missing mark), the positions' trade columns left aside.
bool ShowsValuedChain(Window& window) {
  for (const int nKind : {COLUMN_KIND_ASSET, COLUMN_KIND_OPTION}) {
    auto* pView = dynamic_cast<CSingleGridView*>(window.Chainscope().GetSectionView(nKind));
    if (pView == nullptr) return false;
    CGridWnd& grid = pView->Grid();
    if (grid.GetRowCount() <= CGridWnd::kHeaderRows || grid.GetColCount() <= 1) return false;
    grid.viewport()->repaint();
    const CGridRange visible = grid.VisibleRange();
    for (int row = visible.top; row <= visible.bottom; ++row) {
      for (int col = visible.left; col <= visible.right; ++col) {
        // A position's holding shows only in the symbols it holds.
        if (grid.ComposeStyle(0, col).UserMark() == kTradeMark) continue;
        const QString text = grid.ComposeStyle(row, col).Text();
        if (text.isEmpty() || text == QLatin1String("-")) return false;
      }
    }
  }
  return true;
}

// Confirms the "Format Symbol" sheet of a new document with the data manager's equity, as the user
// types it.
void ConfirmSymbolSheet() {
  QTimer::singleShot(0, [] {
    auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (pDialog == nullptr) return;
    auto* pSymbol = pDialog->findChild<QComboBox*>(QStringLiteral("Symbol"));
    if (pSymbol != nullptr && pSymbol->lineEdit() != nullptr) pSymbol->lineEdit()->setText(QStringLiteral("IBM"));
    if (auto* pButtons = pDialog->findChild<QDialogButtonBox*>()) pButtons->button(QDialogButtonBox::Ok)->click();
  });
}

// From a new document to its Chainscope showing the valued chain.
void FirstWait(benchmark::State& state) {
  if (s_live == nullptr) s_live = std::make_unique<LiveData>();
  auto provider = std::make_shared<CManagerEngineProvider>([] { return &s_live->manager; },
                                                           [] { return std::u16string(u"Korvane"); });
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto pDoc = std::make_unique<CVelmoraDoc>(provider);
    ConfirmSymbolSheet();
    if (!pDoc->OnNewDocument()) {
      state.SkipWithError("the new document was abandoned");
      return;
    }
    pDoc->SetColumns(COLUMN_KIND_ASSET, {"Last", "Bid", "Ask"});
    pDoc->SetColumns(COLUMN_KIND_OPTION, {"Bid", "Ask", "Delta"});
    auto pWindow = std::make_unique<Window>(*pDoc, 1200, 800);
    const auto deadline = start + std::chrono::seconds(30);
    while (!ShowsValuedChain(*pWindow) && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const auto end = std::chrono::steady_clock::now();
    if (end >= deadline) {
      state.SkipWithError("the chain had no value in every cell after 30 s");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    pWindow.reset();
    pDoc.reset();
  }
}

// The data manager started by the program: the first document of the process starts it.
void BM_FirstWaitDataManagerStarted(benchmark::State& state) { FirstWait(state); }
BENCHMARK(BM_FirstWaitDataManagerStarted)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstWaitDataManagerRunning(benchmark::State& state) { FirstWait(state); }
BENCHMARK(BM_FirstWaitDataManagerRunning)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char pattern[] = "/tmp/velmora-bench-XXXXXX";
  const char* folder = ::mkdtemp(pattern);
  if (folder == nullptr) return 2;
  ::setenv("XDG_CONFIG_HOME", folder, 1);
  ::setenv("XDG_RUNTIME_DIR", folder, 1);
  QApplication application(argc, argv);
  BenchApp app;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  s_keeper.reset();
  s_chain.reset();
  s_live.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
