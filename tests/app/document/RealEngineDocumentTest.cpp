// A document on the real engine with a scripted data source: the document's engine instance takes a
// clone of the source registered under the name it asks for and connects it, the engine's change
// events reach a view of the document through the proxy's Qt timer, and clearing the document
// gives the clone back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "engine/manager/EngineManager.h"
#include "engine/positions/Trade.h"
#include "engine/protocol/EngineEvents.h"
#include "tests/app/document/RecordingView.h"
#include "tests/support/FakeDataVendor.h"

namespace {

bool HasCall(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class RealEngineDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(manager_.Initialize(), 1);
    ASSERT_EQ(manager_.RegisterDataSource(&source_), 1);
  }
  void TearDown() override {
    doc_.reset();
    source_.WaitIdle();
    manager_.UnregisterDataSource(&source_);
  }

  // Runs the Qt event loop until the view got the update or ten seconds passed.
  bool WaitForUpdate(const RecordingView& view, int nCode) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::pair<long, int> wanted{HINT_ENGINE_EVENT, nCode};
    while (std::find(view.updates.begin(), view.updates.end(), wanted) == view.updates.end()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
  }

  CEngineManager manager_;
  FakeDataVendor source_{u"TestFeed"};
  std::unique_ptr<CVelmoraDoc> doc_;
};

TEST_F(RealEngineDocument, ANewDocumentConnectsAClonedSourceAndItsEngineEventsReachItsViews) {
  auto provider = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                           [] { return std::u16string(u"testfeed"); });
  doc_ = std::make_unique<CVelmoraDoc>(provider);
  doc_->SetEmbedded(true);  // made for another program: no "Format Symbol" sheet
  RecordingView view;
  view.SetDocument(doc_.get());
  ASSERT_TRUE(doc_->OnNewDocument());

  source_.WaitIdle();
  ASSERT_EQ(source_.LiveClones(), 1) << "the instance took a clone of the source named (case ignored)";
  EXPECT_TRUE(HasCall(source_.LastClone()->Calls(), "Connect(7)"));

  ASSERT_TRUE(doc_->AddPositionByName("Pos1", 0));
  EXPECT_TRUE(doc_->IsModified());
  ASSERT_EQ(doc_->AddTrade("Pos1", "IBM", 2, 101.25, true, 1700000000), 0);
  std::vector<tagTRADE> trades;
  ASSERT_TRUE(doc_->GetPositionTrades("Pos1", trades));
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0], (tagTRADE{2, 101.25, 1, 1700000000, u"IBM"}));
  EXPECT_EQ(doc_->GetSymbolKind("Pos1"), COLUMN_KIND_POSITION);

  EXPECT_TRUE(WaitForUpdate(view, ENGINE_EVENT_POSITION_SYMBOLS));
  EXPECT_TRUE(WaitForUpdate(view, ENGINE_EVENT_POSITION_VALUES));

  doc_->DeleteContents();
  source_.WaitIdle();
  EXPECT_EQ(source_.LiveClones(), 0);
  EXPECT_EQ(doc_->GetSymbolKind("Pos1"), 0);
}

TEST_F(RealEngineDocument, AnUnknownDataSourceNameLeavesTheDocumentWithAnEngineButNoSource) {
  auto provider = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                           [] { return std::u16string(u"Nobody"); });
  doc_ = std::make_unique<CVelmoraDoc>(provider);
  doc_->SetEmbedded(true);
  ASSERT_TRUE(doc_->OnNewDocument());
  source_.WaitIdle();
  EXPECT_EQ(source_.LiveClones(), 0);
  StringArray columns;
  EXPECT_TRUE(doc_->GetColumnNames(COLUMN_KIND_ASSET, columns, true));
  EXPECT_NE(std::find(columns.begin(), columns.end(), "Last"), columns.end());
}

// A holding counts its units in an int. At 2147483647 units of IBM the engine refuses, through each
// operation of the document that changes trades, whatever would take the holding further: nothing
// changes and the document is not marked modified. A sale is still taken.
TEST_F(RealEngineDocument, NoTradeOperationTakesAHoldingPastTheLargestCount) {
  auto provider = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                           [] { return std::u16string(u"Nobody"); });
  doc_ = std::make_unique<CVelmoraDoc>(provider);
  ASSERT_TRUE(doc_->CreateEngine());
  ASSERT_TRUE(doc_->AddPositionByName("Pos1", 0));
  const std::vector<tagTRADE> kFull{tagTRADE{2147483647 - 10, 99.0, 1, 1700000000, u"IBM"},
                                    tagTRADE{10, 100.0, 0, 1700000060, u"IBM"},
                                    tagTRADE{20, 101.0, 1, 1700000120, u"IBM"}};
  ASSERT_TRUE(doc_->SetPositionTrades("Pos1", kFull));
  std::vector<tagTRADE> vPastCount = kFull;
  vPastCount.push_back(tagTRADE{1, 101.0, 1, 1700000180, u"IBM"});
  struct {
    const char* what;
    std::function<bool()> refused;
  } const kCases[] = {
      {"a buy of 1 added", [&] { return doc_->AddTrade("Pos1", "IBM", 1, 101.0, true, 1700000180) == -1; }},
      {"a list one past set", [&] { return !doc_->SetPositionTrades("Pos1", vPastCount); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    doc_->SetModifiedFlag(false);
    EXPECT_TRUE(c.refused());
    EXPECT_FALSE(doc_->IsModified());
    std::vector<tagTRADE> trades;
    ASSERT_TRUE(doc_->GetPositionTrades("Pos1", trades));
    EXPECT_EQ(trades, kFull);
  }
  // A new position whose trades would pass the count is made without them.
  std::vector<int> results;
  ASSERT_TRUE(doc_->AddPositions({{"Pos2", 0, vPastCount, true}}, results));
  EXPECT_EQ(results, std::vector<int>{NEW_POSITION_WITHOUT_TRADES});
  std::vector<tagTRADE> trades{kFull.front()};
  ASSERT_TRUE(doc_->GetPositionTrades("Pos2", trades));
  EXPECT_TRUE(trades.empty());

  doc_->SetModifiedFlag(false);
  EXPECT_EQ(doc_->AddTrade("Pos1", "IBM", 1, 102.0, false, 1700000240), 3) << "a sale";
  EXPECT_TRUE(doc_->IsModified());
}

}  // namespace
