// The Display page on live data: a document whose engine selected the real data source, which starts
// the data manager program on loopback; the page lists the expiration months of the data manager's
// equity, earliest first, and ticks the earliest only for a new document.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <chrono>

#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/app/formatsymbol/SheetDriver.h"
#include "tests/support/LiveDataManagerEngine.h"

namespace {

using sheettest::Sheet;

class DisplayPageIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    // A US English default, so the month names parse with the "MMMM yyyy" pattern used below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The process id goes into the name so that runs happening at the same time do not share one
    // data manager.
    live_.Start(DATA_MANAGER_PROGRAM, "sheettest" + std::to_string(::getpid()));
  }
  void TearDown() override {
    // The document is destroyed while the data manager program is still running. Stop comes after.
    doc_.reset();
    live_.Stop();
  }

  testmodal::PromptingApplication app_;
  LiveDataManagerEngine live_;
  std::unique_ptr<CVelmoraDoc> doc_;
};

TEST_F(DisplayPageIntegration, TheDisplayPageListsTheMonthsOfTheDataManagersEquity) {
  auto provider =
      std::make_shared<CManagerEngineProvider>([this] { return &live_.Manager(); }, [] { return std::u16string(u"Korvane"); });
  doc_ = std::make_unique<CVelmoraDoc>(provider);
  doc_->SetEmbedded(true);
  ASSERT_TRUE(doc_->OnNewDocument());

  std::vector<std::pair<std::string, bool>> rows;
  testmodal::RunModal(
      [this] { return doc_->ShowFormatSymbolSheet(FSP_SYMBOL, nullptr); },
      [&](QDialog& dialog) {
        Sheet sheet{dialog};
        sheet.TypeSymbol("IBM");
        sheet.ClickTab(2);
        // Events are processed in 50 ms slices until the list has rows or 60 seconds pass. Rows
        // are then read either way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (sheet.Expirations()->topLevelItemCount() == 0 && std::chrono::steady_clock::now() < deadline)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        rows = sheet.Rows();
        EXPECT_EQ(dialog.findChild<QLabel*>("Loading"), nullptr) << "the list arrived";
        sheet.Cancel();
      });

  ASSERT_GE(rows.size(), 2u) << "the equity trades several months";
  QDate previous;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QDate month = QLocale().toDate(QString::fromStdString(rows[i].first), QStringLiteral("MMMM yyyy"));
    ASSERT_TRUE(month.isValid()) << rows[i].first;
    if (i > 0) {
      // Strictly ascending, so the months are both sorted and never repeated.
      EXPECT_GT(month, previous) << "months in ascending order, each once";
    }
    EXPECT_EQ(rows[i].second, i == 0) << "a new symbol's earliest month alone is ticked";
    previous = month;
  }
  // The latest month listed is no earlier than the first day of the previous month.
  EXPECT_GE(previous, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1))
      << "months of the simulated market around today";
}

}  // namespace
