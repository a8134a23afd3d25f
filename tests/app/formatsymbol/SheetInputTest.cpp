// What the user types into the "Format Symbol" sheet: refused input keeps the sheet on its page with
// the message that says why and changes nothing once cancelled; the symbol history and the symbols of
// lookups in the profile; "Set default" changing the next new document's settings only.

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>

#include "app/formatsymbol/DataCompressionPage.h"
#include "app/formatsymbol/SymbolPage.h"
#include "tests/app/formatsymbol/SheetFixture.h"

namespace {

using namespace sheettest;

class SheetInput : public SheetFixture {
 protected:
  // app_ keeps every message text shown, so a new message is found by comparing counts before and
  // after.
  std::vector<std::string> Messages() const { return app_.Texts(); }
  // Yields no value when the entry is absent, which the refused-input test uses to show nothing
  // was written.
  std::optional<std::vector<std::uint8_t>> Binary(const char* entry) {
    return app_.Profile().GetProfileBinary("Settings", entry);
  }
  // A new document whose symbol the user types and confirms.
  bool ApplySymbol(const char* typed) {
    return NewDocument([typed](Sheet& sheet) {
      sheet.TypeSymbol(typed);
      sheet.Ok();
    });
  }
};

// Each case types into a new document, presses Ok and expects exactly one new message, the sheet
// still open on the given page, and nothing stored after cancelling.
TEST_F(SheetInput, RefusedInputKeepsTheSheetOnItsPageAndCancelChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(Sheet&)> enter;
    const char* message;
    int page;
  };
  // Builds a case's input: the symbol and the point value, both on the Symbol page.
  const auto symbolAndPointValue = [](const char* symbol, const char* pointValue) {
    return [=](Sheet& sheet) {
      sheet.TypeSymbol(symbol);
      sheet.Type(sheet.PointValue(), pointValue);
    };
  };
  // Point values outside 1 to 10000 are refused whether fractional or too large; the strikes,
  // minutes and seconds cases each open their own page first.
  const Case cases[] = {
      {"empty symbol", symbolAndPointValue("", "1"), CSymbolPage::kEmptySymbolMessage, 0},
      {"symbol with a blank", symbolAndPointValue("ES H5", "1"), "Futures data is temporarily unavailable.", 0},
      {"point value abc", symbolAndPointValue("IBM", "abc"), "Please enter a number.", 0},
      {"point value 0.5", symbolAndPointValue("IBM", "0.5"), "Please enter a number between 1 and 10000.", 0},
      {"point value 20000", symbolAndPointValue("IBM", "20000"), "Please enter a number between 1 and 10000.", 0},
      {"strikes x",
       [](Sheet& sheet) {
         sheet.TypeSymbol("IBM");
         sheet.ClickTab(2);
         sheet.Type(sheet.Strikes(), "x");
       },
       "Please enter an integer.", 2},
      {"intra-day minutes 0",
       [](Sheet& sheet) {
         sheet.TypeSymbol("IBM");
         sheet.ClickTab(1);
         // The Minutes box can be typed into only after Intra-day is chosen.
         sheet.Button("Intra-day")->click();
         sheet.Type(sheet.Minutes()->lineEdit(), "0");
       },
       CDataCompressionPage::kMinutesMessage, 1},
      {"calculation seconds 0",
       [](Sheet& sheet) {
         sheet.TypeSymbol("IBM");
         sheet.ClickTab(1);
         // The Seconds box is enabled only once "Calculate every" is chosen.
         sheet.Button("Calculate every")->click();
         sheet.Type(sheet.Find<QLineEdit>("Seconds"), "0");
       },
       CDataCompressionPage::kSecondsMessage, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // app_ keeps its messages across cases, so each case counts from where the last one ended.
    const std::size_t shown = Messages().size();
    const bool created = NewDocument([&](Sheet& sheet) {
      c.enter(sheet);
      sheet.Ok();
      ASSERT_EQ(Messages().size(), shown + 1);
      EXPECT_EQ(Messages().back(), c.message);
      EXPECT_TRUE(sheet.dialog.isVisible());
      EXPECT_EQ(sheet.Page(), c.page);
      if (c.page == 0) {
        sheet.ClickTab(1);
        // A refused Symbol page also blocks leaving it by tab.
        EXPECT_EQ(sheet.Page(), 0) << "the page cannot be left either";
      }
      sheet.Cancel();
    });
    EXPECT_FALSE(created) << "cancelling abandons the new document";
    EXPECT_EQ(doc_->GetAssetSymbol(), "");
    EXPECT_EQ(app_.Profile().GetProfileString("Settings", "LastSymbol", "<none>"), "<none>");
    EXPECT_FALSE(Binary("LastSymbols").has_value());
    // The document is released before counting clones, so its engine clone is given back too and
    // none stay live.
    doc_.reset();
    source_.WaitIdle();
    EXPECT_EQ(source_.LiveClones(), 0);
  }
}

TEST_F(SheetInput, ASymbolAlreadyInTheHistoryKeepsItsPlace) {
  app_.Profile().WriteProfileBinary("Settings", "LastSymbols", ArrayImage({"MSFT", "AAPL", "IBM"}));
  ASSERT_TRUE(NewDocument([](Sheet& sheet) {
    QComboBox* box = sheet.Symbol();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0).toStdString(), "MSFT");
    EXPECT_EQ(box->itemText(2).toStdString(), "IBM");
    // Typed in lower case, the symbol matches IBM in the history, which keeps its third place with
    // no duplicate added.
    sheet.TypeSymbol("ibm");
    sheet.Ok();
  }));
  EXPECT_EQ(Binary("LastSymbols"), ArrayImage({"MSFT", "AAPL", "IBM"}));
  EXPECT_EQ(app_.Profile().GetProfileString("Settings", "LastSymbol"), "IBM");
}

TEST_F(SheetInput, ASixteenthSymbolDropsTheOldestAndANewDocumentStartsFromTheLastSymbol) {
  std::vector<std::string> fifteen;
  // S101 to S115 fill the history to fifteen.
  for (int i = 1; i <= 15; ++i) fifteen.push_back("S" + std::to_string(100 + i));
  app_.Profile().WriteProfileBinary("Settings", "LastSymbols", ArrayImage(fifteen));
  ASSERT_TRUE(ApplySymbol("NEW"));
  std::vector<std::string> expected{"NEW"};
  // NEW goes first and S115, the oldest, drops off, keeping fifteen entries: NEW, then S101 to
  // S114.
  expected.insert(expected.end(), fifteen.begin(), fifteen.end() - 1);
  EXPECT_EQ(Binary("LastSymbols"), ArrayImage(expected));

  // The next new document's symbol box starts from LastSymbol, NEW.
  NewDocument([](Sheet& sheet) {
    EXPECT_EQ(sheet.Symbol()->currentText().toStdString(), "NEW");
    sheet.Cancel();
  });
}

TEST_F(SheetInput, LookupsMergeTheirSymbolsIntoTheProfileInHashOrder) {
  auto lookup = std::make_shared<ScriptedLookup>();
  // Hashes as signed numbers: AAPL -1051896912, IBM -667577498, MSFT 1345828547, DPML and NFEH
  // both 1437131624 (lookup2 of the bytes, worked out apart from the program).
  lookup->outcomes = {{false, "", {}}, {true, "AAPL", {"MSFT", "IBM", "AAPL"}}, {true, "DPML", {"DPML", "NFEH"}}};
  SetSymbolLookupRunner(lookup);
  app_.Profile().WriteProfileBinary("Settings", "Symbols", ArrayImage({"MSFT", "IBM"}));
  NewDocument([&](Sheet& sheet) {
    ASSERT_TRUE(sheet.Lookup()->isEnabled());
    sheet.Lookup()->click();
    // Sorted by the signed hashes above, ascending, the stored MSFT, IBM becomes IBM, MSFT.
    EXPECT_EQ(Binary("Symbols"), ArrayImage({"IBM", "MSFT"})) << "a cancelled lookup still rewrites the list";
    EXPECT_EQ(sheet.Symbol()->currentText().toStdString(), "");

    sheet.Lookup()->click();
    // The chosen symbol fills the box, and AAPL, with the lowest hash, goes first.
    EXPECT_EQ(sheet.Symbol()->currentText().toStdString(), "AAPL");
    EXPECT_EQ(Binary("Symbols"), ArrayImage({"AAPL", "IBM", "MSFT"}));

    sheet.Lookup()->click();
    EXPECT_EQ(Binary("Symbols"), ArrayImage({"AAPL", "IBM", "MSFT", "DPML"})) << "the first of one hash stays";
    ASSERT_EQ(lookup->sources.size(), 3u);
    // Clone Ids count up, and the Symbol page's clone is made just before the Display page's, so
    // its Id is one less.
    EXPECT_EQ(static_cast<FakeDataVendor*>(lookup->sources[0])->Id(), source_.LastClone()->Id() - 1)
        << "the lookup runs over the Symbol page's clone";
    sheet.Cancel();
  });
}

// The pages' guiding texts read as plain English.
TEST_F(SheetInput, TheCompressionPageSaysWhatItsTimerIsFor) {
  NewDocument([](Sheet& sheet) {
    sheet.TypeSymbol("IBM");
    sheet.ClickTab(1);
    QStringList shown;
    // Only visible labels are gathered, which are those of the Compression page now shown.
    for (const QLabel* label : sheet.dialog.findChildren<QLabel*>())
      if (label->isVisible()) shown << label->text();
    EXPECT_TRUE(shown.contains("Set a timer to determine when to calculate the theoretical values"))
        << shown.join(" | ").toStdString();
    sheet.Cancel();
  });
}

TEST_F(SheetInput, WithoutALookupTheButtonIsDisabled) {
  // TearDown clears the lookup runner and this test sets none, so the button is disabled.
  NewDocument([](Sheet& sheet) {
    EXPECT_FALSE(sheet.Lookup()->isEnabled());
    sheet.Cancel();
  });
}

TEST_F(SheetInput, SetDefaultThenCancelChangesOnlyTheNextNewDocument) {
  const bool created = NewDocument([](Sheet& sheet) {
    sheet.TypeSymbol("IBM");
    sheet.ClickTab(1);
    // With an empty profile, Seconds holds 15 but stays disabled while "Calculate real-time" is
    // chosen.
    EXPECT_TRUE(sheet.Button("Daily")->isChecked()) << "an empty profile's defaults";
    EXPECT_EQ(sheet.Minutes()->currentText().toStdString(), "1");
    EXPECT_TRUE(sheet.Button("Calculate real-time")->isChecked());
    EXPECT_EQ(sheet.Find<QLineEdit>("Seconds")->text().toStdString(), "15");
    EXPECT_FALSE(sheet.Find<QLineEdit>("Seconds")->isEnabled());
    sheet.Button("Intra-day")->click();
    sheet.Type(sheet.Minutes()->lineEdit(), "15");
    sheet.Button("Calculate every")->click();
    sheet.Type(sheet.Find<QLineEdit>("Seconds"), "30");
    // Each page's Set default stores that page's current values; the Cancel below leaves them
    // stored.
    sheet.Button("Set default")->click();
    sheet.ClickTab(2);
    sheet.Type(sheet.Strikes(), "7");
    sheet.Button("Show puts")->click();
    sheet.SortBy()->setCurrentIndex(4);
    sheet.Button("All strikes")->click();
    sheet.Button("Set default")->click();
    sheet.Cancel();
  });
  EXPECT_FALSE(created);

  // A fresh document object already reads the stored defaults before any sheet runs.
  doc_ = DocumentObject();
  EXPECT_EQ(doc_->GetCompressionSettings(), (CCompressionSettings{INTRA_DAY, 15, 0, 30}));
  EXPECT_EQ(doc_->GetStrike(), 7);
  EXPECT_EQ(doc_->GetShowOptions(), 2);
  EXPECT_EQ(doc_->GetSortOptions(), 4);
  EXPECT_EQ(doc_->GetShowAllStrikes(), 1);
  NewDocument([](Sheet& sheet) {
    sheet.TypeSymbol("IBM");
    sheet.ClickTab(1);
    EXPECT_TRUE(sheet.Button("Intra-day")->isChecked());
    EXPECT_EQ(sheet.Minutes()->currentText().toStdString(), "15");
    sheet.ClickTab(2);
    EXPECT_EQ(sheet.Strikes()->Text().toStdString(), "7");
    // The stored All strikes default keeps the Strikes box disabled in the next sheet.
    EXPECT_FALSE(sheet.Strikes()->isEnabled());
    EXPECT_TRUE(sheet.Button("Show puts")->isChecked());
    sheet.Cancel();
  });
}

}  // namespace
