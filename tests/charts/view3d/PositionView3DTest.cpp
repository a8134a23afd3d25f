// The 3D position performance view on the real engine fed by the fake data source, with the
// recording chart control, in a document window offscreen, used as a trader would: open the tab,
// pick the position on the "Data Source" page, switch axes with the bottom tabs, zoom, save and
// reopen. Plotted values are checked against the test's own Black-Scholes sum over the legs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "uikit/docview/Archive.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/DrainTimer.h"
#include "app/document/TabKindTable.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "app/document/CommandIds.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "charts/chart3d/3DChart.h"
#include "charts/datawindow/ValueBar.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/whatif/ChartDataSource.h"
#include "columns/base/ColumnKinds.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/MainViewFrame.h"
#include "tests/charts/support/PositionLegs.h"
#include "tests/charts/support/RecordingChartControl.h"
#include "tests/engine/volatility/ChainTestSupport.h"
#include "tests/uikit/flattab/LabelPixels.h"

namespace {

// Tolerance for comparing plotted profit/loss against the test's own sum over the legs, in the
// plotted value's units.
constexpr double kPositionTolerance = 1e-2;

// Two option legs and a stock leg.
const std::vector<TestLeg> kLegs = {
    {"XYZ QQC100", true, false, 100, 2, 5.0, true},
    {"XYZ QQP95", true, true, 95, 1, 2.0, false},
    {"XYZ", false, false, 0, 100, 99.0, true},
};

// Profit/loss of kLegs at one underlying price, days to expiration and volatility, the volatility
// given as a fraction (0.35 for 35%), as the surface holds it.
double PositionPL(double dAsset, int nDays, double dVolatility) { return LegsPL(kLegs, dAsset, nDays, dVolatility); }

// Every source the view was handed back, so the test can see that none outlives its plot.
std::vector<std::weak_ptr<IChartDataSource>> g_delivered;

// Registered through m_kind under the name "C3DPositionChartView", so the document builds this
// subclass for every 3D position tab these tests open. It records each source the view is handed
// back.
class WatchedPositionView final : public C3DPositionChartView {
 protected:
  void OnChartDataReady(const std::shared_ptr<IChartDataSource>& pSource) override {
    // Only a weak_ptr is kept, so the record does not hold the source alive; a weak_ptr that has
    // expired shows the view let its source go.
    g_delivered.push_back(pSource);
    C3DPositionChartView::OnChartDataReady(pSource);
  }
};

// The chain document, its position "Spread" and the shown main view are built once per suite and
// shared by every test. Each test gets a fresh recording control, log and prompt collector, and
// its chart tabs are closed afterwards.
class PositionView3DTest : public ::testing::Test {
 protected:
  // The strikes 90 to 110 in steps of 5 give the two option legs (100 call, 95 put) a chain to
  // price against. s_pMain is filled through ShowMainView's out parameter.
  static void SetUpTestSuite() {
    s_pChain = std::make_unique<CChainDocument>(std::vector<int>{90, 95, 100, 105, 110});
    ASSERT_TRUE(s_pChain->Build()) << s_pChain->Error();
    CVelmoraDoc& doc = s_pChain->Doc();
    ASSERT_TRUE(AddLegsPosition(doc, "Spread", kLegs, s_pChain->Today()));
    s_pChain->Flush();
    s_pFrame = ShowMainView(doc, s_pMain);
  }
  static void TearDownTestSuite() {
    // The frame goes before the chain whose document it shows.
    s_pFrame.reset();
    s_pChain.reset();
  }

  void SetUp() override {
    // The factory appends each control call to m_log and hands the control it creates to
    // m_pControl. g_delivered is cleared so each test's count covers only its own plots.
    CCommon3DChartView::SetControlFactory(RecordingChartControl::Factory3D(&m_log, &m_pControl));
    g_delivered.clear();
  }
  void TearDown() override {
    // Events are processed so deferred deletions of the closed tabs run before the factory is
    // cleared and the next test begins.
    Doc().CloseChartTabs();
    QCoreApplication::processEvents();
    CCommon3DChartView::SetControlFactory({});
  }

  static CVelmoraDoc& Doc() { return s_pChain->Doc(); }
  // On a failed read the EXPECT fails and 0.0 is returned.
  static double ModelVolatility(const char* pszOption) {
    double dVolatility = 0.0;
    EXPECT_TRUE(Doc().GetOutputDouble(COLUMN_KIND_OPTION, pszOption, "Model Volatility", "Volatility", &dVolatility, 0,
                                      true));
    return dVolatility;
  }

  // A new tab: the sheet opens on the "Data Source" page, the user checks the position and presses OK.
  C3DPositionChartView* OpenWithSheet() {
    // RunModal runs the first lambda, which opens the sheet modally, and drives the open sheet
    // with the second. The comma expression stores the view and still returns an int.
    CView* pView = nullptr;
    testmodal::RunModal([&] { return pView = Doc().InsertChart(nullptr, TAB_KIND_3D_POSITION), 0; },
                        [&](QDialog& sheet) {
                          EXPECT_EQ(sheet.windowTitle(), QStringLiteral("3D Position Performance Properties"));
                          auto* pList = sheet.findChild<QListWidget*>();
                          ASSERT_NE(pList, nullptr);
                          EXPECT_EQ(sheet.findChild<QLabel*>()->text(),
                                    QStringLiteral("Select positions to plot a chart."));
                          auto* pOk = sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                          pOk->click();
                          // The first OK, with nothing checked, keeps the sheet open and raises
                          // one information prompt; only after Space checks "Spread" does the
                          // second OK close the sheet and plot.
                          EXPECT_TRUE(sheet.isVisible()) << "nothing checked keeps the sheet";
                          ASSERT_EQ(m_app.Texts(), std::vector<std::string>{"Please select at least one item"});
                          EXPECT_EQ(m_app.Prompts().Requests().front().type & prompt::MB_ICONMASK,
                                    prompt::MB_ICONASTERISK);
                          const auto found = pList->findItems(QStringLiteral("Spread"), Qt::MatchContains);
                          ASSERT_EQ(found.size(), 1);
                          pList->setCurrentItem(found.front());
                          pList->setFocus();
                          QTest::keyClick(pList, Qt::Key_Space);
                          pOk->click();
                        });
    // Null when the sheet did not produce a 3D position view.
    return dynamic_cast<C3DPositionChartView*>(pView);
  }

  // Done when no source is outstanding and State() is not 1; false if CSweepRunner's wait gives up
  // first.
  static bool WaitForPlot(const CCommon3DChartView& view) {
    return CSweepRunner::WaitUntil([&] { return view.PendingCount() == 0 && view.State() != 1; });
  }

  static void ClickTab(CCustXTFlatTabCtrl& strip, int nTab) {
    QRect tab;
    // A missing tab rect fails the test and returns from this helper without clicking.
    ASSERT_TRUE(strip.GetItemRect(nTab, tab));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, tab.center());
  }

  const RecordedSeries& Surface() const {
    // A position surface is recorded as one series.
    EXPECT_EQ(m_pControl->Series().size(), 1u);
    return m_pControl->Series().front();
  }

  // Every axis move the control saw left the minimum below the maximum (the recording axes start at 0).
  void ExpectAxesNeverInsideOut() const {
    // Replays the log's axis calls; each axis starts at (0, 0), as the recording axes do. For
    // example, SetAxisMaximum(Bottom, 1) then SetAxisMinimum(Bottom, 0.01) passes as (0, 1) then
    // (0.01, 1), while the minimum set first would give (0.01, 0) and fail. So the control must
    // receive each new range in an order that never inverts it.
    std::map<std::string, std::pair<double, double>> axes;
    for (const std::string& line : m_log) {
      for (const bool bMaximum : {false, true}) {
        const std::string call = bMaximum ? "SetAxisMaximum(" : "SetAxisMinimum(";
        // Only lines that start with the call name count; rfind from position 0 is a prefix test.
        if (line.rfind(call, 0) != 0) continue;
        const std::size_t comma = line.find(", ");
        const std::string axis = line.substr(call.size(), comma - call.size());
        // The value is read from just after ", " to the end of the line.
        const double dValue = std::stod(line.substr(comma + 2));
        auto& [dMin, dMax] = axes.try_emplace(axis, 0.0, 0.0).first->second;
        (bMaximum ? dMax : dMin) = dValue;
        EXPECT_LT(dMin, dMax) << axis << " after " << line;
      }
    }
    // Fails when the log held no axis moves at all.
    EXPECT_FALSE(axes.empty());
  }

  // Collects the texts and requests of the prompts the sheet raises.
  testmodal::PromptingApplication m_app;
  CTabKindRegistration m_kind{TAB_KIND_3D_POSITION, CRuntimeClass::Of<WatchedPositionView>("C3DPositionChartView")};
  std::vector<std::string> m_log;
  RecordingChartControl* m_pControl = nullptr;
  static inline std::unique_ptr<CChainDocument> s_pChain;
  static inline std::unique_ptr<CMDIChildFrame> s_pFrame;
  static inline CVelmoraView* s_pMain = nullptr;
};

TEST_F(PositionView3DTest, APositionPlotsItsProfitOverVolatilityAndDaysAsTheSumOfItsLegs) {
  C3DPositionChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(s_pMain->TabCtrl().tabText(s_pMain->TabCtrl().FindView(pView)),
            QStringLiteral("3D Position Performance [Spread]"));
  ASSERT_NE(pView->XTabs(), nullptr);
  // The first plot: X "Und. Price", Z "Exp. Date"; the right strip's "Und. Price" is disabled and the left's "Exp. Date".
  EXPECT_EQ(pView->XTabs()->GetCurSel(), 0);
  EXPECT_EQ(pView->ZTabs()->GetCurSel(), 1);
  EXPECT_FALSE(pView->ZTabs()->IsTabEnabled(0));
  EXPECT_FALSE(pView->XTabs()->IsTabEnabled(1));
  // Right after OK the first plot is still running: one source per row, 21 rows.
  EXPECT_EQ(pView->State(), CCommon3DChartView::kCalculating);
  EXPECT_EQ(pView->SourceCount(), 21u);

  // Switched to X "Volatility" while the first rows are still running.
  ClickTab(*pView->XTabs(), 2);
  EXPECT_EQ(pView->XTabs()->GetCurSel(), 2);
  // Each strip disables the tab the other strip holds. With X on Volatility, Z's Volatility tab
  // closes and its Und. Price tab opens.
  EXPECT_FALSE(pView->ZTabs()->IsTabEnabled(2));
  EXPECT_TRUE(pView->ZTabs()->IsTabEnabled(0));
  ASSERT_TRUE(WaitForPlot(*pView));
  // Every source delivered so far, the cancelled first plot's too, must have been released.
  ASSERT_TRUE(CSweepRunner::WaitUntil([] {
    return std::all_of(g_delivered.begin(), g_delivered.end(), [](const auto& p) { return p.expired(); });
  })) << "no source outlives its plot";
  // 42 is the 21 rows of the first, cancelled plot plus the 21 rows after the switch.
  EXPECT_EQ(g_delivered.size(), 42u) << "the cancelled rows arrive too, and are let go";

  ASSERT_EQ(pView->State(), CCommon3DChartView::kShown);
  const RecordedSeries& surface = Surface();
  // 21 by 21 points, row-major: index i * 21 + j is row i, column j.
  ASSERT_EQ(surface.surfacePoints.size(), 21u * 21u) << "only the last switch's rows are plotted";
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Left).title, QStringLiteral("Profit/Loss ($)"));
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Bottom).title, QStringLiteral("Volatility (%)"));
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).title, QStringLiteral("Days to Exp (Days)"));
  // The bottom axis carries volatility as a fraction, 0.01 to 1.00.
  EXPECT_NEAR(m_pControl->Axis(EChartAxis::Bottom).dMinimum, 0.01, 1e-12);
  EXPECT_NEAR(m_pControl->Axis(EChartAxis::Bottom).dMaximum, 1.00, 1e-9);
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).dMinimum, 1.0);
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).dMaximum, 21.0);

  // The corners are computed points; an inner sample lies between two volatilities of row 6.
  const auto at = [&](int i, int j) { return surface.surfacePoints[static_cast<std::size_t>(i * 21 + j)]; };
  struct Corner {
    int i, j;
    double vol;
    int days;
  };
  // With volatility and days on the axes, the corners are checked at the underlying price 100.
  for (const Corner& c : {Corner{0, 0, 0.01, 1}, Corner{0, 20, 1.0, 1}, Corner{20, 0, 0.01, 21}, Corner{20, 20, 1.0, 21}}) {
    EXPECT_NEAR(at(c.i, c.j).y, PositionPL(100.0, c.days, c.vol), kPositionTolerance) << c.i << "," << c.j;
  }
  const RecordedSurfacePoint inner = at(5, 7);  // z 1 + 5 x 0.05 x 20 = 6, x 0.01 + 7 x 0.05 x 0.99 = 0.3565
  EXPECT_NEAR(inner.z, 6.0, 1e-12);
  EXPECT_NEAR(inner.x, 0.3565, 1e-12);
  // The inner sample lies 0.65 of the way from the computed volatility 0.35 to 0.36: (0.3565 -
  // 0.35) / 0.01 = 0.65.
  const double a = (0.3565 - 0.35) / 0.01;
  const double expected = PositionPL(100.0, 6, 0.35) + a * (PositionPL(100.0, 6, 0.36) - PositionPL(100.0, 6, 0.35));
  EXPECT_NEAR(inner.y, expected, kPositionTolerance);
  // The value bar shows the plotted range, which holds 0.
  EXPECT_TRUE(pView->ValueBar()->IsShown());
  // The value range spans from at or below zero up to at least the inner sample.
  EXPECT_LE(pView->LastGrid().values.start, 0.0);
  EXPECT_GE(pView->LastGrid().values.end, inner.y);
  ExpectAxesNeverInsideOut();
}

TEST_F(PositionView3DTest, EveryAxisTabOfANewTabShowsInItsStripAndTakesAClick) {
  C3DPositionChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  QCoreApplication::processEvents();
  for (CCustXTFlatTabCtrl* pStrip : {pView->XTabs(), pView->ZTabs()}) {
    // A strip with no width would make every tab rect check pass trivially.
    ASSERT_GT(pStrip->width(), 0);
    for (int i = 0; i < pStrip->GetItemCount(); ++i) {
      QRect tab;
      ASSERT_TRUE(pStrip->GetItemRect(i, tab));
      EXPECT_GE(tab.left(), 0) << pStrip->GetItemText(i).toStdString();
      EXPECT_LT(tab.right(), pStrip->width()) << pStrip->GetItemText(i).toStdString();
    }
  }
  // "Und. Price" on the right strip opens once the left one has moved off it.
  ClickTab(*pView->XTabs(), 2);
  // Once X has moved to Volatility, the right strip's first tab is Und. Price and can now be
  // clicked.
  ASSERT_EQ(pView->ZTabs()->GetItemText(0), QStringLiteral("Und. Price"));
  ClickTab(*pView->ZTabs(), 0);
  EXPECT_EQ(pView->ZTabs()->GetCurSel(), 0);
  // The left strip now disables the Und. Price that Z has taken.
  EXPECT_FALSE(pView->XTabs()->IsTabEnabled(0));
  ASSERT_TRUE(WaitForPlot(*pView));
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Bottom).title, QStringLiteral("Volatility (%)"));
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).title, QStringLiteral("Underlying Price (Points)"));
}

TEST_F(PositionView3DTest, EveryStripOfANewTabShowsItsLabelsWhole) {
  C3DPositionChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  QCoreApplication::processEvents();
  for (CCustXTFlatTabCtrl* pStrip : {pView->ValueTabs(), pView->XTabs(), pView->ZTabs()}) {
    ASSERT_NE(pStrip, nullptr);
    // The view gives the strip the whole height of its tabs.
    QRect first;
    ASSERT_TRUE(pStrip->GetItemRect(0, first));
    // The strip is at least as tall as its tabs, so no label is clipped vertically.
    EXPECT_GE(pStrip->height(), first.height());
    for (int i = 0; i < pStrip->GetItemCount(); ++i) {
      // Disabled tabs are skipped, since they are not selected here.
      if (!pStrip->IsTabEnabled(i)) continue;
      pStrip->SetCurSel(i);
      labelpixels::ExpectCurrentLabelWhole(*pStrip);
    }
  }
}

// The chain's volatility model implies each option's volatility from its market price; along the
// days the options keep the volatility they have, or no time would pass.
TEST_F(PositionView3DTest, ThePriceAndDaysSurfaceHoldsTheOptionsAtTheirVolatility) {
  C3DPositionChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForPlot(*pView));
  ASSERT_EQ(pView->State(), CCommon3DChartView::kShown);
  const double dVolatility = ModelVolatility("XYZ QQC100");
  // The model's implied volatility of the call matches the chain's quoted volatility, and the
  // put's matches the call's.
  EXPECT_NEAR(dVolatility, CChainDocument::kQuotedVolatility, 1e-4);
  EXPECT_NEAR(ModelVolatility("XYZ QQP95"), dVolatility, 1e-9);
  const RecordedSeries& surface = Surface();
  ASSERT_EQ(surface.surfacePoints.size(), 21u * 21u);
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).dMinimum, 1.0);
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).dMaximum, 21.0);
  // Each row, a day, is computed at the prices 1 + 9.95 k (k from 1); the plotted samples between
  // them lie on the straight line between the two computed neighbours.
  constexpr double dStart = 1.0, dStep = 9.95;
  const auto plotted = [&](double dPrice, int nDays) {
    // dBelow is the computed price at or below dPrice, held to k >= 1. Price 50 gives floor(49 /
    // 9.95) = 4, dBelow = 1 + 4 x 9.95 = 40.8, a = 9.2 / 9.95, about 0.925. Price 10.95 gives k =
    // 1 and a = 0.
    const double dBelow = dStart + std::max(1.0, std::floor((dPrice - dStart) / dStep)) * dStep;
    const double a = (dPrice - dBelow) / dStep;
    const double dLow = PositionPL(dBelow, nDays, dVolatility);
    return dLow + a * (PositionPL(dBelow + dStep, nDays, dVolatility) - dLow);
  };
  for (const int nRow : {0, 20}) {
    for (int j = 0; j < 21; ++j) {
      const RecordedSurfacePoint& p = surface.surfacePoints[static_cast<std::size_t>(nRow * 21 + j)];
      // Row n holds n + 1 days, so the days run 1 to 21.
      ASSERT_EQ(p.z, nRow + 1.0);
      EXPECT_NEAR(p.y, plotted(p.x, nRow + 1), kPositionTolerance) << "price " << p.x << ", " << p.z << " days";
    }
  }
}

// At no volatility every option is worth nothing, a row no market shows: the rows start at 0.1.
TEST_F(PositionView3DTest, TheVolatilityRowsRunFromATenthToOnePointNine) {
  C3DPositionChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForPlot(*pView));
  ClickTab(*pView->ZTabs(), 2);
  EXPECT_EQ(pView->ZTabs()->GetCurSel(), 2);
  EXPECT_EQ(pView->XTabs()->GetCurSel(), 0);
  // The volatility rows run 0.1 to 1.9 in steps of 0.1, which makes 19 rows and so 19 sources.
  EXPECT_EQ(pView->SourceCount(), 19u);
  ASSERT_TRUE(WaitForPlot(*pView));
  ASSERT_EQ(pView->State(), CCommon3DChartView::kShown);
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).title, QStringLiteral("Volatility (%)"));
  EXPECT_NEAR(m_pControl->Axis(EChartAxis::Depth).dMinimum, 0.1, 1e-12);
  EXPECT_NEAR(m_pControl->Axis(EChartAxis::Depth).dMaximum, 1.9, 1e-9);
  // With price along X and volatility along Z, every point uses the option's current days to
  // expiration.
  const int nDays = static_cast<int>(s_pChain->Value(COLUMN_KIND_OPTION, "XYZ QQC100", "Days To Expiration"));
  const RecordedSeries& surface = Surface();
  ASSERT_EQ(surface.surfacePoints.size(), 21u * 21u);
  // The four corners: first and last point of the first row, first and last point of the last row.
  for (const std::size_t nAt : {std::size_t{0}, std::size_t{20}, std::size_t{21 * 20}, std::size_t{21 * 21 - 1}}) {
    const RecordedSurfacePoint& p = surface.surfacePoints[nAt];
    EXPECT_NEAR(p.y, PositionPL(p.x, nDays, p.z), kPositionTolerance) << "price " << p.x << ", volatility " << p.z;
  }
}

// The volatility is swept as a fraction (0.35 is 35%): on whichever axis it stands, the axis reads
// it in percent, as its title says; the price, days and profit axes read their values as plotted.
TEST_F(PositionView3DTest, AVolatilityAxisIsLabelledInPercentAndTheOthersAsPlotted) {
  C3DPositionChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForPlot(*pView));
  struct Case {
    bool bXStrip;
    int nTab;
    const char* pszBottom;
    const char* pszDepth;
    double dBottomScale, dDepthScale;
  };
  // The clicks run in order, each from the axes the previous one left. The last case moves X to
  // days while Z still holds volatility.
  const Case cases[] = {
      {true, 2, "Volatility (%)", "Days to Exp (Days)", 100.0, 1.0},
      {true, 0, "Underlying Price (Points)", "Days to Exp (Days)", 1.0, 1.0},
      {false, 2, "Underlying Price (Points)", "Volatility (%)", 1.0, 100.0},
      {true, 1, "Days to Exp (Days)", "Volatility (%)", 1.0, 100.0},
  };
  for (const Case& c : cases) {
    ClickTab(c.bXStrip ? *pView->XTabs() : *pView->ZTabs(), c.nTab);
    ASSERT_TRUE(WaitForPlot(*pView));
    ASSERT_EQ(pView->State(), CCommon3DChartView::kShown) << c.pszBottom << " / " << c.pszDepth;
    EXPECT_EQ(m_pControl->Axis(EChartAxis::Bottom).title, QString::fromLatin1(c.pszBottom));
    EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).title, QString::fromLatin1(c.pszDepth));
    EXPECT_EQ(m_pControl->Axis(EChartAxis::Bottom).dLabelScale, c.dBottomScale) << c.pszBottom;
    EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).dLabelScale, c.dDepthScale) << c.pszDepth;
    // The profit axis is never rescaled, whichever axes are swept.
    EXPECT_EQ(m_pControl->Axis(EChartAxis::Left).dLabelScale, 1.0) << "profit in dollars";
  }
  // The points keep the volatility as a fraction: the rows' Z values run from 0.1 to 1.9.
  EXPECT_NEAR(m_pControl->Axis(EChartAxis::Depth).dMinimum, 0.1, 1e-12);
  EXPECT_NEAR(m_pControl->Axis(EChartAxis::Depth).dMaximum, 1.9, 1e-9);
  const RecordedSeries& surface = Surface();
  ASSERT_EQ(surface.surfacePoints.size(), 21u * 21u);
  EXPECT_NEAR(surface.surfacePoints.front().z, 0.1, 1e-12);
  EXPECT_NEAR(surface.surfacePoints.back().z, 1.9, 1e-9);
}

TEST_F(PositionView3DTest, ZoomCommandsStepAndStopAtTheirLimits) {
  C3DPositionChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  C3DChart& chart = *pView->Chart();
  // A new chart opens at zoom 40, the level the reset returns to.
  EXPECT_EQ(chart.GetZoom(), 40);
  struct Case {
    unsigned command;
    int from, to;
  };
  // Zoom in steps up and stops at 500, zoom out steps down and stops at 1, and reset goes back to
  // 40 from anywhere.
  for (const Case& c : {Case{ID_ZOOM_IN, 9, 12}, Case{ID_ZOOM_IN, 100, 110}, Case{ID_ZOOM_IN, 480, 500},
                        Case{ID_ZOOM_OUT, 5, 3}, Case{ID_ZOOM_OUT, 1, 1}, Case{ID_ZOOM_RESET, 77, 40}}) {
    chart.SetZoom(c.from);
    pView->RouteCommand(c.command);
    EXPECT_EQ(chart.GetZoom(), c.to) << c.command << " from " << c.from;
  }
  struct Enabled {
    int zoom;
    bool in, out, reset;
  };
  // At 500 zoom in is disabled, at 1 zoom out is disabled, and at the default 40 reset is
  // disabled.
  for (const Enabled& e : {Enabled{500, false, true, true}, Enabled{1, true, false, true}, Enabled{40, true, true, false}}) {
    chart.SetZoom(e.zoom);
    for (const auto& [nId, bEnabled] : {std::pair{ID_ZOOM_IN, e.in}, {ID_ZOOM_OUT, e.out}, {ID_ZOOM_RESET, e.reset}}) {
      CCmdUI ui(nId);
      pView->RouteUpdate(ui);
      EXPECT_EQ(ui.Enabled(), std::optional<bool>(bEnabled)) << nId << " at " << e.zoom;
    }
  }
  // Lets the tab's plot finish before TearDown closes it.
  ASSERT_TRUE(WaitForPlot(*pView));
}

TEST_F(PositionView3DTest, ASavedTabReplotsOnFirstActivationWithTheFirstTabs) {
  // The saved state holds only the position key; the axes are not saved, so the first tabs come
  // back.
  CMemFile state;
  {
    CArchive ar(state, CArchive::store);
    ar << std::string("Spread");
  }
  state.Seek(0, plat::SeekOrigin::Begin);
  auto* pView = dynamic_cast<C3DPositionChartView*>(
      Doc().CreateTabView(nullptr, CVelmoraDoc::GetTabViewClass(TAB_KIND_3D_POSITION), &state, true));
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(pView->ItemKey().View(), "Spread");
  EXPECT_EQ(s_pMain->TabCtrl().tabText(s_pMain->TabCtrl().FindView(pView)),
            QStringLiteral("3D Position Performance [Spread]"));
  QCoreApplication::processEvents();
  // Restoring only marks a replot, which the tab's first activation carries out.
  ASSERT_TRUE(CSweepRunner::WaitUntil([&] { return !pView->IsReplotPending(); }))
      << "the first activation replots";
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Bottom).title, QStringLiteral("Underlying Price (Points)"));
  EXPECT_EQ(m_pControl->Axis(EChartAxis::Depth).title, QStringLiteral("Days to Exp (Days)"));
  ASSERT_TRUE(WaitForPlot(*pView));

  // Stored again, the key alone up to its first line break.
  CMemFile again;
  {
    CArchive ar(again, CArchive::store);
    // The key is stored first, so reading one string back gives exactly "Spread".
    ASSERT_TRUE(pView->SerializeState(ar));
  }
  again.Seek(0, plat::SeekOrigin::Begin);
  CArchive in(again, CArchive::load);
  std::string key;
  in >> key;
  EXPECT_EQ(key, "Spread");
}

// Another document activated restores this maximized one to its own, smaller size behind it; when
// this one is active and maximized again, the value bar stands where it stood, at the chart's right
// edge, centred on its height.
TEST_F(PositionView3DTest, TheValueBarKeepsItsPlaceWhenAnotherDocumentIsActivatedAndThisOneAgain) {
  CMDIFrame main;
  main.resize(1200, 900);
  main.show();
  CMDIChildFrame* pThis = s_pFrame.get();
  // The shared suite frame is moved into this local MDI window for this test only.
  main.MdiArea()->addSubWindow(pThis);
  auto* pOther = new CMDIChildFrame;
  pOther->setWidget(new QLabel(QStringLiteral("Another document")));
  main.MdiArea()->addSubWindow(pOther);
  pOther->resize(400, 300);
  pOther->show();
  // It is given a smaller normal size before it is maximized, so restoring it later visibly
  // changes the chart's width.
  pThis->resize(500, 420);
  main.MdiArea()->setActiveSubWindow(pThis);
  pThis->showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  C3DPositionChartView* pView = OpenWithSheet();
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForPlot(*pView));
  ASSERT_EQ(pView->State(), CCommon3DChartView::kShown);
  QCoreApplication::processEvents();
  const QWidget& chart = *pView->Chart();
  const QRect placed = pView->ValueBar()->geometry();
  ASSERT_TRUE(pView->ValueBar()->isVisible());
  EXPECT_EQ(placed.right(), chart.width() - 1) << "placed at the chart's right edge";
  EXPECT_LE(std::abs(placed.center().y() - chart.height() / 2), 1) << "centred on the chart's height";

  main.MdiArea()->setActiveSubWindow(pOther);
  QCoreApplication::processEvents();
  // While the other document is active, this one is restored to 500 x 420, narrower than where the
  // bar stood.
  EXPECT_LT(chart.width(), placed.right()) << "the document behind is at its own, smaller size";
  main.MdiArea()->setActiveSubWindow(pThis);
  QCoreApplication::processEvents();
  ASSERT_TRUE(pThis->isMaximized());
  const QRect back = pView->ValueBar()->geometry();
  // Back at its maximized size, the bar must be laid out again to the same rect.
  EXPECT_EQ(back, placed) << "placed at " << placed.x() << "," << placed.y() << ", back at " << back.x() << ","
                          << back.y();

  Doc().CloseChartTabs();
  QCoreApplication::processEvents();
  // The frame leaves the local main window before that window is destroyed at the end of scope,
  // and it gets back a normal size for the tests that share it.
  main.MdiArea()->removeSubWindow(pThis);
  pThis->showNormal();
  pThis->resize(1000, 700);
  pThis->show();
}

TEST_F(PositionView3DTest, WithoutALastPriceThePriceAxisCannotBePlottedAndTheTipSaysSo) {
  // The timer never calls back, so nothing the document hands to it ever runs.
  class StillTimer final : public IDrainTimer {
   public:
    void Start(int, int, std::function<void()>) override {}
  };
  CVelmoraDoc noPrices(nullptr, std::make_unique<StillTimer>());  // no engine: no price to read
  C3DPositionChartView view;
  view.SetDocument(&noPrices);
  view.resize(600, 400);
  view.OnInitialUpdate();
  // With no engine there is no last price to sweep around, so the view refuses to plot: it creates
  // no sources, shows an error tip and hides the value bar.
  view.SelectItems({"Spread"});
  EXPECT_EQ(view.State(), CCommon3DChartView::kCannotPlot);
  EXPECT_EQ(view.StateTip()->Text().toStdString(), CCommon3DChartView::kCannotPlotText);
  EXPECT_EQ(view.StateTip()->Severity(), CFloatingTip::kSeverityError);
  EXPECT_EQ(view.SourceCount(), 0u);
  EXPECT_FALSE(view.ValueBar()->IsShown());
  // The view is detached before the document goes out of scope.
  view.SetDocument(nullptr);
}

}  // namespace
