// A round trip on the real engine with a scripted data source: a document with positions and their
// trades, a proposal another window keeps under its own owner key, every setting away from its
// default, two option series with months, widths, column lists (one name of 300 characters) and two
// tabs, one of which declines to store a state, is saved and opened again; the reopened document
// equals it, and its engine got the asset, the series selection and the positions in that order.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <list>
#include <memory>

#include "app/vmfile/DocumentFile.h"
#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "engine/manager/EngineManager.h"
#include "engine/positions/Trade.h"
#include "tests/app/vmfile/HandWrittenDocument.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/StateTabViews.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FakeDataVendor.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The real engine, with the calls that change what it holds noted in order.
class OrderNotingEngine final : public IDocumentEngine {
 public:
  // Takes ownership of the real engine. The notes vector is the fixture's and outlives every
  // engine, since windows_ is declared after notes_ and TearDown clears it first.
  OrderNotingEngine(std::unique_ptr<IDocumentEngine> real, std::vector<std::string>* notes)
      : m_real(std::move(real)), m_notes(notes) {}

  // Every override forwards its arguments unchanged. Only SetAsset, SetSeriesSelection and
  // LoadPositions also push their name first, so notes_ lists just the calls that change what the
  // engine holds, in the order the document made them.
  void SetEventSink(CEventQueue* p) override { m_real->SetEventSink(p); }
  int GetSymbolKind(const char16_t* s) override { return m_real->GetSymbolKind(s); }
  int SetFormatMode(int n) override { return m_real->SetFormatMode(n); }
  int GetColumnInputs(int k, const char16_t* c, CFieldValueList* p) override {
    return m_real->GetColumnInputs(k, c, p);
  }
  int SetIndicatorInput(int k, const char16_t* c, const CFieldValueList* p) override {
    return m_real->SetIndicatorInput(k, c, p);
  }
  int GetFieldValue(int k, const char16_t* s, const char16_t* c, CValueRecord* p, int f, int key) override {
    return m_real->GetFieldValue(k, s, c, p, f, key);
  }
  int SetFieldValue(int k, const char16_t* s, const char16_t* c, const CValueRecord* p, int key) override {
    return m_real->SetFieldValue(k, s, c, p, key);
  }
  int AggregateColumn(int k, const char16_t* c, CValueRecord* p, int key) override {
    return m_real->AggregateColumn(k, c, p, key);
  }
  int AddPosition(const char16_t* p, int key) override { return m_real->AddPosition(p, key); }
  int RemovePosition(const char16_t* p) override { return m_real->RemovePosition(p); }
  int ClosePosition(const char16_t* p) override { return m_real->ClosePosition(p); }
  int GetHolding(const char16_t* p, const char16_t* s, CHolding* h) override { return m_real->GetHolding(p, s, h); }
  int GetPositionTrades(const char16_t* p, std::vector<tagTRADE>* t) override {
    return m_real->GetPositionTrades(p, t);
  }
  int SetPositionTrades(const char16_t* p, const std::vector<tagTRADE>* t) override {
    return m_real->SetPositionTrades(p, t);
  }
  int AddTrade(const char16_t* p, const tagTRADE* t) override { return m_real->AddTrade(p, t); }
  int GetPositionSymbols(const char16_t* p, EngineNameList* o) override { return m_real->GetPositionSymbols(p, o); }
  int SavePositions(plat::IByteStream* s) override { return m_real->SavePositions(s); }
  // Noted before forwarding, so a call appears in the notes even when the real engine then fails
  // it.
  int LoadPositions(plat::IByteStream* s) override {
    m_notes->push_back("LoadPositions");
    return m_real->LoadPositions(s);
  }
  int GetSymbolList(int k, EngineNameList* o, int f, int key, const char16_t* s) override {
    return m_real->GetSymbolList(k, o, f, key, s);
  }
  int GetColumnNames(int k, EngineNameList* o, int b) override { return m_real->GetColumnNames(k, o, b); }
  int GetColumnDescription(int k, const char16_t* c, std::u16string* o) override {
    return m_real->GetColumnDescription(k, c, o);
  }
  int GetColumnChoices(int k, const char16_t* c, EngineNameList* o, std::u16string* cur) override {
    return m_real->GetColumnChoices(k, c, o, cur);
  }
  int SelectColumnChoice(int k, const char16_t* c, const char16_t* ch, int r) override {
    return m_real->SelectColumnChoice(k, c, ch, r);
  }
  int SetActiveSymbols(int k, const EngineNameList* n) override { return m_real->SetActiveSymbols(k, n); }
  int SetActiveIndicators(int k, const EngineNameList* n) override { return m_real->SetActiveIndicators(k, n); }
  int CalculateContinuous(int k, const char16_t* s, const char16_t* c, std::shared_ptr<ICalcContinuousSink> p,
                          int key) override {
    return m_real->CalculateContinuous(k, s, c, std::move(p), key);
  }
  // Giving back an owner key is not noted, so closing or destroying a window never shows up in the
  // order the test compares.
  int RemoveOwnerKey(int key) override { return m_real->RemoveOwnerKey(key); }
  int GetBarResolution(int* r, int* i) override { return m_real->GetBarResolution(r, i); }
  int GetAssetName(std::u16string& o) override { return m_real->GetAssetName(o); }
  int GetSeriesSelection(SeriesSelectionMap& o) override { return m_real->GetSeriesSelection(o); }
  // Noted like SetAsset and LoadPositions; on opening, the test expects this between the two.
  int SetSeriesSelection(const SeriesSelectionMap* p) override {
    m_notes->push_back("SetSeriesSelection");
    return m_real->SetSeriesSelection(p);
  }
  int RequestOptionChain(int s, int h) override { return m_real->RequestOptionChain(s, h); }
  int SetAsset(const char16_t* n, int r, int i, double p) override {
    m_notes->push_back("SetAsset");
    return m_real->SetAsset(n, r, i, p);
  }
  int SetPointValue(double p) override { return m_real->SetPointValue(p); }
  int SetRefreshInterval(int s) override { return m_real->SetRefreshInterval(s); }
  int SelectDataSource(const char16_t* n) override { return m_real->SelectDataSource(n); }
  int ReleaseDataSource() override { return m_real->ReleaseDataSource(); }
  int GetDataSource(std::shared_ptr<IDataVendor>& p) override { return m_real->GetDataSource(p); }

 private:
  std::unique_ptr<IDocumentEngine> m_real;
  std::vector<std::string>* m_notes;
};

// Wraps each engine the real provider creates, so every document built over it reports into the
// same notes vector.
class OrderNotingProvider final : public IEngineProvider {
 public:
  OrderNotingProvider(std::shared_ptr<IEngineProvider> real, std::vector<std::string>* notes)
      : m_real(std::move(real)), m_notes(notes) {}
  std::unique_ptr<IDocumentEngine> CreateInstance() override {
    auto real = m_real->CreateInstance();
    // A null engine from the real provider passes through as null rather than being wrapped, so
    // the document sees the same failure it would without the wrapper.
    return real ? std::make_unique<OrderNotingEngine>(std::move(real), m_notes) : nullptr;
  }
  // Passed through, so the document looks for the same data source name the real provider gives
  // ("TestFeed", the one registered in SetUp).
  std::u16string DataSourceName() override { return m_real->DataSourceName(); }

 private:
  std::shared_ptr<IEngineProvider> m_real;
  std::vector<std::string>* m_notes;
};

// A price the fake data source can raise. The mask marks only the time and the last price as
// filled.
tagsFundamentalData Quote(const char16_t* symbol, double last) {
  tagsFundamentalData quote;
  quote.strSymbol = symbol;
  quote.tTime = 1'700'000'000;
  quote.dLast = last;
  quote.dwMask = FD_TIME | FD_LAST;
  return quote;
}

// The second value is always twice the first: 0.5 gives 1.0, 1.25 gives 2.5. The months set is
// moved in whole.
tagSERIESSELECTION Series(const char16_t* root, std::set<tagEXPIRYMONTH> months, float first) {
  tagSERIESSELECTION series;
  series.strName = root;
  series.fFirstValue = first;
  series.fSecondValue = first * 2;
  series.setMonths = std::move(months);
  return series;
}

// Members are destroyed in reverse order of declaration, so the view, which was given the document
// with SetDocument, is destroyed while its document still exists.
struct RealEngineWindow {
  std::unique_ptr<CVelmoraDoc> doc;
  std::unique_ptr<CVelmoraView> view;  // goes first
};

// Drives real documents and views over the real engine manager, with the fake source "TestFeed"
// registered. No program window is involved.
class RealEngineDocumentFile : public ::testing::Test {
 protected:
  // Both calls answer 1 on success. Registering must come after Initialize.
  void SetUp() override {
    ASSERT_EQ(manager_.Initialize(), 1);
    ASSERT_EQ(manager_.RegisterDataSource(&source_), 1);
  }
  // Windows go first, so their engines are released before the source is awaited and unregistered;
  // unregistering while an engine still held a clone would leave it feeding a dead source.
  void TearDown() override {
    windows_.clear();
    source_.WaitIdle();
    manager_.UnregisterDataSource(&source_);
  }

  // Each window gets its own provider over the shared manager_, wrapped so notes_ records its
  // engine calls, and a StillTimer. The reference returned stays valid because windows_ is a list.
  RealEngineWindow& MakeWindow() {
    auto real = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                         [] { return std::u16string(u"TestFeed"); });
    RealEngineWindow window;
    window.doc = std::make_unique<CVelmoraDoc>(std::make_shared<OrderNotingProvider>(real, &notes_),
                                               std::make_unique<StillTimer>());
    window.view = std::make_unique<CVelmoraView>();
    window.view->SetDocument(window.doc.get());
    windows_.push_back(std::move(window));
    return windows_.back();
  }

  // Runs until done answers true or half a minute passed (only a wait that fails uses it up).
  static bool WaitFor(const std::function<bool()>& done) {
    // The deadline counts from the start of this wait only. Each pass lets queued events run for
    // at most 20 ms before checking again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      // done is tested before the deadline, so a condition already true returns true at once,
      // however late.
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  // On failure, the expectation names the position and an empty list comes back, so the
  // comparisons that follow still run and report.
  std::vector<tagTRADE> Trades(CVelmoraDoc& doc, const char* position) {
    std::vector<tagTRADE> trades;
    EXPECT_TRUE(doc.GetPositionTrades(position, trades)) << position;
    return trades;
  }

  DocumentTestApp app_;
  CEngineManager manager_;
  FakeDataVendor source_{u"TestFeed"};
  std::vector<std::string> notes_;
  std::list<RealEngineWindow> windows_;  // a window keeps its place while others are added
  StateTabKinds kinds_{TAB_KIND_POSITION_PERFORMANCE, TAB_KIND_3D_VOLATILITY};
  TempFolder folder_;
};

TEST_F(RealEngineDocumentFile, ASavedDocumentOpensAgainAsItWasWithItsEngineFedInOrder) {
  RealEngineWindow& first = MakeWindow();
  CVelmoraDoc& doc = *first.doc;
  // The engine must exist before the symbol settings, which are forwarded to it.
  ASSERT_TRUE(doc.CreateEngine());
  ASSERT_TRUE(doc.SetSymbolSettings("IBM", {0, 5, 0, 30}, 2, 1, 4, 50.0));
  source_.WaitIdle();
  // Read only after WaitIdle, so the clone is the one the new engine is using rather than an
  // earlier one.
  FakeDataVendor* clone = source_.LastClone();
  ASSERT_NE(clone, nullptr);
  const SeriesSelectionMap series = {{u"IBM", Series(u"IBM", {{2027, 1}, {2027, 2}}, 0.5f)},
                                     {u"IBMW", Series(u"IBMW", {{2027, 3}}, 1.25f)}};
  // The price comes before the series info. The wait then polls until the document reports both
  // series, IBM and IBMW.
  clone->RaiseData(Quote(u"IBM", 101.0));
  clone->RaiseSeriesInfo({u"IBM", series});
  std::vector<tagSERIESSELECTION> selection;
  ASSERT_TRUE(WaitFor([&] { return doc.GetSeriesSelection(selection) && selection.size() == 2; }));

  ASSERT_TRUE(doc.AddPositionByName("Alpha", 0));
  // AddTrade answers 0 for Alpha's first trade and 1 for its second, then 0 again for Beta's
  // first.
  ASSERT_EQ(doc.AddTrade("Alpha", "IBM", 2, 101.25, true, 1700000000), 0);
  ASSERT_EQ(doc.AddTrade("Alpha", "IBM", 1, 103.5, false, 1700000600), 1);
  ASSERT_TRUE(doc.AddPositionByName("Beta", 0));
  ASSERT_EQ(doc.AddTrade("Beta", "IBM", 7, 99.0, false, 1700001200), 0);
  // Key 77 rather than 0 marks this position as another owner's. After the round trip it must be
  // absent from the reopened document yet still present in the first.
  ASSERT_TRUE(doc.AddPositionByName("Proposal", 77));  // a result view's, under its own key
  ASSERT_EQ(doc.AddTrade("Proposal", "IBM", 1, 100.0, true, 1700000000), 0);

  // A 300-character column name checks that both the column lists and the width entries keyed by
  // it survive the file.
  const std::string longName(300, 'n');
  doc.SetColumns(1, {"Last", "Bid"});
  doc.SetColumns(2, {longName, "Ask"});
  doc.SetColumns(3, {"Max Gain-Loss"});
  doc.SetDecimalDigits(5);
  doc.SetDisplayOwnedOptionsOnly(true);
  doc.SetDisplayPositionColumns(false);
  doc.SetShowAllStrikes(1);
  doc.SetMirrorMode(true);  // Show options 0 and Sort options 3 with it
  doc.SetColumnWidth(1, "Last", "", 77);
  doc.SetColumnWidth(2, longName, "Delta", 140);
  auto* stored = dynamic_cast<StateTabView*>(doc.InsertChart(nullptr, TAB_KIND_POSITION_PERFORMANCE));
  ASSERT_NE(stored, nullptr);
  // The state holds a zero byte and 0xFF, so a round trip that stopped at a zero or treated the
  // bytes as text would not match.
  stored->state = {'s', 't', 'a', 't', 'e', 0, 0xFF};
  // This tab's kind does not store a state, so after reopening only the first inserted chart comes
  // back, at index 1.
  ASSERT_NE(doc.InsertChart(nullptr, TAB_KIND_3D_VOLATILITY), nullptr);

  const std::string path = (folder_.Path() / "round.vm").string();
  ASSERT_TRUE(doc.OnSaveDocument(path));
  // Read after saving, so it is the selection the file was written with.
  std::vector<tagSERIESSELECTION> savedSeries = doc.GetDocSeriesSelection();
  ASSERT_EQ(savedSeries.size(), 2u);
  // Cleared because the reopened document's own selection, compared with this below, does not
  // carry the engine's strike-list value.
  for (tagSERIESSELECTION& entry : savedSeries) entry.nReserved2 = 0;  // the engine's strike-list state stays out

  // Only the calls made while opening the second document are compared below.
  notes_.clear();
  RealEngineWindow& second = MakeWindow();
  CVelmoraDoc& reopened = *second.doc;
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  EXPECT_EQ(notes_, (std::vector<std::string>{"SetAsset", "SetSeriesSelection", "LoadPositions"}));
  EXPECT_TRUE(reopened.IsModified());
  EXPECT_EQ(reopened.GetAssetSymbol(), "IBM");
  EXPECT_EQ(reopened.GetDocSymbol(), "IBM");
  EXPECT_EQ(reopened.GetCompressionSettings(), (CCompressionSettings{0, 5, 0, 30}));
  EXPECT_EQ(reopened.GetPointValue(), 50.0);
  EXPECT_EQ(reopened.GetStrike(), 4);
  EXPECT_EQ(reopened.GetShowOptions(), 0);
  EXPECT_EQ(reopened.GetSortOptions(), 3);
  EXPECT_TRUE(reopened.GetMirrorMode());
  EXPECT_EQ(reopened.GetShowAllStrikes(), 1);
  EXPECT_EQ(reopened.GetDecimalDigits(), 5);
  EXPECT_TRUE(reopened.GetDisplayOwnedOptionsOnly());
  EXPECT_FALSE(reopened.GetDisplayPositionColumns());
  // Kinds 1 to 3 are the ones given columns above, including the long name under kind 2.
  for (int kind = 1; kind <= 3; ++kind) EXPECT_EQ(reopened.GetColumns(kind), doc.GetColumns(kind)) << kind;
  EXPECT_EQ(reopened.GetColumnWidths(), doc.GetColumnWidths());
  EXPECT_EQ(reopened.GetDocSeriesSelection(), savedSeries);

  // The positions: the document's own with their trades, not the other window's proposal.
  EXPECT_EQ(Trades(reopened, "Alpha"), Trades(doc, "Alpha"));
  EXPECT_EQ(Trades(reopened, "Beta"), Trades(doc, "Beta"));
  EXPECT_EQ(Trades(reopened, "Alpha").size(), 2u);
  // 0 means the reopened engine does not know the name at all. The first document still knows it
  // as a position.
  EXPECT_EQ(reopened.GetSymbolKind("Proposal"), 0);
  EXPECT_EQ(doc.GetSymbolKind("Proposal"), COLUMN_KIND_POSITION) << "saving left the proposal where it was";

  // The tab that stored its state is back with it; the one that declined is not.
  CVelmoraTabCtrl& tabs = second.view->TabCtrl();
  ASSERT_EQ(tabs.count(), 2);
  auto* restored = dynamic_cast<StateTabView*>(tabs.GetView(1));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->state, stored->state);
  // The first tab is the one shown after opening, not the restored chart.
  EXPECT_EQ(tabs.currentIndex(), 0);

  // Once the asset has a price, the engine holds the reopened series selection.
  source_.WaitIdle();
  source_.LastClone()->RaiseData(Quote(u"IBM", 102.0));
  std::vector<tagSERIESSELECTION> engineSeries;
  EXPECT_TRUE(WaitFor([&] { return reopened.GetSeriesSelection(engineSeries) && engineSeries.size() == 2; }));
  // Indexes only when both entries arrived, so a failed wait reports its failure without reading
  // past the vector.
  if (engineSeries.size() == 2) {
    EXPECT_EQ(engineSeries[0].strName, u"IBM");
    EXPECT_EQ(engineSeries[0].setMonths, (std::set<tagEXPIRYMONTH>{{2027, 1}, {2027, 2}}));
    EXPECT_EQ(engineSeries[1].setMonths, (std::set<tagEXPIRYMONTH>{{2027, 3}}));
  }
}

TEST_F(RealEngineDocumentFile, ASaveBeforeTheFirstPriceKeepsTheSeriesTheFileGaveTheDocument) {
  // IBM with the months 2026-12 and 2027-01; the data source sends no price, so the engine holds
  // the selection back for as long as the test runs.
  const tagDOCUMENTCONTENTS small = handwritten::SmallDocument();
  std::string file, why;
  // The file is made straight from the hand-written contents, not saved by a document, so the
  // series compared below come from the file alone.
  ASSERT_TRUE(MakeDocumentFile(small, file, why)) << why;
  const fs::path original = folder_.Path() / "original.vm";
  WriteWholeFile(original, file);

  CVelmoraDoc& doc = *MakeWindow().doc;
  ASSERT_TRUE(doc.OnOpenDocument(original.string()));
  // The source goes idle but never raises a price, so the document must save the series it read
  // rather than anything from the engine.
  source_.WaitIdle();
  const fs::path saved = folder_.Path() / "saved.vm";
  ASSERT_TRUE(doc.OnSaveDocument(saved.string()));
  tagDOCUMENTCONTENTS contents;
  ASSERT_TRUE(ReadDocumentFile(saved, contents, why)) << why;
  // The saved file gives back exactly the series that the original file held.
  EXPECT_EQ(contents.vSeries, small.vSeries);

  CVelmoraDoc& reopened = *MakeWindow().doc;
  ASSERT_TRUE(reopened.OnOpenDocument(saved.string()));
  EXPECT_EQ(reopened.GetDocSeriesSelection(), small.vSeries);
}

TEST_F(RealEngineDocumentFile, ADocumentWithoutPositionsStillStoresTheEnginesCounterAndACountOfZero) {
  CVelmoraDoc& doc = *MakeWindow().doc;
  ASSERT_TRUE(doc.CreateEngine());
  // A document must have an engine and a symbol before its positions can be listed and removed.
  ASSERT_TRUE(doc.SetSymbolSettings("IBM", {1, 1, 1, 15}, 0, 0, 1, 1.0));
  StringArray positions;
  doc.GetSymbolList(COLUMN_KIND_POSITION, positions, 0, nullptr);
  // Every position the engine lists is removed, so the save has none to write.
  for (const std::string& position : positions) ASSERT_TRUE(doc.RemovePositionByName(position.c_str()));
  const fs::path path = folder_.Path() / "empty.vm";
  ASSERT_TRUE(doc.OnSaveDocument(path.string()));

  tagDOCUMENTCONTENTS contents;
  std::string why;
  ASSERT_TRUE(ReadDocumentFile(path, contents, why)) << why;
  // With no positions, the stored block is 8 bytes: the counter in its first byte and a count of
  // zero in the last four.
  ASSERT_EQ(contents.vPositions.size(), 8u);
  EXPECT_GE(contents.vPositions[0], 1) << "the counter, never below 1";
  EXPECT_EQ(Bytes(contents.vPositions.begin() + 4, contents.vPositions.end()), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(contents.nDecimalDigits, 3) << "never given its digits, the document stores the 3 its grids show";
}

}  // namespace
