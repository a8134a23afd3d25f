#pragma once
// A document on the real engine whose data source is the fake one: its asset is IBM, quoted with
// bid 100.5, ask 101.5 and last 101, and the message boxes go to a scripted prompt. Positions and
// trades are added through the document as the grids would.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"
#include "engine/manager/EngineManager.h"
#include "engine/positions/Trade.h"
#include "marketdata/contract/VendorEnums.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/support/FakeDataVendor.h"

class QuotedDocument : public ::testing::Test {
 protected:
  static constexpr double kBid = 100.5;
  static constexpr double kAsk = 101.5;
  static constexpr double kLast = 101.0;

  void SetUp() override {
    ASSERT_EQ(manager_.Initialize(), 1);
    ASSERT_EQ(manager_.RegisterDataSource(&source_), 1);
    auto provider = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                             [] { return std::u16string(u"TestFeed"); });
    doc_ = std::make_unique<CVelmoraDoc>(provider);
    ASSERT_TRUE(doc_->CreateEngine());
    doc_->SetDecimalDigits(2);
    ASSERT_EQ(doc_->Engine()->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
    source_.WaitIdle();
    FakeDataVendor* pClone = source_.LastClone();
    ASSERT_NE(pClone, nullptr);
    tagsFundamentalData quote;
    quote.strSymbol = u"IBM";
    quote.tTime = 1781179200;
    quote.dLast = kLast;
    quote.dBid = kBid;
    quote.dAsk = kAsk;
    quote.dwMask = FD_TIME | FD_LAST | FD_BID | FD_ASK;
    pClone->RaiseData(quote);
    pClone->RaiseEndData();
    pClone->WaitIdle();
    ASSERT_TRUE(WaitFor([&] {
      double dLast = 0.0;
      return doc_->GetOutputDouble(COLUMN_KIND_ASSET, "IBM", "Last", "Last", &dLast, 0, true) && dLast == kLast;
    })) << "the quote reached the engine";
  }

  void TearDown() override {
    doc_.reset();
    source_.WaitIdle();
    manager_.UnregisterDataSource(&source_);
  }

  template <typename Predicate>
  static bool WaitFor(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // A position with these trades, added as the user would have recorded them.
  void AddPosition(const char* pszPosition, const std::vector<tagTRADE>& trades) {
    ASSERT_TRUE(doc_->AddPositionByName(pszPosition, 0));
    ASSERT_TRUE(doc_->SetPositionTrades(pszPosition, trades));
  }
  std::vector<tagTRADE> EngineTrades(const char* pszPosition) {
    std::vector<tagTRADE> trades;
    doc_->GetPositionTrades(pszPosition, trades);
    return trades;
  }

  testmodal::PromptingApplication app_;
  CEngineManager manager_;
  FakeDataVendor source_{u"TestFeed"};
  std::unique_ptr<CVelmoraDoc> doc_;
};
