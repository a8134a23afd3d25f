// The "Symbol" page's "Lookup" button opens the "Symbol Lookup" dialog on the page's own clone of the
// document's data source; the symbol taken with OK lands in the page and becomes the document's.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <vector>

#include "app/lookup/SymbolLookupDlg.h"
#include "app/lookup/SymbolLookupDlgRunner.h"
#include "tests/app/formatsymbol/SheetFixture.h"
#include "tests/app/lookup/LookupDialogControls.h"

namespace {

using lookupdialog::Controls;

// The dialog's runner, noting the source the page gave it.
class NotingRunner final : public ISymbolLookupRunner {
 public:
  SymbolLookupOutcome RunLookup(IDataVendor* pSource, QWidget* pParent) override {
    sources.push_back(pSource);
    return m_runner.RunLookup(pSource, pParent);
  }
  std::vector<IDataVendor*> sources;

 private:
  CSymbolLookupDlgRunner m_runner;
};

class SymbolPageLookup : public sheettest::SheetFixture {};

}  // namespace

TEST_F(SymbolPageLookup, TheChosenSymbolFillsThePageAndBecomesTheDocuments) {
  auto pRunner = std::make_shared<NotingRunner>();
  SetSymbolLookupRunner(pRunner);
  const bool confirmed = NewDocument([&](sheettest::Sheet& sheet) {
    ASSERT_TRUE(sheet.Lookup()->isEnabled());
    QPushButton* pPageLookup = sheet.Lookup();
    testmodal::RunModal([&] { QTest::mouseClick(pPageLookup, Qt::LeftButton); return 0; }, [&](QDialog& dialog) {
      auto* pDialog = dynamic_cast<CSymbolLookupDlg*>(&dialog);
      ASSERT_NE(pDialog, nullptr) << "the lookup dialog is what opens";
      ASSERT_EQ(pRunner->sources.size(), 1u);
      auto* pClone = static_cast<FakeDataVendor*>(pRunner->sources[0]);
      Controls c(dialog);
      QTest::keyClicks(c.search, "corp");
      QTest::mouseClick(c.lookup, Qt::LeftButton);
      EXPECT_EQ(pClone->Calls().back(), "LookupSymbol(corp)") << "the page's clone looks up";
      const long nId = pDialog->LookupId();
      pClone->RaiseLookupResult(u"MSFT", u"http://h/m", u"Microsoft Corp", nId);
      pClone->RaiseLookupResult(u"IBM", u"http://h/i", u"International Business Machines Corp", nId);
      pClone->RaiseLookupResult(u"", u"", u"", nId);
      ASSERT_TRUE(lookupdialog::WaitCaption(c, "Found 2 items:"));
      c.ClickRow(1);
      QTest::mouseClick(c.ok, Qt::LeftButton);
    });
    EXPECT_EQ(sheet.Symbol()->currentText(), "IBM");
    sheet.Ok();
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(doc_->GetAssetSymbol(), "IBM");
}
