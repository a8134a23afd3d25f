#pragma once
// A document of the real engine whose data source is the scripted one, and the runs of its "Format
// Symbol" sheet. The document's engine holds the family's first clone; while the sheet runs the
// Symbol page holds the next and the Display page the last.

#include <gtest/gtest.h>

#include <QLocale>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "app/formatsymbol/SymbolLookupRunner.h"
#include "engine/manager/EngineManager.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/app/formatsymbol/SheetDriver.h"
#include "tests/support/FakeDataVendor.h"

namespace sheettest {

inline tagEXPIRYMONTH M(int year, int month) {
  return {static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month)};
}

inline tagSERIESSELECTION Series(std::u16string name, std::set<tagEXPIRYMONTH> months, int strikes = 0) {
  tagSERIESSELECTION series;
  series.strName = std::move(name);
  series.setMonths = std::move(months);
  series.nStrikes = strikes;
  return series;
}

// Two roots of IBM: January, March and June 2027, and January and February 2027 with a placeholder.
inline tagSERIESLIST TwoRootList(std::u16string symbol = u"IBM") {
  tagSERIESLIST list;
  list.strSymbol = std::move(symbol);
  list.Add(Series(u"IBM", {M(2027, 3), M(2027, 1), M(2027, 6)}));
  list.Add(Series(u"IBM1", {M(2027, 2), M(2027, 1), M(0, 0)}));
  return list;
}

// A lookup that answers from a script, one outcome per run, and notes the source it was given.
class ScriptedLookup final : public ISymbolLookupRunner {
 public:
  SymbolLookupOutcome RunLookup(IDataVendor* pSource, QWidget*) override {
    sources.push_back(pSource);
    if (outcomes.empty()) return {};
    SymbolLookupOutcome outcome = outcomes.front();
    outcomes.erase(outcomes.begin());
    return outcome;
  }
  std::vector<SymbolLookupOutcome> outcomes;
  std::vector<IDataVendor*> sources;
};

// Root name, months and strikes of each series, the parts the sheet decides.
using Selection = std::vector<std::tuple<std::u16string, std::set<tagEXPIRYMONTH>, int>>;

inline const Selection kIbmSelection = {{u"IBM", {M(2027, 1), M(2027, 3)}, 5}, {u"IBM1", {M(2027, 1)}, 5}};

class SheetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(manager_.Initialize(), 1);
    ASSERT_EQ(manager_.RegisterDataSource(&source_), 1);
  }
  void TearDown() override {
    doc_.reset();
    source_.WaitIdle();
    manager_.UnregisterDataSource(&source_);
    SetSymbolLookupRunner(nullptr);
  }

  std::unique_ptr<CVelmoraDoc> DocumentObject() {
    auto provider = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                             [] { return std::u16string(u"testfeed"); });
    return std::make_unique<CVelmoraDoc>(provider);
  }
  // A new document: its sheet runs drive; the answer is the document's creation.
  bool NewDocument(const std::function<void(Sheet&)>& drive) {
    doc_ = DocumentObject();
    return testmodal::RunModal([this] { return doc_->OnNewDocument(); },
                               [&drive](QDialog& dialog) {
                                 Sheet sheet{dialog};
                                 drive(sheet);
                               });
  }
  bool RunSheet(int page, const std::function<void(Sheet&)>& drive) {
    return testmodal::RunModal([this, page] { return doc_->ShowFormatSymbolSheet(page, nullptr); },
                               [&drive](QDialog& dialog) {
                                 Sheet sheet{dialog};
                                 drive(sheet);
                               });
  }
  // The Display page's clone (the family's last) gets a series list.
  void RaiseList(const tagSERIESLIST& list) {
    source_.LastClone()->RaiseSeriesInfo(list);
    source_.WaitIdle();
    Deliver();
  }
  // A quote of the asset on the engine's clone: the engine then builds a selection it was given.
  void QuoteAsset(double last) {
    tagsFundamentalData quote;
    quote.strSymbol = u"IBM";
    quote.tTime = 1800000000;
    quote.dLast = last;
    quote.dwMask = FD_TIME | FD_LAST;
    engineClone_->RaiseData(quote);
    engineClone_->RaiseEndData();
    source_.WaitIdle();
  }
  // The engine's selection once it settled (it is built when a quote has come).
  Selection EngineSelection() {
    Selection selection;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<tagSERIESSELECTION> series;
    for (;;) {
      doc_->GetSeriesSelection(series);
      if (!series.empty() || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const tagSERIESSELECTION& entry : series)
      selection.emplace_back(entry.strName, entry.setMonths, entry.nStrikes);
    return selection;
  }
  // A document of IBM, point value 250, whose selection is January and March 2027 of root IBM and
  // January of IBM1, 5 strikes, as the sheet made it.
  void MakeIbmDocument() {
    ASSERT_TRUE(NewDocument([this](Sheet& sheet) {
      sheet.TypeSymbol("ibm");
      sheet.Type(sheet.PointValue(), "250");
      sheet.ClickTab(2);
      RaiseList(TwoRootList());
      sheet.ToggleRow(2);
      sheet.Type(sheet.Strikes(), "5");
      sheet.Ok();
    }));
    engineClone_ = source_.LastClone();
    QuoteAsset(150.0);
    ASSERT_EQ(EngineSelection(), kIbmSelection) << "the engine built the selection once the quote came";
  }

  testmodal::PromptingApplication app_;
  CEngineManager manager_;
  FakeDataVendor source_{u"TestFeed"};
  FakeDataVendor* engineClone_ = nullptr;
  std::unique_ptr<CVelmoraDoc> doc_;
};


}  // namespace sheettest
