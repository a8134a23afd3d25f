// A document on the index $SPX, saved and opened again in a program that has just started: the real
// document, engine and data source, with the data manager program on loopback. An opened document
// hands the engine the series selection it was saved with and never asks the index's series list
// first, as a new document does; it still shows the option rows of the month it was saved with.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "app/vmfile/DocumentFile.h"
#include "columns/base/ColumnKinds.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/LiveDataManagerEngine.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(30);
constexpr char kExpirationColumn[] = "Expiration Date";

// A month the simulated market's index root trades whatever today is: it lists the six monthly
// expirations from the first one not yet past, so the month after next is always among them, also
// when the data manager's local date is a day away from UTC.
tagEXPIRYMONTH MonthAfterNext() {
  const std::time_t tNow = std::time(nullptr);
  std::tm now{};
  ::gmtime_r(&tNow, &now);
  const int nMonths = (now.tm_year + 1900) * 12 + now.tm_mon + 2;
  return {static_cast<std::uint16_t>(nMonths / 12), static_cast<std::uint16_t>(nMonths % 12 + 1)};
}

// The calendar month of an expiration (encoded as midnight UTC of its date).
tagEXPIRYMONTH MonthOf(std::int32_t tExpiration) {
  const std::time_t tWhen = tExpiration;
  std::tm when{};
  ::gmtime_r(&tWhen, &when);
  return {static_cast<std::uint16_t>(when.tm_year + 1900), static_cast<std::uint16_t>(when.tm_mon + 1)};
}

class ReopenedIndexDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    live_.Start(DATA_MANAGER_PROGRAM, "reopentest" + std::to_string(::getpid()));
  }
  void TearDown() override {
    saved_.reset();
    reopened_.reset();
    live_.Stop();
  }

  std::unique_ptr<CVelmoraDoc> NewDocument() {
    auto provider = std::make_shared<CManagerEngineProvider>([this] { return &live_.Manager(); },
                                                             [] { return std::u16string(u"Korvane"); });
    return std::make_unique<CVelmoraDoc>(provider);
  }

  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  // Option rows are shown, each expiring in the month.
  static bool ShowsOptionsOf(CVelmoraDoc& doc, const tagEXPIRYMONTH& month) {
    StringArray rows;
    if (!doc.GetSymbolList(COLUMN_KIND_OPTION, rows, 0, nullptr) || rows.empty()) return false;
    doc.SetActiveSymbols(COLUMN_KIND_OPTION, rows);
    for (const std::string& row : rows) {
      CValueRecord record;
      if (!doc.GetFieldValue(COLUMN_KIND_OPTION, row.c_str(), kExpirationColumn, record, 0, true) ||
          !record.IsCurrent() || record.Values().IsEmpty() ||
          MonthOf(record.Values().GetAt(0).IntValue()) != month) {
        return false;
      }
    }
    return true;
  }

  DocumentTestApp app_;
  LiveDataManagerEngine live_;
  TempFolder folder_;
  std::unique_ptr<CVelmoraDoc> saved_;
  std::unique_ptr<CVelmoraDoc> reopened_;
};

TEST_F(ReopenedIndexDocument, AReopenedIndexDocumentShowsTheOptionsOfItsMonth) {
  const tagEXPIRYMONTH month = MonthAfterNext();
  // The document as the user left it in an earlier run: $SPX with that month ticked on the "Display"
  // page. This run has not asked for the index's series, as a program that has just started has not.
  saved_ = NewDocument();
  ASSERT_TRUE(saved_->CreateEngine());
  ASSERT_TRUE(saved_->SetSymbolSettings("$SPX", {1, 1, 1, 15}, 0, 0, 3, 1.0));
  tagSERIESSELECTION series;
  series.strName = u"SPX";
  series.setMonths = {month};
  series.nStrikes = 3;
  saved_->SetSeriesSelection({series});
  const fs::path path = folder_.Path() / "index.vm";
  ASSERT_TRUE(saved_->OnSaveDocument(path.string()));
  saved_.reset();

  tagDOCUMENTCONTENTS contents;
  std::string why;
  ASSERT_TRUE(ReadDocumentFile(path, contents, why)) << why;
  ASSERT_EQ(contents.strAssetSymbol, "$SPX");
  ASSERT_EQ(contents.vSeries.size(), 1u);
  ASSERT_EQ(contents.vSeries[0].setMonths, (std::set<tagEXPIRYMONTH>{month}));

  reopened_ = NewDocument();
  ASSERT_TRUE(reopened_->OnOpenDocument(path.string()));
  EXPECT_EQ(reopened_->GetAssetSymbol(), "$SPX");
  reopened_->SetActiveIndicators(COLUMN_KIND_OPTION, {kExpirationColumn});
  EXPECT_TRUE(WaitFor([&] { return ShowsOptionsOf(*reopened_, month); }))
      << "no option rows of " << month.wYear << "-" << month.wMonth << " in the reopened document";
}

}  // namespace
