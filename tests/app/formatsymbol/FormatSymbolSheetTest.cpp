// The "Format Symbol" sheet as the document runs it, on the real engine with the scripted data source:
// a new document's symbol, point value and option months reach the engine and the profile; an
// existing document's sheet shows its months ticked, ignores late lists for other symbols, and
// changes nothing when cancelled; confirming without a list keeps the document's selection; every
// clone of the data source is given back; each page's number box shows the widest value it takes whole.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QCoreApplication>
#include <QTreeWidget>
#include <QPushButton>
#include <algorithm>

#include "uikit/dialog/PropertySheet.h"
#include "app/formatsymbol/SymbolDisplayPage.h"
#include "app/formatsymbol/SymbolPage.h"
#include "tests/app/formatsymbol/SheetFixture.h"
#include "tests/uikit/dialog/NumberBoxShown.h"

namespace {

using namespace sheettest;
using Rows = std::vector<std::pair<std::string, bool>>;

int Count(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

class FormatSymbolSheet : public SheetFixture {};

// Runs a whole new-document sheet: the lambda drives the modal sheet, and the checks after it read
// the document, the engine and the profile once the sheet has closed.
TEST_F(FormatSymbolSheet, ANewDocumentTakesTheSymbolPointValueAndTickedMonthsOfItsSheet) {
  // Holds the Display page's clone Id, taken while the sheet is open, so that clone's call log can
  // still be read after the sheet has given the clone back.
  int displayClone = 0;
  const bool created = NewDocument([&](Sheet& sheet) {
    EXPECT_EQ(sheet.dialog.windowTitle().toStdString(), "Format Symbol");
    EXPECT_EQ(sheet.Page(), 0);
    EXPECT_EQ(sheet.Symbol()->currentText().toStdString(), "") << "no symbol yet";
    EXPECT_EQ(sheet.PointValue()->text().toStdString(), "1");
    // The engine's clone comes first, the Symbol page's next and the Display page's last, which is
    // why LastClone is the Display page's clone here.
    EXPECT_EQ(source_.LiveClones(), 3) << "the engine's clone and one for each page that needs data";
    displayClone = source_.LastClone()->Id();

    // Typed in lower case: the request below and the stored symbol both read IBM, so the sheet
    // upper-cases the symbol before using it.
    sheet.TypeSymbol("ibm");
    sheet.Type(sheet.PointValue(), "250");
    // Opening the Display page with a symbol makes its clone connect, register the page as its
    // event object and ask for that symbol's options, in that order.
    sheet.ClickTab(2);
    EXPECT_EQ(source_.CallsOf(displayClone),
              (std::vector<std::string>{"Connect(1)", "AddEventObject()", "RequestOptions(IBM)"}));
    EXPECT_TRUE(sheet.Find<QLabel>("Loading")->isVisible()) << "the list is awaited";

    // TwoRootList gives IBM January, March and June and IBM1 January, February and a zero month;
    // the rows merge both roots into Jan, Feb, Mar, Jun, with the shared January once and the zero
    // month left out.
    RaiseList(TwoRootList());
    EXPECT_EQ(sheet.Rows(),
              (Rows{{"January 2027", true}, {"February 2027", false}, {"March 2027", false}, {"June 2027", false}}))
        << "a new symbol's list ticks its earliest month only; the placeholder month gets no row";
    // Once the list arrives, the Loading label is gone from the dialog, not just hidden.
    EXPECT_EQ(sheet.dialog.findChild<QLabel*>("Loading"), nullptr);

    // Row 2 is March, so the ticked months become January and March.
    sheet.ToggleRow(2);
    sheet.Type(sheet.Strikes(), "5");
    // Leaving the page and coming back with the same symbol keeps the rows and ticks without a
    // second request.
    sheet.ClickTab(0);
    sheet.ClickTab(2);
    EXPECT_EQ(Count(source_.CallsOf(displayClone), "RequestOptions(IBM)"), 1) << "the same symbol is not asked again";
    EXPECT_EQ(sheet.Rows()[2], (std::pair<std::string, bool>{"March 2027", true}));
    sheet.Ok();
  });

  ASSERT_TRUE(created);
  // Only the engine's clone is still live, so both of the sheet's clones were destroyed once.
  EXPECT_EQ(source_.LiveClones(), 1) << "both of the sheet's clones were given back";
  EXPECT_EQ(Count(source_.CallsOf(displayClone), "DestroyClone()"), 1);
  EXPECT_EQ(Count(source_.CallsOf(displayClone), "RemoveEventObject()"), 1);
  EXPECT_EQ(doc_->GetAssetSymbol(), "IBM");
  EXPECT_DOUBLE_EQ(doc_->GetPointValue(), 250.0);
  EXPECT_EQ(doc_->GetStrike(), 5);
  // QuoteAsset raises data on engineClone_, so it must be set before quoting; MakeIbmDocument sets
  // it the same way.
  engineClone_ = source_.LastClone();
  QuoteAsset(150.0);
  // Traced: IBM has January and March, so both are kept; IBM1 has January and February and only
  // January is ticked, so it keeps January; both series get the 5 typed strikes.
  EXPECT_EQ(EngineSelection(), kIbmSelection);
  EXPECT_EQ(app_.Profile().GetProfileString("Settings", "LastSymbol"), "IBM");
  // These bytes equal ArrayImage({"IBM"}): count 1, a zero byte, length 3, then the characters.
  EXPECT_EQ(app_.Profile().GetProfileBinary("Settings", "LastSymbols"),
            (std::vector<std::uint8_t>{0x01, 0x00, 0x03, 'I', 'B', 'M'}));
}

TEST_F(FormatSymbolSheet, AnExistingDocumentShowsItsMonthsTickedAndCancelChangesNothing) {
  MakeIbmDocument();
  ASSERT_EQ(EngineSelection(), kIbmSelection);
  // Mirror mode is set before the sheet opens, so the Display page opens with SortBy and "Show
  // calls" disabled.
  doc_->SetMirrorMode(true);
  // A copy of the history, taken so the test can show that cancelling writes nothing back.
  const std::vector<std::uint8_t> history = *app_.Profile().GetProfileBinary("Settings", "LastSymbols");

  const bool confirmed = RunSheet(FSP_DISPLAY, [&](Sheet& sheet) {
    EXPECT_EQ(sheet.Page(), 2);
    // The document already has a symbol, so the Display page asks for its list as soon as it
    // opens.
    FakeDataVendor* display = source_.LastClone();
    EXPECT_EQ(display->CountCalls("RequestOptions"), 1);
    EXPECT_FALSE(sheet.SortBy()->isEnabled()) << "mirror mode fixes the order";
    EXPECT_FALSE(sheet.Button("Show calls")->isEnabled());
    RaiseList(TwoRootList());
    // The ticks come from the document's selection (January and March), not from the new-symbol
    // rule of ticking only the earliest month.
    const Rows documentMonths{
        {"January 2027", true}, {"February 2027", false}, {"March 2027", true}, {"June 2027", false}};
    EXPECT_EQ(sheet.Rows(), documentMonths);

    sheet.ClickTab(0);
    sheet.ClickTab(2);
    EXPECT_EQ(display->CountCalls("RequestOptions"), 1);
    // This list names MSFT while the page awaits IBM, so the page drops it.
    tagSERIESLIST other;
    other.strSymbol = u"MSFT";
    other.Add(Series(u"MSFT", {M(2027, 4)}));
    RaiseList(other);
    EXPECT_EQ(sheet.Rows(), documentMonths) << "a list for another underlying fills nothing";

    // Select all and Deselect all change only the page's rows; the Cancel below throws both
    // changes away.
    sheet.Button("Select all")->click();
    EXPECT_EQ(sheet.Rows(), (Rows{{"January 2027", true}, {"February 2027", true}, {"March 2027", true},
                                  {"June 2027", true}}));
    sheet.Button("Deselect all")->click();
    EXPECT_EQ(sheet.Rows(), (Rows{{"January 2027", false}, {"February 2027", false}, {"March 2027", false},
                                  {"June 2027", false}}));
    sheet.Cancel();
  });

  // RunSheet passes on ShowFormatSymbolSheet's result, which is false when the sheet is cancelled.
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(source_.LiveClones(), 1);
  EXPECT_EQ(doc_->GetAssetSymbol(), "IBM");
  EXPECT_EQ(EngineSelection(), kIbmSelection);
  EXPECT_EQ(app_.Profile().GetProfileBinary("Settings", "LastSymbols"), history);
}

TEST_F(FormatSymbolSheet, ALateListOfAnEarlierSymbolFillsNothing) {
  MakeIbmDocument();
  // The document is IBM; typing MSFT and opening the Display page makes the page await MSFT.
  RunSheet(FSP_SYMBOL, [&](Sheet& sheet) {
    sheet.TypeSymbol("MSFT");
    sheet.ClickTab(2);
    // A late IBM list names the document's old symbol, so it fills no rows and Loading stays
    // shown.
    RaiseList(TwoRootList(u"IBM"));
    EXPECT_TRUE(sheet.Rows().empty());
    EXPECT_TRUE(sheet.Find<QLabel>("Loading")->isVisible());
    tagSERIESLIST msft;
    msft.strSymbol = u"MSFT";
    // The months are given out of order; the rows come out sorted, with the earliest, April,
    // ticked as for a new symbol.
    msft.Add(Series(u"MSFT", {M(2027, 5), M(2027, 4)}));
    RaiseList(msft);
    EXPECT_EQ(sheet.Rows(), (Rows{{"April 2027", true}, {"May 2027", false}}));
    sheet.Cancel();
  });
}

TEST_F(FormatSymbolSheet, EachPagesNumberBoxShowsTheWidestValueItTakesWhole) {
  MakeIbmDocument();
  // Each entry names a page, a box's object name and the widest text that box should show in full.
  const struct {
    int page;
    const char* box;
    QString widest;
  } boxes[] = {
      {FSP_SYMBOL, "PointValue", QStringLiteral("10000")},    // the largest point value taken
      {FSP_COMPRESSION, "Seconds", QString::number(INT_MIN)},  // any count of seconds is read
      {FSP_DISPLAY, "Strikes", QString::number(INT_MIN)},      // any typed count of strikes is read
  };
  // The run is cancelled, so RunSheet yields false.
  EXPECT_FALSE(RunSheet(FSP_SYMBOL, [&](Sheet& sheet) {
    for (const auto& box : boxes) {
      // Clicking the tab shows the page before its box is measured.
      sheet.ClickTab(box.page);
      QWidget* pBox = sheet.dialog.findChild<QWidget*>(QString::fromLatin1(box.box));
      ASSERT_NE(pBox, nullptr) << box.box;
      std::string why;
      // ShowsWhole fills why with its reason when the box cuts the text short.
      EXPECT_TRUE(numberbox::ShowsWhole(pBox, box.widest, why)) << box.box << ": " << why;
    }
    sheet.Cancel();
  })) << "cancelled";
}

TEST_F(FormatSymbolSheet, ConfirmingFromTheCompressionPageKeepsTheSelection) {
  MakeIbmDocument();
  const bool confirmed = RunSheet(FSP_COMPRESSION, [&](Sheet& sheet) {
    EXPECT_EQ(sheet.Page(), 1);
    // The Minutes box is enabled only while Intra-day is chosen.
    EXPECT_FALSE(sheet.Minutes()->isEnabled());
    sheet.Button("Intra-day")->click();
    EXPECT_TRUE(sheet.Minutes()->isEnabled());
    sheet.Button("Weekly")->click();
    EXPECT_FALSE(sheet.Minutes()->isEnabled());
    sheet.Ok();
  });
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(doc_->GetCompression(), 2);
  EXPECT_EQ(source_.LiveClones(), 1);
  // No list arrived on this run, so after a fresh quote the engine still builds the document's
  // earlier selection.
  QuoteAsset(151.0);
  EXPECT_EQ(EngineSelection(), kIbmSelection) << "never an empty selection";
}

TEST_F(FormatSymbolSheet, ConfirmingTheSymbolPageUnchangedKeepsTheSelectionAndAnotherSymbolAsksAFreshChain) {
  MakeIbmDocument();
  // The engine clone's request count before the sheet opens, the baseline for the check below.
  const int requestsBefore = engineClone_->CountCalls("RequestOptions");
  ASSERT_TRUE(RunSheet(FSP_SYMBOL, [](Sheet& sheet) {
    EXPECT_EQ(sheet.Symbol()->currentText().toStdString(), "IBM");
    sheet.Ok();
  }));
  // Waiting for the data source to go idle lets any request the sheet caused reach the call log
  // first.
  source_.WaitIdle();
  EXPECT_EQ(engineClone_->CountCalls("RequestOptions"), requestsBefore) << "no fresh chain for the same symbol";
  EXPECT_EQ(EngineSelection(), kIbmSelection);

  ASSERT_TRUE(RunSheet(FSP_SYMBOL, [](Sheet& sheet) {
    sheet.TypeSymbol("MSFT");
    sheet.Ok();
  }));
  source_.WaitIdle();
  EXPECT_EQ(doc_->GetAssetSymbol(), "MSFT");
  // The engine clone's last call must be the MSFT request.
  const std::vector<std::string> calls = engineClone_->Calls();
  EXPECT_EQ(calls.back(), "RequestOptions(MSFT)") << "the new symbol's chain is asked, not IBM's months applied";
}

TEST_F(FormatSymbolSheet, AllStrikesGivesEveryKeptSeriesAllStrikes) {
  MakeIbmDocument();
  ASSERT_TRUE(RunSheet(FSP_DISPLAY, [&](Sheet& sheet) {
    RaiseList(TwoRootList());
    // Choosing All strikes disables the Strikes box.
    sheet.Button("All strikes")->click();
    EXPECT_FALSE(sheet.Strikes()->isEnabled());
    sheet.ToggleRow(0);  // January off: IBM1 keeps no month and goes
    sheet.Ok();
  }));
  QuoteAsset(152.0);
  // Traced: with January unticked only March is left; IBM has March and keeps it, IBM1 has none
  // and is dropped; SERIES_ALL_STRIKES takes the place of a strike count.
  EXPECT_EQ(EngineSelection(), (Selection{{u"IBM", {M(2027, 3)}, SERIES_ALL_STRIKES}}));
  EXPECT_EQ(doc_->GetShowAllStrikes(), 1);
}

TEST_F(FormatSymbolSheet, AListStillQueuedWhenTheDisplayPageClosesIsIgnored) {
  // This clone is taken straight from the source, so the test destroys it itself at the end.
  auto* clone = static_cast<FakeDataVendor*>(source_.Clone());
  CSymbolPage symbolPage;
  symbolPage.m_strSymbol = "IBM";
  CSymbolDisplayPage displayPage;
  displayPage.m_pDataVendor = clone;
  // The page is set up by hand with the document's symbol and series and a valid list flag, since
  // no document runs it here.
  displayPage.m_nStrikes = 3;
  const std::vector<tagSERIESSELECTION> documentSeries{Series(u"IBM", {M(2027, 1)}, 3)};
  displayPage.SetDocumentSelection("IBM", documentSeries);
  displayPage.m_bSeriesListValid = 1;
  {
    CPropertySheet sheet(QStringLiteral("Format Symbol"));
    sheet.AddPage(&symbolPage);
    sheet.AddPage(&displayPage);
    // Only two pages were added, so index 1 is the Display page.
    sheet.SetStartPage(1);
    testmodal::RunModal([&] { return sheet.DoModal(); }, [&](QDialog& dialog) {
      EXPECT_EQ(clone->CountCalls("RequestOptions"), 1);
      clone->RaiseSeriesInfo(TwoRootList());
      source_.WaitIdle();  // delivered (and posted) while the Qt thread waits here: the sink never waits on it
      // The sheet is cancelled while the list is still posted but not yet run on the Qt thread.
      Sheet{dialog}.Cancel();
    });
  }
  // The queued list runs only now, after the sheet has closed and gone out of scope.
  Deliver();
  EXPECT_FALSE(displayPage.ListArrived());
  EXPECT_EQ(displayPage.m_vSeries, documentSeries) << "the page keeps the document's series";
  // Closing the page took it off the clone's event objects exactly once.
  EXPECT_EQ(clone->CountCalls("RemoveEventObject"), 1);
  clone->DestroyClone();
}

TEST_F(FormatSymbolSheet, WithoutClonesTheSheetStillOpensButAsksNothing) {
  // A lookup runner is installed, so the Lookup button is disabled only because no clone could be
  // made.
  SetSymbolLookupRunner(std::make_shared<ScriptedLookup>());
  doc_ = DocumentObject();
  doc_->SetEmbedded(true);
  // OnNewDocument is called directly, not through RunModal, so this embedded document is created
  // without a sheet to drive.
  ASSERT_TRUE(doc_->OnNewDocument());
  // The engine's clone is made before clone failures are switched on; every later clone fails.
  engineClone_ = source_.LastClone();
  source_.SetCloneFails(true);
  const bool confirmed = RunSheet(FSP_SYMBOL, [&](Sheet& sheet) {
    EXPECT_FALSE(sheet.Lookup()->isEnabled()) << "no source to look up with";
    sheet.TypeSymbol("IBM");
    sheet.ClickTab(2);
    // No clone means no request, so the Loading label never appears.
    EXPECT_EQ(sheet.dialog.findChild<QLabel*>("Loading"), nullptr) << "nothing was asked";
    sheet.Ok();
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(doc_->GetAssetSymbol(), "IBM");
  source_.WaitIdle();
  // The pages asked nothing, so the single request on the engine's clone is the engine's own.
  EXPECT_EQ(engineClone_->CountCalls("RequestOptions"), 1) << "the engine asks the chain itself";
}

// The sheet opens on the Symbol page as a new document's does; on the Display page, shown on screen,
// "Select all" and "Deselect all" sit below the expiration list, clear of it, and within the page.
TEST_F(FormatSymbolSheet, TheDisplayPagesListButtonsStayClearOfTheExpirationList) {
  NewDocument([&](Sheet& sheet) {
    sheet.TypeSymbol("IBM");
    sheet.ClickTab(2);
    // Processing events lets the layout settle so the geometries below are final.
    QCoreApplication::processEvents();
    QTreeWidget* list = sheet.Expirations();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    // The buttons are searched among the list's page, so their geometry and the list's share that
    // page's coordinates.
    QWidget* page = list->parentWidget();
    const QRect listRect = list->geometry();
    int buttons = 0;
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
      const QString text = button->text();
      if (text != "Select all" && text != "Deselect all") continue;
      ++buttons;
      SCOPED_TRACE(text.toStdString());
      EXPECT_TRUE(button->isVisible());
      EXPECT_FALSE(button->geometry().intersects(listRect))
          << "button top " << button->geometry().top() << ", list bottom " << listRect.bottom();
      EXPECT_GT(button->geometry().top(), listRect.bottom());
      EXPECT_TRUE(page->rect().contains(button->geometry())) << "the button shows whole on the page";
    }
    // Both texts must be found, or the loop would pass without checking anything.
    EXPECT_EQ(buttons, 2);
    sheet.Cancel();
  });
}

}  // namespace
