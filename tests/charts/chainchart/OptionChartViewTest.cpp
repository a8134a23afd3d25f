// The option chain chart on the real engine: opened through the document's chart command, its
// "Data Source" page waits for the option series that a clone of the document's source brings, lists
// the months ascending, asks again on "Refresh"; the month applied loads the chart's own engine
// instance, fed here as the data manager would feed it, and the puts and calls are plotted in strike
// order while the document keeps its own chain. A saved chart comes back with its month loaded, and
// closing the tab gives everything back.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QValueAxis>

#include "charts/chainchart/OptionChainSource.h"
#include "charts/chainchart/OptionChartView.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "charts/pages/ChartSymbols.h"
#include "tests/charts/support/ShownUnits.h"
#include "tests/charts/support/ChartTabWindow.h"

namespace {

const std::vector<int> kStrikes = {90, 95, 100, 105, 110};

tagEXPIRYMONTH NextMonth(tagEXPIRYMONTH month) {
  return month.wMonth == 12 ? tagEXPIRYMONTH{static_cast<std::uint16_t>(month.wYear + 1), 1}
                            : tagEXPIRYMONTH{month.wYear, static_cast<std::uint16_t>(month.wMonth + 1)};
}

class OptionChainChartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    s_pWindow = std::make_unique<CChartTabWindow>(kStrikes, 1);
    ASSERT_TRUE(s_pWindow->Open()) << s_pWindow->Error();
  }
  static void TearDownTestSuite() {
    s_pWindow.reset();
    QLocale::setDefault(QLocale::system());
  }
  void TearDown() override {
    Doc().CloseChartTabs();
    QCoreApplication::processEvents();
  }

  static CVelmoraDoc& Doc() { return s_pWindow->Doc(); }
  static CChainDocument& Chain() { return s_pWindow->Chain(); }
  static FakeDataVendor& Source() { return Chain().Source(); }
  static tagEXPIRYMONTH ChainMonth() { return Chain().Month(); }
  static std::string MonthText(const tagEXPIRYMONTH& month) {
    return QDate(month.wYear, month.wMonth, 1).toString(QStringLiteral("MMMM yyyy")).toStdString();
  }
  // The series the data manager reports for the page: the document's root, and a root trading only
  // the next month (listed first, so the page must order the months itself).
  static tagSERIESLIST PageSeries() {
    tagSERIESLIST list;
    list.strSymbol = u"XYZ";
    tagSERIESSELECTION later;
    later.strName = u"XYZ QZ";
    later.nStrikes = 4;
    later.setMonths = {NextMonth(ChainMonth())};
    list.Add(later);
    tagSERIESSELECTION chain;
    chain.strName = u"XYZ QQ";
    chain.nStrikes = SERIES_ALL_STRIKES;
    chain.setMonths = {ChainMonth()};
    list.Add(chain);
    return list;
  }
  // The sheet's "Data Source" page (a class without its own meta-object: found by its C++ type).
  static CChartSymbols* Page(QDialog& sheet) {
    for (QWidget* pChild : sheet.findChildren<QWidget*>()) {
      if (auto* pPage = dynamic_cast<CChartSymbols*>(pChild)) return pPage;
    }
    return nullptr;
  }
  static std::vector<std::string> ListTexts(QListWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
    return texts;
  }
  // Raises the page's series on the clone the page's request made, and waits for the list.
  static void AnswerThePage(CChartSymbols& page) {
    FakeDataVendor* pClone = Source().LastClone();
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(pClone->CountCalls("RequestOptions"), 1);
    pClone->RaiseSeriesInfo(PageSeries());
    ASSERT_TRUE(CSweepRunner::WaitUntil([&] { return page.List()->count() == 2; }));
    EXPECT_FALSE(page.IsNotReady());
  }
  // Feeds the chart's own instance (the last clone alive) as the data manager would.
  static void FeedTheChartsInstance() {
    FakeDataVendor* pOwn = Source().LastClone();
    ASSERT_NE(pOwn, nullptr);
    Chain().FeedClone(*pOwn);
  }
  static std::vector<double> Xs(CCommonChartView& view, const std::string& series) {
    std::vector<double> xs;
    for (const ChartPoint& p : CChartTabWindow::Points(view, CChartTabWindow::SeriesIndex(view, series))) {
      xs.push_back(p.x);
    }
    return xs;
  }
  // Opens the chart through the command, chooses the first month on its page; the chart kept.
  COptionChartView* OpenThroughTheCommand() {
    CView* pKept = nullptr;
    testmodal::RunModal([&] { return pKept = Doc().InsertChart(nullptr, TAB_KIND_OPTION_CHAIN), 0; },
                        [&](QDialog& sheet) {
                          auto* pPage = Page(sheet);
                          ASSERT_NE(pPage, nullptr);
                          AnswerThePage(*pPage);
                          pPage->List()->setCurrentRow(0);
                          pPage->List()->setFocus();
                          QTest::keyClick(pPage->List(), Qt::Key_Space);
                          sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                        });
    return dynamic_cast<COptionChartView*>(pKept);
  }

  testmodal::PromptingApplication m_app;
  static inline std::unique_ptr<CChartTabWindow> s_pWindow;
};

TEST_F(OptionChainChartTest, ThePageWaitsForTheSeriesListsTheMonthsAscendingAndAsksAgainOnRefresh) {
  const int nClones = Source().LiveClones();
  CView* pKept = nullptr;
  testmodal::RunModal(
      [&] { return pKept = Doc().InsertChart(nullptr, TAB_KIND_OPTION_CHAIN), 0; },
      [&](QDialog& sheet) {
        auto* pPage = Page(sheet);
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(pPage->Prompt()->text(), QStringLiteral("Select single expiration date to plot a chart."));
        EXPECT_TRUE(pPage->IsNotReady()) << "the notice shows until the series arrive";
        EXPECT_EQ(pPage->List()->count(), 0);
        EXPECT_EQ(Source().LiveClones(), nClones + 2) << "the chart's own instance and the page's request";
        const int nFirst = Source().LastClone()->Id();
        AnswerThePage(*pPage);
        const std::vector<std::string> months = {"  " + MonthText(ChainMonth()),
                                                 "  " + MonthText(NextMonth(ChainMonth()))};
        EXPECT_EQ(ListTexts(*pPage->List()), months);

        QTest::mouseClick(pPage->RefreshButton(), Qt::LeftButton);
        EXPECT_EQ(pPage->List()->count(), 0);
        EXPECT_TRUE(pPage->IsNotReady());
        ASSERT_NE(Source().LastClone()->Id(), nFirst) << "a new clone asks again";
        EXPECT_EQ(Source().CallsOf(nFirst).back(), "DestroyClone()");
        EXPECT_EQ(Source().LiveClones(), nClones + 2);
        AnswerThePage(*pPage);
        EXPECT_EQ(ListTexts(*pPage->List()), months);

        // No month, then two: the page stays with the message.
        sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(sheet.isVisible());
        ASSERT_EQ(m_app.Texts(), std::vector<std::string>{"Please, select an item!"});
        EXPECT_EQ(m_app.Prompts().Requests()[0].type & prompt::MB_ICONMASK, prompt::MB_ICONASTERISK);
        sheet.reject();
      });
  EXPECT_EQ(pKept, nullptr) << "a cancelled chart is not kept";
  EXPECT_EQ(Source().LiveClones(), nClones) << "its instance and clone went with it";
}

TEST_F(OptionChainChartTest, TheMonthAppliedLoadsTheChartsOwnInstanceAndPlotsPutsAndCallsInStrikeOrder) {
  std::vector<tagSERIESSELECTION> documentSeries;
  ASSERT_TRUE(Doc().GetSeriesSelection(documentSeries));
  COptionChartView* pView = OpenThroughTheCommand();
  ASSERT_NE(pView, nullptr);
  const std::string month = MonthText(ChainMonth());
  EXPECT_EQ(pView->Items(), StringArray{month});
  EXPECT_EQ(s_pWindow->Main().TabCtrl().tabText(s_pWindow->Main().TabCtrl().FindView(pView)),
            QString::fromStdString("Option Chain [" + month + "]"));
  // Only the root that trades the month, with every strike.
  ASSERT_EQ(pView->Loader().Selection().size(), 1u);
  EXPECT_EQ(pView->Loader().Selection().begin()->first, u"XYZ QQ");
  EXPECT_EQ(pView->Loader().Selection().begin()->second.nStrikes, -1);
  EXPECT_FALSE(pView->Loader().HasClone()) << "the page's clone is given back once the month is chosen";

  FeedTheChartsInstance();
  const std::vector<double> strikes(kStrikes.begin(), kStrikes.end());
  ASSERT_TRUE(CSweepRunner::WaitUntil([&] {
    return Xs(*pView, month + COptionChainSource::kPutSuffix).size() == strikes.size() &&
           Xs(*pView, month + COptionChainSource::kCallSuffix).size() == strikes.size();
  })) << "the instance's option codes replot the chart";
  EXPECT_EQ(Xs(*pView, month + " - put"), strikes);
  EXPECT_EQ(Xs(*pView, month + " - call"), strikes);
  EXPECT_EQ(pView->SeriesList()->count(), 2);
  IChartControl* pChart = pView->Chart();
  EXPECT_EQ(pChart->SeriesColor(CChartTabWindow::SeriesIndex(*pView, month + " - put")), QColor(0xD0, 0x30, 0x30))
      << "puts red";
  EXPECT_EQ(pChart->SeriesColor(CChartTabWindow::SeriesIndex(*pView, month + " - call")), QColor(0x30, 0xA0, 0x30))
      << "calls green";

  std::vector<tagSERIESSELECTION> after;
  ASSERT_TRUE(Doc().GetSeriesSelection(after));
  EXPECT_EQ(after, documentSeries) << "the document keeps its own chain";

  // The greeks read as plain numbers, as the grid shows them; the implied volatilities in percent, as
  // the grid shows them too (the options are quoted at 25%).
  CChartTabWindow::ClickTab(pView->ValueTabs(), 1);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  ExpectAxisReadsInItsUnit(*pView, Qt::Vertical, {QStringLiteral("Delta"), 1.0, -1.5, 1.5, 0.2});
  ExpectAxisReadsInItsUnit(*pView, Qt::Horizontal, {QStringLiteral("Strike (Points)"), 1.0, 50.0, 150.0, 100.0});
  CChartTabWindow::ClickTab(pView->ValueTabs(), 5);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  ExpectAxisReadsInItsUnit(*pView, Qt::Vertical, {QStringLiteral("Volatility (%)"), 100.0, 1.0, 1000.0, 10.0});
}

TEST_F(OptionChainChartTest, ApplyingThePlottedMonthChangesNothingAndOneMonthMustBeChosen) {
  COptionChartView* pView = OpenThroughTheCommand();
  ASSERT_NE(pView, nullptr);
  FakeDataVendor* pOwn = Source().LastClone();
  const int nAdvised = pOwn->CountCalls("AdviseSymbol");
  const SeriesSelectionMap selection = pView->Loader().Selection();

  testmodal::RunModal([&] { return pView->ShowProperties(0); },
                      [&](QDialog& sheet) {
                        auto* pPage = Page(sheet);
                        ASSERT_NE(pPage, nullptr);
                        AnswerThePage(*pPage);
                        EXPECT_EQ(pPage->List()->item(0)->checkState(), Qt::Checked) << "the plotted month";
                        sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                        EXPECT_FALSE(sheet.isVisible());
                      });
  pOwn->WaitIdle();
  EXPECT_EQ(pOwn->CountCalls("AdviseSymbol"), nAdvised) << "the instance was not loaded again";
  EXPECT_EQ(pView->Loader().Selection(), selection);

  const int both[] = {0, 1};
  EXPECT_FALSE(pView->ApplySelection(both, 2));
  EXPECT_EQ(m_app.Texts().back(), "Please, select only one item!");
  EXPECT_EQ(pView->Items().size(), 1u);
}

TEST_F(OptionChainChartTest, ASavedChartComesBackWithItsMonthLoadedAndClosingItGivesEverythingBack) {
  const int nClones = Source().LiveClones();
  COptionChartView* pView = OpenThroughTheCommand();
  ASSERT_NE(pView, nullptr);
  CMemFile state;
  {
    CArchive ar(state, CArchive::store);
    ASSERT_TRUE(pView->SerializeState(ar));
  }
  const SeriesSelectionMap selection = pView->Loader().Selection();
  Doc().CloseTabView(pView, true);
  EXPECT_EQ(Source().LiveClones(), nClones);

  const std::vector<std::uint8_t> bytes = state.Bytes();
  auto* pRestored = s_pWindow->Restore<COptionChartView>(
      TAB_KIND_OPTION_CHAIN, [&](CArchive& ar) { ar.Write(bytes.data(), bytes.size()); });
  ASSERT_NE(pRestored, nullptr);
  EXPECT_EQ(m_app.Texts().size(), 0u) << "no page showed";
  EXPECT_EQ(pRestored->Items(), StringArray{MonthText(ChainMonth())});
  EXPECT_EQ(pRestored->Loader().Asset(), "XYZ");
  EXPECT_EQ(pRestored->Loader().BarResolution(), RES_DAILY);
  EXPECT_EQ(pRestored->Loader().Selection(), selection);
  ASSERT_NE(pRestored->OwnInstance().Engine(), nullptr);
  std::u16string asset;
  EXPECT_EQ(pRestored->OwnInstance().Engine()->GetAssetName(asset), 1);
  EXPECT_EQ(asset, u"XYZ") << "the underlying is loaded before any page shows";
  FakeDataVendor* pOwn = Source().LastClone();
  pOwn->WaitIdle();
  EXPECT_EQ(pOwn->CountCalls("AdviseSymbol"), 1);
  EXPECT_EQ(Source().LiveClones(), nClones + 1);

  FeedTheChartsInstance();
  ASSERT_TRUE(CSweepRunner::WaitUntil(
      [&] { return Xs(*pRestored, MonthText(ChainMonth()) + " - call").size() == kStrikes.size(); }));

  Doc().CloseTabView(pRestored, true);
  EXPECT_EQ(Source().LiveClones(), nClones) << "the instance's clone went with the tab";
}

}  // namespace
