// A position's description sheet on the real engine with the fake data source: the exact HTML each
// page writes into its browser, its elements closed in order, what the browser then shows (names as
// typed, unknown symbols in grey, the notice), the sheet run through the document's launcher with
// its "History" tab clicked; and the browser host itself, which loads nothing but its blank page.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <set>
#include <vector>

#include "uikit/dialog/HtmlDocument.h"
#include "app/position/Explorer.h"
#include "app/position/PositionDescPage.h"
#include "app/position/PositionHistPage.h"
#include "app/position/PositionHtml.h"
#include "tests/app/trade/QuotedDocument.h"
#include "tests/support/TestTrades.h"

namespace {

// The expected HTML is built by concatenating these exact fragments, so any one-character
// difference in what a page writes fails the comparison.
const std::string kHead =
    "<html><head><title>Position Description</title><style>body, td, tr{font-family: tahoma, verdana, arial, "
    "geneva, helvetica, sans serif;font-size: 11px;}</style></head><body aLink=#3C86C7 link=#3C86C7 "
    "vLink=#3C86C7 leftmargin='10' rightmargin='10' topmargin='10' bottommargin='10' marginwidth='0' "
    "marginheight='0' bgcolor='#FFFFFF'><table cellspacing='0' cellpadding='0' border='0' width='100%'><tr><td>";
// The notice follows the general table only for a position holding a symbol the data source does
// not know; the position without trades expects no notice.
const std::string kNotice =
    "<br><table cellspacing='0' cellpadding='0' border='0' width='100%' bgcolor=#dddddd><tr><td><table "
    "cellspacing='1' cellpadding='3' border='0' width='100%'><tr bgcolor=#f7f7f7><td><small><font "
    "color=red><b>Attention:</b></font><br>The position includes bought symbols that are not presently loaded "
    "into Chainscope, the position may not be properly calculated and its state is 'Inoperative'. To move the "
    "position to the 'Active' status again, you must add to Chainscope all the symbols comprising the given "
    "position, use the 'Format Symbol' setting for this.</small></td></tr></table></td></tr></table><br><small>* "
    "Bought symbols that are not presently loaded into Chainscope are marked in gray.</small>";
const std::string kTail = "</td></tr></table>";
const std::string kEnd = "</body></html>";

// Together these hold every character HTML must escape: <, >, &, " and '. In the expected HTML the
// odd symbol appears as &lt;b&gt;&amp;&quot;x&#39;.
constexpr const char* kPosition = "A&<1>";
constexpr const char16_t* kOddSymbol = u"<b>&\"x'";
constexpr std::int32_t kNov14th2023 = 1700000000;  // 14/11/2023 22:13:20 UTC

// Every element other than <br> is closed, innermost first.
::testing::AssertionResult WellFormed(const QString& html) {
  // Group 1 is the optional slash and group 2 the tag name; [^>]* skips attributes. Escaped text
  // such as &lt;b&gt; has no literal '<', so it is never taken for a tag. Example:
  // "<td><b>x</b></td>" pushes td and b, then pops b and td, and succeeds.
  static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z]+)[^>]*>"));
  std::vector<QString> open;
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString name = match.captured(2).toLower();
    if (name == "br") continue;
    if (match.captured(1).isEmpty()) {
      open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      // A closing tag that does not match the innermost open element fails, reporting its offset
      // and the element actually open.
      return ::testing::AssertionFailure() << "</" << name.toStdString() << "> at " << match.capturedStart()
                                           << " closes " << (open.empty() ? "nothing" : open.back().toStdString());
    } else {
      open.pop_back();
    }
  }
  // Whatever is still open at the end was never closed; the innermost one is named.
  if (!open.empty()) return ::testing::AssertionFailure() << "<" << open.back().toStdString() << "> is never closed";
  return ::testing::AssertionSuccess();
}

// The colour of the text where the fragment with exactly that text is shown.
QColor ColourOf(const QTextDocument& document, const QString& text) {
  // Fragments are compared by their whole text, so the text must form one fragment; if none
  // matches, an invalid QColor comes back and cannot equal the expected grey.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (it.fragment().text() == text) return it.fragment().charFormat().foreground().color();
    }
  }
  return {};
}

// A page of the sheet by its class (the pages carry no meta-object of their own).
template <typename Page>
Page* FindPage(QDialog& sheet) {
  // Every descendant widget is tried with dynamic_cast, and the first match in findChildren order
  // is returned, or nullptr if there is none.
  for (QWidget* pChild : sheet.findChildren<QWidget*>())
    if (auto* pPage = dynamic_cast<Page*>(pChild)) return pPage;
  return nullptr;
}

class PositionPages : public QuotedDocument {
 protected:
  // Runs the sheet through the document, and in it drive(sheet).
  int RunSheet(const char* pszPosition, const std::function<void(QDialog&)>& drive) {
    // The first lambda opens the modal sheet through the document; drive runs while it is shown,
    // and the sheet's result is returned.
    return testmodal::RunModal([&] { return doc_->ShowPositionDescription(pszPosition, nullptr); }, drive);
  }
  // The HTML the page's browser got, once the page wrote it.
  static QString WrittenBy(CHtmlPage& page) {
    // The page writes its HTML only some time after its browser exists, so this waits for it. If
    // it never comes, an empty string is returned, so the comparison fails instead of
    // dereferencing null.
    EXPECT_TRUE(WaitFor([&] { return page.Browser() != nullptr && !page.Browser()->WrittenHtml().isEmpty(); }));
    return page.Browser() != nullptr ? page.Browser()->WrittenHtml() : QString();
  }
};

TEST_F(PositionPages, BothPagesWriteTheirHtmlWithEveryEngineTextEscaped) {
  // IBM is bought at time 0 and so dates to 01/01/1970 00:00:00. The odd symbol is unknown to the
  // source, which makes the position Inoperative, shows it in grey and adds the notice.
  AddPosition(kPosition, {Buy(u"IBM", 10, 1.5, 0), Buy(kOddSymbol, 3, 2.0, kNov14th2023)});
  const std::string expectedGeneral =
      kHead + "Position Name : <b>A&amp;&lt;1&gt;</b><br>Position Status : <b>Inoperative</b><br>" +
      "Number of symbols with open trades : <b>2</b><br>List of symbols with open trades* : <b>IBM, " +
      "<font color=#aaaaaa>&lt;b&gt;&amp;&quot;x&#39;</font></b>" + kTail + kNotice + kEnd;
  // The price 2.0 is written as "2", while 1.5 keeps its fraction.
  const std::string expectedHistory =
      kHead + "01/01/1970  00:00:00 Buy 10 Units of <b>IBM</b> at 1.5 Price.<br>" +
      "14/11/2023  22:13:20 Buy 3 Units of <b>&lt;b&gt;&amp;&quot;x&#39;</b> at 2 Price.<br>" + kTail + kEnd;

  const int nResult = RunSheet(kPosition, [&](QDialog& sheet) {
    EXPECT_EQ(sheet.windowTitle(), "Position Description for 'A&<1>'");
    auto* pGeneral = FindPage<CPositionDescPage>(sheet);
    auto* pHistory = FindPage<CPositionHistPage>(sheet);
    ASSERT_NE(pGeneral, nullptr);
    ASSERT_NE(pHistory, nullptr);
    // The History page is not built until its tab is first shown.
    EXPECT_FALSE(pHistory->IsBuilt()) << "a page is built when it is first shown";

    const QString general = WrittenBy(*pGeneral);
    EXPECT_EQ(general.toStdString(), expectedGeneral);
    EXPECT_TRUE(WellFormed(general));
    const QTextDocument& shown = *pGeneral->Browser()->Browser()->document();
    const QString text = shown.toPlainText();
    // In the shown text the entities are decoded again, so the name and odd symbol read exactly as
    // typed.
    for (const char* pszSeen : {"Position Name : A&<1>", "<b>&\"x'", "List of symbols with open trades* : IBM, ",
                                "Attention:", "* Bought symbols"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(pszSeen))) << pszSeen << " in\n" << text.toStdString();
    // The grey comes from the <font color=#aaaaaa> wrapped around the unknown symbol.
    EXPECT_EQ(ColourOf(shown, QString::fromUtf16(kOddSymbol)), QColor(0xaa, 0xaa, 0xaa));

    // Clicking the second tab is what shows, and so builds, the History page.
    testmodal::ClickTab(sheet, 1);
    ASSERT_TRUE(pHistory->IsBuilt());
    const QString history = WrittenBy(*pHistory);
    EXPECT_EQ(history.toStdString(), expectedHistory);
    EXPECT_TRUE(WellFormed(history));
    // HTML shows the two blanks after the date as one.
    const QString lines = pHistory->Browser()->Browser()->toPlainText();
    EXPECT_TRUE(lines.contains("01/01/1970 00:00:00 Buy 10 Units of IBM at 1.5 Price.")) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QString::fromUtf16(u"22:13:20 Buy 3 Units of <b>&\"x' at 2 Price.")))
        << lines.toStdString();
    sheet.accept();
  });
  EXPECT_EQ(nResult, prompt::IDOK);
}

TEST_F(PositionPages, APositionWithoutTradesShowsACountOfNoneAndNoListOrNotice) {
  // The name holds a newline. In the expected HTML only the part before it, "Empty", is shown as
  // the name.
  ASSERT_TRUE(doc_->AddPositionByName("Empty\nsecond line", 0));
  const std::string html = BuildPositionDescriptionHtml(*doc_, "Empty\nsecond line");
  std::string status;
  const bool bStatus = doc_->GetOutputString(COLUMN_KIND_POSITION, "Empty\nsecond line", "Position Status",
                                             "Position Status", status, 0, true);
  // The status line is expected only when the engine gives a status for the position, so the test
  // accepts either outcome.
  EXPECT_EQ(html, kHead + "Position Name : <b>Empty</b><br>" +
                      (bStatus ? "Position Status : <b>" + status + "</b><br>" : std::string()) +
                      "Number of symbols with open trades : <b>0</b><br>" + kTail + kEnd);
  EXPECT_TRUE(WellFormed(QString::fromStdString(html)));
  // With no trades the history page is only the frame, with nothing between head and tail.
  EXPECT_EQ(BuildPositionHistoryHtml(*doc_, "Empty\nsecond line"), kHead + kTail + kEnd);
}

TEST_F(PositionPages, ANameTheEngineDoesNotKnowOpensNoSheet) {
  // An unknown name and a null name both return the same value and open no sheet.
  EXPECT_EQ(doc_->ShowPositionDescription("Nobody", nullptr), 2);
  EXPECT_EQ(doc_->ShowPositionDescription(nullptr, nullptr), 2);
}

TEST(Explorer, OnlyTheBlankPageCompletesAndGetsADocumentToWriteInto) {
  CExplorer explorer;
  std::vector<std::string> completed;
  explorer.SetDocumentCompleteHandler([&](const std::string& address) { completed.push_back(address); });
  EXPECT_EQ(explorer.Document(), nullptr);
  // Before any navigation completes there is no document, and writing into none returns E_POINTER.
  EXPECT_EQ(WriteHtmlDocument(explorer.Document(), "<b>x</b>"), browser::E_POINTER);

  // Neither a file address nor a web address is loaded or completes, and the browser stays empty.
  explorer.Navigate2("file:///etc/hostname");
  explorer.Navigate2("https://example.com/");
  QCoreApplication::processEvents();
  EXPECT_TRUE(completed.empty());
  EXPECT_EQ(explorer.Document(), nullptr);
  EXPECT_TRUE(explorer.Browser()->toPlainText().isEmpty());

  // The first navigation to about:blank is overtaken by the second before events run, so only one
  // completion reaches the handler.
  explorer.Navigate2("about:blank");
  EXPECT_EQ(explorer.Document(), nullptr) << "the document exists once the navigation completed";
  explorer.Navigate2("about:blank");
  QCoreApplication::processEvents();
  EXPECT_EQ(completed, std::vector<std::string>{"about:blank"}) << "only the latest navigation completes";
  ASSERT_NE(explorer.Document(), nullptr);

  // The UTF-8 text is shown decoded. The link is displayed but not followed, there is no context
  // menu, and the host refuses to load an image resource, returning an empty QVariant.
  EXPECT_EQ(WriteHtmlDocument(explorer.Document(), "<p>caf\xc3\xa9 <a href='file:///etc/hostname'>x</a></p>"),
            browser::S_OK);
  EXPECT_EQ(explorer.Browser()->toPlainText(), QString::fromUtf8("caf\xc3\xa9 x"));
  EXPECT_FALSE(explorer.Browser()->openLinks());
  EXPECT_EQ(explorer.Browser()->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_EQ(explorer.Browser()->loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hostname")), QVariant());

  // Writing an empty text replaces the earlier content with an empty document.
  EXPECT_EQ(WriteHtmlDocument(explorer.Document(), ""), browser::S_OK);
  EXPECT_TRUE(explorer.WrittenHtml().isEmpty());
  EXPECT_TRUE(explorer.Browser()->toPlainText().isEmpty()) << "an empty text writes an empty document";
}

}  // namespace
