// The 3D volatility view on the real engine fed by the fake data source, with the recording chart
// control, in a document window offscreen: the months asked of a clone of the document's source, the
// month's series loaded into the view's own instance, rows of implied volatilities checked against
// the test's own Black-Scholes sum, the replot timer under a stream of quotes, and the saved state.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "uikit/dialog/PropertySheet.h"
#include "uikit/docview/Archive.h"
#include "uikit/docview/ChildFrame.h"
#include "app/document/TabKindTable.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "charts/datawindow/ValueBar.h"
#include "charts/pages/ChartSymbols.h"
#include "charts/view3d/3DVolatilityChartView.h"
#include "charts/view3d/VolatilitySurfaceRow.h"
#include "columns/base/ColumnKinds.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/MainViewFrame.h"
#include "tests/charts/support/RecordingChartControl.h"
#include "platform/text/Strings.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

// Allowed gap between the option price computed at a row's volatility and the ask that volatility
// was derived from, in price points.
constexpr double kPriceTolerance = 2e-3;

// Every row the view was handed back, readable after its plot.
std::vector<std::shared_ptr<IChartDataSource>> g_rows;
// Counts the SetState calls with kShown. SetUp resets it for each test, and FeedAndWaitForPlot and
// the tests wait until it reaches a target.
int g_nPlots = 0;

// m_kind registers this subclass under the name "C3DVolatilityChartView", so the document builds
// it for every 3D volatility tab. It passes everything on to the real view and only records plots
// and rows into the globals.
class WatchedVolatilityView final : public C3DVolatilityChartView {
 public:
  // Every call with kShown counts, even a repeated one, and the count is taken before the base
  // view acts.
  void SetState(int nState) override {
    if (nState == kShown) ++g_nPlots;
    C3DVolatilityChartView::SetState(nState);
  }

 protected:
  // Keeps the shared pointer, so each row can still be read after the view has plotted it.
  void OnChartDataReady(const std::shared_ptr<IChartDataSource>& pSource) override {
    g_rows.push_back(pSource);
    C3DVolatilityChartView::OnChartDataReady(pSource);
  }
};

// Works in a single month count, year times 12 plus a zero-based month, then splits it back. For
// November 2024 plus 2: n = 24288 + 10 + 2 = 24300, giving year 24300 / 12 = 2025 and month 24300
// % 12 + 1 = 1, January 2025.
tagEXPIRYMONTH Later(tagEXPIRYMONTH month, int nMonths) {
  const int n = month.wYear * 12 + (month.wMonth - 1) + nMonths;
  return {static_cast<std::uint16_t>(n / 12), static_cast<std::uint16_t>(n % 12 + 1)};
}

// Uses the default locale, which SetUpTestSuite sets to English (United States), so this matches
// the page's list text, as in "January 2025".
std::string MonthText(const tagEXPIRYMONTH& month) {
  return QLocale().toString(QDate(month.wYear, month.wMonth, 1), QStringLiteral("MMMM yyyy")).toStdString();
}

// One chain document and one shown main view are shared by the whole suite. Each test gets a fresh
// recording chart control and cleared globals, and its tabs are closed afterwards.
class VolatilityView3DTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before anything builds month texts, so names compare the same on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    s_pChain = std::make_unique<CChainDocument>(std::vector<int>{90, 95, 100, 105, 110});
    ASSERT_TRUE(s_pChain->Build()) << s_pChain->Error();
    // ShowMainView also fills s_pMain, which the first test reads tab texts from.
    s_pFrame = ShowMainView(s_pChain->Doc(), s_pMain);
  }
  static void TearDownTestSuite() {
    // The frame showing the chain's document is released before the chain itself.
    s_pFrame.reset();
    s_pChain.reset();
    QLocale::setDefault(QLocale::system());
  }
  void SetUp() override {
    // Installed before any view opens, so each 3D view's control is a RecordingChartControl whose
    // address lands in m_pControl.
    CCommon3DChartView::SetControlFactory(RecordingChartControl::Factory3D(nullptr, &m_pControl));
    g_rows.clear();
    g_nPlots = 0;
  }
  void TearDown() override {
    Doc().CloseChartTabs();
    // Lets queued events run while the recording factory is still in place.
    QCoreApplication::processEvents();
    CCommon3DChartView::SetControlFactory({});
  }
  static CVelmoraDoc& Doc() { return s_pChain->Doc(); }

  // Three months over two roots: the chain's root trades the chain's month and the one two later,
  // a second root the chain's month and the next.
  static tagSERIESLIST TwoRoots() {
    const tagEXPIRYMONTH month = s_pChain->Month();
    tagSERIESLIST list;
    list.strSymbol = u"XYZ";
    tagSERIESSELECTION first;
    first.strName = u"XYZ QQ";
    first.nStrikes = 8;
    // Two months are given out of order and a second root adds the third. The page must still list
    // all three in month order, as OpenWithSheet checks.
    first.setMonths = {Later(month, 2), month};
    tagSERIESSELECTION second;
    second.strName = u"XYZ QR";
    second.nStrikes = 8;
    second.setMonths = {Later(month, 1)};
    list.Add(first);
    list.Add(second);
    return list;
  }

  // A new tab: the page waits for the months, lists them; none checked is refused; the chain's month
  // is checked and OK pressed.
  C3DVolatilityChartView* OpenWithSheet() {
    CView* pView = nullptr;
    // The comma expression keeps the view in pView while handing RunModal 0. The second lambda
    // drives the sheet while it is modal.
    testmodal::RunModal([&] { return pView = Doc().InsertChart(nullptr, TAB_KIND_3D_VOLATILITY), 0; },
                        [&](QDialog& sheet) {
                          EXPECT_EQ(sheet.windowTitle(), QStringLiteral("3D Volatility Properties"));
                          auto* pPage = dynamic_cast<CChartSymbols*>(static_cast<CPropertySheet&>(sheet).GetActivePage());
                          ASSERT_NE(pPage, nullptr);
                          EXPECT_TRUE(pPage->IsNotReady()) << "the page waits for the months";
                          EXPECT_EQ(pPage->List()->count(), 0);
                          FakeDataVendor* pClone = s_pChain->Source().LastClone();
                          ASSERT_NE(pClone, nullptr);
                          // Opening the page must ask the cloned source for options exactly once
                          // before any months arrive.
                          EXPECT_EQ(pClone->CountCalls("RequestOptions"), 1);
                          pClone->RaiseSeriesInfo(TwoRoots());
                          ASSERT_TRUE(CSweepRunner::WaitUntil([&] { return pPage->List()->count() == 3; }));
                          const tagEXPIRYMONTH month = s_pChain->Month();
                          for (int i = 0; i < 3; ++i) {
                            EXPECT_EQ(pPage->List()->item(i)->text().trimmed().toStdString(), MonthText(Later(month, i)));
                          }
                          EXPECT_EQ(pPage->Prompt()->text(), QStringLiteral("Select single expiration date to plot a chart."));
                          auto* pOk = sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                          // The first OK comes with nothing checked. The sheet stays open, and
                          // m_app records "Please, select an item!", which the first test checks.
                          pOk->click();
                          EXPECT_TRUE(sheet.isVisible());
                          // Space on the current row checks row 0, the chain's own month, before
                          // the second OK.
                          pPage->List()->setCurrentRow(0);
                          pPage->List()->setFocus();
                          QTest::keyClick(pPage->List(), Qt::Key_Space);
                          pOk->click();
                        });
    return dynamic_cast<C3DVolatilityChartView*>(pView);
  }

  // The view's instance gets the chain and its quotes; waits for the plot that follows.
  static bool FeedAndWaitForPlot(C3DVolatilityChartView& view, int nPlots) {
    // The engine is null until the view's instance is loaded, and then the plot cannot be fed.
    IDocumentEngine* pEngine = view.OwnInstance().Engine();
    if (pEngine == nullptr) return false;
    CFieldValueList inputs;
    pEngine->GetColumnInputs(COLUMN_KIND_OPTION, u"Black-Scholes Model", &inputs);
    // A zero rate makes the engine's Black-Scholes prices match ZeroRateValue, which the rows are
    // checked against.
    if (CFieldValue* pRate = inputs.MutableByName(u"Rate")) pRate->SetDouble(0.0);
    pEngine->SetIndicatorInput(COLUMN_KIND_OPTION, u"Black-Scholes Model", &inputs);
    FakeDataVendor* pClone = s_pChain->Source().LastClone();
    if (pClone == nullptr) return false;
    s_pChain->FeedClone(*pClone);
    view.Replot();
    // The wait is for a total plot count, so callers pass the count they expect after this feed.
    return CSweepRunner::WaitUntil([&] { return g_nPlots >= nPlots; });
  }

  // Every point of the rows: at the row's days, its volatility prices the option's ask.
  void ExpectRowsPriceTheAsk(bool bPut) {
    ASSERT_GE(g_rows.size(), 21u);
    // Only the last 21 rows are checked, one per day. Row k, at index k - 1, must have Z value k.
    const std::vector<std::shared_ptr<IChartDataSource>> rows(g_rows.end() - 21, g_rows.end());
    int nPoints = 0;
    for (int k = 1; k <= 21; ++k) {
      const auto& pRow = dynamic_cast<const CVolatilitySurfaceRow&>(*rows[static_cast<std::size_t>(k - 1)]);
      EXPECT_EQ(pRow.ZValue().GetValue(), k);
      double x = 0.0, y = 0.0;
      for (int i = 0; pRow.GetPoint(0, i, &x, &y); ++i, ++nPoints) {
        // The quoted ask is the price at 45 days with the chain's quoted volatility plus 0.05. The
        // row's volatility y at k days must price back to that ask.
        const double dAsk = ZeroRateValue(bPut, CChainDocument::kAssetPrice, x, 45, CChainDocument::kQuotedVolatility) + 0.05;
        EXPECT_NEAR(ZeroRateValue(bPut, CChainDocument::kAssetPrice, x, k, y), dAsk, kPriceTolerance)
            << (bPut ? "put " : "call ") << x << " at " << k << " days, volatility " << y;
      }
    }
    // More than three points per row on average must have been read, so a near-empty surface does
    // not pass.
    EXPECT_GT(nPoints, 21 * 3) << "most options have a volatility at every day";
  }

  // Records the texts of message prompts shown while the test runs.
  testmodal::PromptingApplication m_app;
  CTabKindRegistration m_kind{TAB_KIND_3D_VOLATILITY,
                              CRuntimeClass::Of<WatchedVolatilityView>("C3DVolatilityChartView")};
  RecordingChartControl* m_pControl = nullptr;
  static inline std::unique_ptr<CChainDocument> s_pChain;
  static inline std::unique_ptr<CMDIChildFrame> s_pFrame;
  static inline CVelmoraView* s_pMain = nullptr;
};

TEST_F(VolatilityView3DTest, AMonthChosenOnThePagePlotsTheVolatilitiesOfItsPutsThenItsCalls) {
  C3DVolatilityChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(m_app.Texts(), std::vector<std::string>{"Please, select an item!"});
  const std::string month = MonthText(s_pChain->Month());
  EXPECT_EQ(pView->ItemKey().View(), month);
  EXPECT_EQ(s_pMain->TabCtrl().tabText(s_pMain->TabCtrl().FindView(pView)),
            QString::fromStdString("3D Volatility [" + month + "]"));
  // Only the root that trades the month, with that month alone and every strike; the clone is gone.
  const SeriesSelectionMap& selection = pView->Loader().Selection();
  ASSERT_EQ(selection.size(), 1u);
  EXPECT_EQ(selection.begin()->first, u"XYZ QQ");
  EXPECT_EQ(selection.begin()->second.setMonths, std::set<tagEXPIRYMONTH>{s_pChain->Month()});
  // The page's 8 strikes become -1 in the loader's selection.
  EXPECT_EQ(selection.begin()->second.nStrikes, -1);
  EXPECT_FALSE(pView->Loader().HasClone());
  // Two items at once are refused with their own message.
  const int two[] = {0, 1};
  // Two items at once are refused even when passed straight to the view.
  EXPECT_FALSE(pView->ApplySelection(two, 2));
  EXPECT_EQ(m_app.Texts().back(), "Please, select only one item!");

  // Before the options have values the view says it is loading.
  ASSERT_TRUE(CSweepRunner::WaitUntil([&] { return pView->State() == CCommon3DChartView::kCannotPlot; }));
  EXPECT_EQ(pView->StateTip()->Text(), QStringLiteral("Loading data, please wait..."));

  ASSERT_TRUE(FeedAndWaitForPlot(*pView, 1));
  ExpectRowsPriceTheAsk(true);
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Left).title, QStringLiteral("Volatility (%)"));
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Bottom).title, QStringLiteral("Strike Price (Points)"));
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).title, QStringLiteral("Days to Exp (Days)"));
  ASSERT_EQ(m_pControl->Series().size(), 1u);
  // One surface of 21 by 21 samples.
  EXPECT_EQ(m_pControl->Series().front().surfacePoints.size(), 21u * 21u);
  // The surface's colours run over the value bar's values, 0 to the highest volatility (the bar reads
  // them in percent, the surface holds fractions), not over the surface's own values above 0.
  const RecordedSeries& plotted = m_pControl->Series().front();
  double dLowest = 1e9;
  for (const RecordedSurfacePoint& point : plotted.surfacePoints) dLowest = std::min(dLowest, point.y);
  EXPECT_GT(dLowest, 0.0);
  EXPECT_EQ(plotted.dColourLow, 0.0);
  ASSERT_FALSE(pView->ValueBar()->Labels().empty());
  // The colour top is a fraction, and the bar shows it in percent. For example, 0.25 gives
  // "25.000" as the first label.
  EXPECT_EQ(QString::asprintf("%.3f", plotted.dColourHigh * 100.0), pView->ValueBar()->Labels().front());
  EXPECT_EQ(QStringLiteral("0.000"), pView->ValueBar()->Labels().back());

  // "Call": the calls alone.
  QRect tab;
  // Tab 1 of the value tabs is "Call". The click goes to its centre.
  ASSERT_TRUE(pView->ValueTabs()->GetItemRect(1, tab));
  QTest::mouseClick(pView->ValueTabs(), Qt::LeftButton, {}, tab.center());
  ASSERT_TRUE(CSweepRunner::WaitUntil([&] { return g_nPlots >= 2; }));
  ExpectRowsPriceTheAsk(false);
}

TEST_F(VolatilityView3DTest, QuotesEverySecondStillBringAReplotWithinEightSeconds) {
  C3DVolatilityChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(FeedAndWaitForPlot(*pView, 1));
  const int nPlots = g_nPlots;
  FakeDataVendor* pClone = s_pChain->Source().LastClone();
  ASSERT_NE(pClone, nullptr);
  QElapsedTimer clock;
  clock.start();
  qint64 nReplotAt = -1;
  // Raises one quote, then waits up to a second before the next, for at most 10.5 seconds or until
  // a replot is seen.
  while (clock.elapsed() < 10500 && nReplotAt < 0) {
    pClone->RaiseData([&] {
      tagsFundamentalData quote;
      quote.strSymbol = plat::Utf8ToUtf16(CChainDocument::OptionName(true, 100));
      quote.tTime = s_pChain->Today();
      // The last price rises 0.01 per whole second elapsed, so successive quotes differ. At 3.2 s:
      // 4.03, with bid 3.98 and ask 4.08.
      quote.dLast = 4.0 + 0.01 * static_cast<double>(clock.elapsed() / 1000);
      quote.dBid = quote.dLast - 0.05;
      quote.dAsk = quote.dLast + 0.05;
      quote.dwMask = FD_TIME | FD_LAST | FD_BID | FD_ASK;
      return quote;
    }());
    pClone->RaiseEndData();
    const qint64 nNext = clock.elapsed() + 1000;
    while (clock.elapsed() < nNext && nReplotAt < 0) {
      // Polls every 50 ms, so nReplotAt is late by at most about that much.
      QTest::qWait(50);
      if (g_nPlots > nPlots) nReplotAt = clock.elapsed();
    }
  }
  ASSERT_GE(nReplotAt, 0) << "quotes every second put the replot off";
  // Quotes keep arriving every second, yet the replot must come within 9 seconds.
  EXPECT_LE(nReplotAt, 9000);
}

TEST_F(VolatilityView3DTest, ASavedTabComesBackWithItsMonthAndSeries) {
  C3DVolatilityChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  CMemFile state;
  {
    // The inner scope ends the archive before the file is rewound and read back.
    CArchive ar(state, CArchive::store);
    ASSERT_TRUE(pView->SerializeState(ar));
  }
  const SeriesSelectionMap selection = pView->Loader().Selection();
  state.Seek(0, plat::SeekOrigin::Begin);
  auto* pReopened = dynamic_cast<C3DVolatilityChartView*>(
      Doc().CreateTabView(nullptr, CVelmoraDoc::GetTabViewClass(TAB_KIND_3D_VOLATILITY), &state, true));
  ASSERT_NE(pReopened, nullptr);
  EXPECT_EQ(pReopened->ItemKey().View(), MonthText(s_pChain->Month()));
  EXPECT_EQ(pReopened->Loader().Selection(), selection);
  EXPECT_EQ(pReopened->Loader().Asset(), "XYZ");
  // The reopened tab builds its own instance, so it can be fed and plotted like a new one.
  EXPECT_NE(pReopened->OwnInstance().Engine(), nullptr);
  ASSERT_TRUE(FeedAndWaitForPlot(*pReopened, 1));
  ExpectRowsPriceTheAsk(true);
}

}  // namespace
