// The "Symbol Lookup" dialog driven as a user drives it, offscreen: typing, Lookup and Stop, Enter,
// clicks on the result list, OK, Cancel and Information; on the fake data source, whose rows the
// test raises, and on a clone of the real adapter against the running data manager's search page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DalmuxProcess.h"
#include "app/lookup/SymbolLookupDlg.h"
#include "uikit/prompt/MessageBoxPrompt.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "platform/files/ConfigFolder.h"
#include "tests/uikit/dialog/MessageBoxText.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/app/lookup/LookupDialogControls.h"
#include "tests/support/FakeDataVendor.h"

using lookupdialog::Controls;
using lookupdialog::kWaitMs;
using lookupdialog::WaitCaption;
using lookupdialog::WaitFocus;

namespace {

// Stands in for the browser. It records each address the dialog hands over, in order, and returns
// a fixed answer so that a test can make opening fail.
class RecordingOpener final : public IUrlOpener {
 public:
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url.toString().toStdString());
    return answer;
  }
  std::vector<std::string> opened;
  bool answer = true;  // whether the page reached a browser
};

// A shown, active dialog over the fake source; rows are raised by the test.
class SymbolLookupDlgFake : public testing::Test {
 protected:
  // Builds the dialog over the fake source with the recording opener and waits for the window to
  // become active, because the focus checks in the tests only mean something in an active window.
  // The final processEvents lets pending show and focus events settle before a test starts.
  void SetUp() override {
    m_pDialog = std::make_unique<CSymbolLookupDlg>(&m_source, nullptr, &m_opener);
    m_pDialog->show();
    m_pDialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pDialog.get()));
    m_pControls = std::make_unique<Controls>(*m_pDialog);
    // Stops here if any control name is missing, since every test uses the pointers without
    // checking them.
    ASSERT_TRUE(m_pControls->Complete());
    QApplication::processEvents();
  }
  void TearDown() override {
    // Lets the fake source settle and drains the event queue while the dialog still exists, the
    // same order the tests use before checking delivered rows.
    m_source.WaitIdle();
    QApplication::processEvents();
    m_pDialog.reset();
  }
  // Types the text into the search box and clicks Lookup; the id the source answered.
  long Lookup(const char* szText) {
    Controls& c = *m_pControls;
    // The search box is disabled while a lookup runs, so waiting for it to be enabled ensures the
    // previous lookup has ended before new text is typed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.search->isEnabled(); }, kWaitMs));
    c.search->clear();
    QTest::keyClicks(c.search, QString::fromUtf8(szText));
    QTest::mouseClick(c.lookup, Qt::LeftButton);
    QApplication::processEvents();
    // Read right after the click: a nonzero id means the source took the request, and zero means
    // it refused it, as the refused-start test checks.
    return m_pDialog->LookupId();
  }
  // Null texts stand for absent ones (the fake passes empty texts as null).
  void Raise(const char16_t* szSymbol, const char16_t* szLink, const char16_t* szDescription, long nId) {
    // Maps null to an empty text, so null and u"" reach the fake the same way. Three empty fields
    // end a lookup. An empty symbol with a description reports a failure, for example u"" u""
    // u"connection lost".
    auto text = [](const char16_t* sz) { return sz != nullptr ? std::u16string(sz) : std::u16string(); };
    m_source.RaiseLookupResult(text(szSymbol), text(szLink), text(szDescription), nId);
  }

  // Declared first, so it is destroyed last, after the dialog. It records the texts of the boxes
  // the dialog raises, which the Information tests read.
  testmodal::PromptingApplication m_app;
  // Declared before the dialog and so destroyed after it, since the dialog is built with a pointer
  // to it.
  FakeDataVendor m_source{u"Fake"};
  RecordingOpener m_opener;
  std::unique_ptr<CSymbolLookupDlg> m_pDialog;
  std::unique_ptr<Controls> m_pControls;
};

}  // namespace

TEST_F(SymbolLookupDlgFake, TheIntroductionTellsTheUserWhatToTypeInPlainEnglish) {
  QStringList shown;
  // Simplified text ignores line breaks and repeated spaces inside the introduction label, so
  // wrapping does not affect the comparison.
  for (const QLabel* label : m_pDialog->findChildren<QLabel*>()) shown << label->text().simplified();
  EXPECT_TRUE(shown.contains("Type any part of the company name or mutual fund you want to look up and then click Lookup."))
      << shown.join(" | ").toStdString();
}

TEST_F(SymbolLookupDlgFake, ALookupThatFindsNothingKeepsTheFocusInTheSearchBox) {
  Controls& c = *m_pControls;
  EXPECT_EQ(c.results->text(), "Results:");
  EXPECT_FALSE(c.ok->isEnabled());
  EXPECT_FALSE(c.information->isEnabled());
  // Trace: Lookup sends LookupSymbol(zzz), and the button turns to Stop with the search box
  // disabled. One all-empty row then ends the lookup with nothing found, which brings back Lookup,
  // re-enables the box and returns the focus to it.
  const long nId = Lookup("zzz");
  ASSERT_NE(nId, 0);
  EXPECT_EQ(m_source.CountCalls("LookupSymbol"), 1);
  EXPECT_EQ(m_source.Calls().back(), "LookupSymbol(zzz)");
  ASSERT_TRUE(QTest::qWaitFor([&] { return c.lookup->text() == "Stop"; }, kWaitMs));
  EXPECT_FALSE(c.search->isEnabled());
  Raise(u"", u"", u"", nId);
  ASSERT_TRUE(WaitCaption(c, "No symbols found"));
  EXPECT_TRUE(WaitFocus(c.search));
  EXPECT_EQ(c.lookup->text(), "Lookup");
  EXPECT_TRUE(c.search->isEnabled());
  EXPECT_FALSE(c.ok->isEnabled());
  EXPECT_TRUE(m_pDialog->isVisible());
}

TEST_F(SymbolLookupDlgFake, OneSymbolFoundTakesTheFocusToOkSoEnterTakesIt) {
  Controls& c = *m_pControls;
  QTest::keyClicks(c.search, "intl");
  QTest::keyClick(c.search, Qt::Key_Return);  // Enter in the search box starts the lookup
  // Enter starts the lookup through the event loop, so the id is polled here rather than read at
  // once as the Lookup helper does.
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_pDialog->LookupId() != 0; }, kWaitMs));
  EXPECT_TRUE(m_pDialog->isVisible());
  const long nId = m_pDialog->LookupId();
  Raise(u"IBM", u"http://127.0.0.1:1/quote?symbol=IBM", u"International Business Machines", nId);
  // The all-absent row closes the result set; the count caption appears only after it.
  Raise(nullptr, nullptr, nullptr, nId);
  ASSERT_TRUE(WaitCaption(c, "Found 1 item:"));
  // With exactly one row the focus moves to OK, so the Return sent to whatever has the focus
  // accepts the dialog.
  ASSERT_TRUE(WaitFocus(c.ok));
  EXPECT_EQ(c.list->topLevelItem(0)->text(1), "International Business Machines");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_pDialog->isVisible(); }, kWaitMs));
  EXPECT_EQ(m_pDialog->result(), prompt::IDOK);
  EXPECT_EQ(m_pDialog->ChosenSymbol(), "IBM");
  EXPECT_EQ(m_pDialog->FoundSymbols(), std::vector<std::string>{"IBM"});
}

TEST_F(SymbolLookupDlgFake, RowsOfAStoppedLookupThatArriveLateAreIgnored) {
  Controls& c = *m_pControls;
  const long nFirst = Lookup("corp");
  ASSERT_NE(nFirst, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return c.lookup->text() == "Stop"; }, kWaitMs));
  // Stop cancels the first id. The second lookup gets a different id, and the rows later raised
  // with the first id must not reach the list, which leaves exactly MSFT and IBM.
  QTest::mouseClick(c.lookup, Qt::LeftButton);  // Stop
  EXPECT_EQ(m_source.Calls().back(), "CancelLookupSymbol(" + std::to_string(nFirst) + ")");
  ASSERT_TRUE(QTest::qWaitFor([&] { return c.lookup->text() == "Lookup"; }, kWaitMs));
  const long nSecond = Lookup("corp");
  ASSERT_NE(nSecond, nFirst);
  Raise(u"OLD", u"http://h/o", u"Old Corp", nFirst);
  Raise(nullptr, nullptr, nullptr, nFirst);
  Raise(u"MSFT", u"http://h/m", u"Microsoft Corp", nSecond);
  Raise(u"IBM", u"http://h/i", u"International Business Machines Corp", nSecond);
  Raise(nullptr, nullptr, nullptr, nSecond);
  ASSERT_TRUE(WaitCaption(c, "Found 2 items:"));
  EXPECT_EQ(c.Symbols(), (std::vector<std::string>{"MSFT", "IBM"}));
  EXPECT_TRUE(WaitFocus(c.list)) << "more than one row: the list takes the focus";
  EXPECT_TRUE(c.list->topLevelItem(0)->isSelected());
}

// The count names one symbol in the singular, more in the plural, also when the lookup failed after them.
TEST_F(SymbolLookupDlgFake, TheCountSaysItemForOneAndItemsForMore) {
  Controls& c = *m_pControls;
  const struct {
    int nRows;
    bool bFailed;
    const char* caption;
  } kCases[] = {{1, false, "Found 1 item:"},
                {2, false, "Found 2 items:"},
                {1, true, "Found 1 item before the lookup failed: connection lost"},
                {2, true, "Found 2 items before the lookup failed: connection lost"}};
  // Each case runs a fresh lookup in the same dialog. A failure appends its description after the
  // count: one IBM row followed by the "connection lost" failure row gives "Found 1 item before
  // the lookup failed: connection lost".
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.caption);
    const long nId = Lookup("corp");
    ASSERT_NE(nId, 0);
    for (int nRow = 0; nRow < test.nRows; ++nRow) Raise(nRow == 0 ? u"IBM" : u"MSFT", u"http://h/q", u"Corp", nId);
    if (test.bFailed)
      Raise(u"", u"", u"connection lost", nId);
    else
      Raise(nullptr, nullptr, nullptr, nId);
    EXPECT_TRUE(WaitCaption(c, test.caption)) << c.results->text().toStdString();
    // Each lookup starts from an empty list; otherwise the second case would count three rows.
    EXPECT_EQ(c.list->topLevelItemCount(), test.nRows);
  }
}

TEST_F(SymbolLookupDlgFake, AFailedLookupAndOneThatCouldNotStartSaySo) {
  Controls& c = *m_pControls;
  const long nId = Lookup("ibm");
  Raise(u"", u"", u"could not connect to the search page", nId);
  ASSERT_TRUE(WaitCaption(c, "Lookup failed: could not connect to the search page"));
  EXPECT_EQ(c.list->topLevelItemCount(), 0);

  // A refused request returns id zero. The caption says so, and the state stays STATE_DONE from
  // the finished lookup before it.
  m_source.SetRequestsRefused(true);
  EXPECT_EQ(Lookup("ibm"), 0);
  EXPECT_EQ(c.results->text(), "Lookup could not be started");
  EXPECT_EQ(c.lookup->text(), "Lookup");
  EXPECT_EQ(m_pDialog->State(), CSymbolLookupDlg::STATE_DONE) << "the state before the failed start";
}

TEST_F(SymbolLookupDlgFake, ClosingMidLookupCancelsItAndNoMoreRowsArrive) {
  Controls& c = *m_pControls;
  const long nId = Lookup("corp");
  ASSERT_NE(nId, 0);
  // Cancel while a lookup runs sends exactly one cancel to the source and closes the dialog with
  // IDCANCEL. Rows raised for that id afterwards leave the list empty.
  QTest::mouseClick(c.cancel, Qt::LeftButton);
  EXPECT_FALSE(m_pDialog->isVisible());
  EXPECT_EQ(m_pDialog->result(), prompt::IDCANCEL);
  EXPECT_EQ(m_source.CountCalls("CancelLookupSymbol"), 1);
  Raise(u"MSFT", u"http://h/m", u"Microsoft Corp", nId);
  Raise(nullptr, nullptr, nullptr, nId);
  m_source.WaitIdle();
  QApplication::processEvents();
  EXPECT_EQ(c.list->topLevelItemCount(), 0);
  // Rows queued to a dialog that goes away die with it.
  Raise(u"LATE", u"http://h/l", u"Late Corp", nId);
  m_source.WaitIdle();
  m_pDialog.reset();
  QApplication::processEvents();
  EXPECT_TRUE(m_source.Sinks().empty()) << "the dialog's sink left with it";
}

TEST_F(SymbolLookupDlgFake, InformationOpensOnlyWebPages) {
  Controls& c = *m_pControls;
  const long nId = Lookup("corp");
  // Only the http row opens. The file URL and the relative path are each refused with a box, and
  // the first box names the file address.
  Raise(u"IBM", u"http://127.0.0.1:1/quote?symbol=IBM", u"International Business Machines Corp", nId);
  Raise(u"BAD", u"file:///etc/passwd", u"Bad Link Corp", nId);
  Raise(u"REL", u"/quote?symbol=REL", u"Relative Link Corp", nId);
  Raise(nullptr, nullptr, nullptr, nId);
  ASSERT_TRUE(WaitCaption(c, "Found 3 items:"));
  // Selecting a row is what enables Information.
  c.ClickRow(0);
  ASSERT_TRUE(c.information->isEnabled());
  QTest::mouseClick(c.information, Qt::LeftButton);
  EXPECT_EQ(m_opener.opened, std::vector<std::string>{"http://127.0.0.1:1/quote?symbol=IBM"});
  for (int nRow : {1, 2}) {
    c.ClickRow(nRow);
    QTest::mouseClick(c.information, Qt::LeftButton);
  }
  EXPECT_EQ(m_opener.opened.size(), 1u) << "a file and a relative link are refused";
  ASSERT_EQ(m_app.Texts().size(), 2u);
  EXPECT_NE(m_app.Texts()[0].find("file:///etc/passwd"), std::string::npos);
  EXPECT_TRUE(m_pDialog->isVisible());
}

// With no browser to reach, the user hears so, with the page's address.
TEST_F(SymbolLookupDlgFake, InformationSaysSoWhenNothingCanShowThePage) {
  Controls& c = *m_pControls;
  // With the opener reporting failure, the dialog must raise a box naming both the symbol and the
  // address.
  m_opener.answer = false;
  const long nId = Lookup("corp");
  Raise(u"IBM", u"http://127.0.0.1:1/quote?symbol=IBM", u"International Business Machines Corp", nId);
  Raise(nullptr, nullptr, nullptr, nId);
  ASSERT_TRUE(WaitCaption(c, "Found 1 item:"));
  c.ClickRow(0);
  QTest::mouseClick(c.information, Qt::LeftButton);
  ASSERT_EQ(m_app.Texts().size(), 1u) << "nothing said";
  EXPECT_NE(m_app.Texts()[0].find("IBM cannot be shown"), std::string::npos) << m_app.Texts()[0];
  EXPECT_NE(m_app.Texts()[0].find("http://127.0.0.1:1/quote?symbol=IBM"), std::string::npos) << m_app.Texts()[0];
  EXPECT_TRUE(m_pDialog->isVisible());
}

// A page's symbols and links (their character references already decoded to '<', '>' and '&')
// reach the refusal box and the failure caption as written: no markup in them is read, and no spot
// of the box is a link, so a page cannot offer a file link past the web page rule.
TEST_F(SymbolLookupDlgFake, APagesTextsAreShownAsWrittenWithoutLinks) {
  Controls& c = *m_pControls;
  // The message box prompt replaces the test prompt for this test, so the refusals raise a box
  // that the boxtext helpers can read back.
  m_app.SetPrompt(std::make_unique<prompt::MessageBoxPrompt>());
  const std::vector<QString> kTexts = {QStringLiteral("a<i>.vm"), QStringLiteral("<a href=\"file:///etc/passwd\">x</a>"),
                                       QStringLiteral("&amp;")};
  const long nId = Lookup("corp");
  // Each text serves as both symbol and link. None is an http address, so Information is refused
  // on every row, and the box repeats the text twice.
  for (const QString& text : kTexts) Raise(text.toStdU16String().c_str(), text.toStdU16String().c_str(), u"Corp", nId);
  Raise(nullptr, nullptr, nullptr, nId);
  ASSERT_TRUE(WaitCaption(c, "Found 3 items:"));
  for (int nRow = 0; nRow < static_cast<int>(kTexts.size()); ++nRow) {
    const std::string written = kTexts[static_cast<std::size_t>(nRow)].toStdString();
    SCOPED_TRACE(written);
    c.ClickRow(nRow);
    boxtext::ShownBox shown;
    // Armed before the click, because the box is raised during the click.
    boxtext::ReadNextBox(shown);
    QTest::mouseClick(c.information, Qt::LeftButton);
    ASSERT_TRUE(shown.shown);
    EXPECT_EQ(shown.text, "The description page of " + written + " is not a web page address and is not opened:\n" + written);
    EXPECT_TRUE(shown.asWritten);
    EXPECT_EQ(shown.links, std::vector<std::string>{});
  }
  EXPECT_TRUE(m_opener.opened.empty());

  for (const QString& text : kTexts) {
    // Each text also comes back as a failure description, and the caption must show it verbatim.
    const long nFailed = Lookup("corp");
    Raise(u"", u"", text.toStdU16String().c_str(), nFailed);
    ASSERT_TRUE(WaitCaption(c, "Lookup failed: " + text));
    EXPECT_TRUE(boxtext::ShowsAsWritten(*c.results)) << text.toStdString();
  }
}

TEST_F(SymbolLookupDlgFake, OkWithNothingSelectedDoesNotClose) {
  Controls& c = *m_pControls;
  const long nId = Lookup("corp");
  Raise(u"MSFT", u"http://h/m", u"Microsoft Corp", nId);
  Raise(u"IBM", u"http://h/i", u"International Business Machines Corp", nId);
  Raise(nullptr, nullptr, nullptr, nId);
  ASSERT_TRUE(WaitCaption(c, "Found 2 items:"));
  // Clearing the selection disables OK and Information, and Return in the list then leaves the
  // dialog open. A double click selects a row and takes it.
  c.list->clearSelection();
  QApplication::processEvents();
  EXPECT_FALSE(c.ok->isEnabled());
  EXPECT_FALSE(c.information->isEnabled());
  QTest::keyClick(c.list, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(m_pDialog->isVisible());
  c.ClickRow(1);
  QTest::mouseDClick(c.list->viewport(), Qt::LeftButton, {}, c.list->visualItemRect(c.list->topLevelItem(1)).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_pDialog->isVisible(); }, kWaitMs)) << "a double click takes the row";
  EXPECT_EQ(m_pDialog->ChosenSymbol(), "IBM");
  // FoundSymbols keeps every row in arrival order, not only the chosen one.
  EXPECT_EQ(m_pDialog->FoundSymbols(), (std::vector<std::string>{"MSFT", "IBM"}));
}

// --- the real adapter against the data manager's search page ---

TEST(SymbolLookupDlgAdapter, ACompanyNameTypedFindsItsSymbolWhichOkTakes) {
  // Starts the data manager and writes the settings file the adapter reads: start path, bar
  // address, credentials, instance and the port of the local search page.
  dalmux_test::DalmuxProcess dalmux;
  ASSERT_TRUE(dalmux.Start()) << dalmux.Output();
  const auto& options = dalmux.Options();
  std::filesystem::create_directories(plat::ConfigFolder());
  {
    std::ofstream settings(plat::ConfigFolder() / "dalmux.ini");
    settings << "[dalmux]\nStartPath=" << std::filesystem::path(dalmux_test::KvtapiPath()).parent_path().string()
             << "/\nInternetAddress=" << dalmux.BarAddress() << "\nInternetUserName=" << options.user
             << "\nInternetPassword=" << options.password << "\nInstance=" << dalmux.Instance()
             << "\nLookupAddress=127.0.0.1:" << dalmux.LookupPort() << "\n";
  }
  testmodal::PromptingApplication app;
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  // The dialog gets the clone, not the source. At the end the clone is destroyed before the source
  // is uninitialized, the reverse of creation.
  IDataVendor* pClone = source.Clone();
  {
    CSymbolLookupDlg dialog(pClone);
    // RunModal runs DoModal and drives the open dialog from the second callable. Typing "business"
    // and clicking Lookup queries the real search page, whose one match is IBM; clicking that row
    // and then OK returns IDOK.
    const int nResult = testmodal::RunModal([&] { return dialog.DoModal(); }, [&](QDialog&) {
      Controls c(dialog);
      ASSERT_TRUE(c.Complete());
      QTest::keyClicks(c.search, "business");
      QTest::mouseClick(c.lookup, Qt::LeftButton);
      ASSERT_TRUE(WaitCaption(c, "Found 1 item:")) << c.results->text().toStdString() << dalmux.Output();
      EXPECT_EQ(c.list->topLevelItem(0)->text(1), "International Business Machines Corp");
      // ROLE_LINK holds each row's page address on column 0. The expected address is built from
      // the search port the data manager reports.
      EXPECT_EQ(c.list->topLevelItem(0)->data(0, CSymbolLookupDlg::ROLE_LINK).toString().toStdString(),
                "http://127.0.0.1:" + std::to_string(dalmux.LookupPort()) + "/quote?symbol=IBM");
      c.ClickRow(0);
      QTest::mouseClick(c.ok, Qt::LeftButton);
    });
    EXPECT_EQ(nResult, prompt::IDOK);
    EXPECT_EQ(dialog.ChosenSymbol(), "IBM");
    EXPECT_EQ(dialog.FoundSymbols(), std::vector<std::string>{"IBM"});
  }
  pClone->DestroyClone();
  source.Uninitialize();
  dalmux.Stop();
}
