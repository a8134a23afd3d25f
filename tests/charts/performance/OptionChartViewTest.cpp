// The option performance chart on the real engine, Black-Scholes at a zero rate: opened through the
// document's chart command, every point of its curves is the textbook value computed here; what-if
// values typed in its grid give a dotted curve or a marker; its "Real" column shows the document's
// values.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScatterSeries>
#include <cmath>

#include "charts/performance/OptionChartView2.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ShownUnits.h"
#include "tests/charts/support/ChartTabWindow.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

// Every plotted option value or delta may differ from the value computed in this file by at most
// this much.
constexpr double kOptionValueTolerance = 2e-5;

// The standard normal distribution function, written with erfc: at x = 0 it gives 0.5 and at x =
// 1.96 about 0.975.
double Normal(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The textbook delta at a zero rate.
double ZeroRateDelta(bool bPut, double dAsset, double dStrike, int nDays, double dVolatility) {
  // Days count as fractions of a 365-day year, so 45 days are about 0.123 years.
  const double dYears = nDays / 365.0;
  // With a zero rate d1 carries no rate term. At the money the log term is 0, so at a 0.25
  // volatility over one year d1 = 0.5 x 0.25 x 1 = 0.125.
  const double d1 = (std::log(dAsset / dStrike) + 0.5 * dVolatility * dVolatility * dYears) /
                    (dVolatility * std::sqrt(dYears));
  // A put's delta is the call's less one, which keeps it between -1 and 0; at the money over a
  // year at 0.25 that is about 0.550 for the call and -0.450 for the put.
  return bPut ? Normal(d1) - 1.0 : Normal(d1);
}

// Its tests share one window and chain, opened once per suite over strikes 50, 95, 100 and 105, so
// each test must leave no chart tab open behind it.
class OptionChartViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pWindow = std::make_unique<CChartTabWindow>(std::vector<int>{50, 95, 100, 105}, 1);
    ASSERT_TRUE(s_pWindow->Open()) << s_pWindow->Error();
  }
  static void TearDownTestSuite() { s_pWindow.reset(); }
  // Closing the chart tabs and then running the queued events keeps one test's chart from
  // lingering into the next, which opens its own on the same document.
  void TearDown() override {
    Window().Doc().CloseChartTabs();
    QCoreApplication::processEvents();
  }

  static CChartTabWindow& Window() { return *s_pWindow; }
  // It restores a chart tab of the items and waits until its sources have run. It gives null when
  // the tab cannot be made, which the callers assert on.
  static COptionChartView2* Open(const StringArray& items) {
    COptionChartView2* pView = Window().RestoreItems<COptionChartView2>(TAB_KIND_OPTION_PERFORMANCE, items);
    EXPECT_NE(pView, nullptr);
    if (pView != nullptr) {
      // EXPECT is used because gtest's fatal ASSERT macros only work in functions that return
      // void.
      EXPECT_TRUE(CChartTabWindow::WaitForSources(*pView));
    }
    return pView;
  }
  // The option's days to expiration, as the chain's column shows them, cut down to whole days for
  // the textbook formulas.
  int Days(const std::string& option) {
    return static_cast<int>(Window().Chain().Value(COLUMN_KIND_OPTION, option, "Days To Expiration"));
  }
  // The volatility the document's model gives the option. If the output cannot be read, the test
  // fails and 0 is returned.
  double Volatility(const std::string& option) {
    double dVolatility = 0.0;
    EXPECT_TRUE(Window().Doc().GetOutputDouble(COLUMN_KIND_OPTION, option.c_str(), "Model Volatility", "Volatility",
                                               &dVolatility, 0, true));
    return dVolatility;
  }
  // The points of marker series nTag (0 current values, 1 what-if values) labelled with the series.
  static std::vector<double> MarkerXs(COptionChartView2& view, int nTag, const std::string& series) {
    std::vector<double> xs;
    IChartControl* pChart = view.Chart();
    // Every series of the chart control is scanned, and only those whose points are labelled with
    // a series of the view count as marker series.
    for (int s = 0; s < pChart->SeriesCount(); ++s) {
      if (view.FindSeries(pChart->PointLabel(s, 0).toStdString()) == nullptr) continue;
      const QXYSeries* pShown = CChartTabWindow::Shown(view, s);
      const bool bCircle = pShown != nullptr && pShown->type() == QAbstractSeries::SeriesTypeScatter &&
                           static_cast<const QScatterSeries*>(pShown)->markerShape() ==
                               QScatterSeries::MarkerShapeCircle;
      // Circles mark what-if values (tag 1); any other shape marks current values (tag 0).
      if (bCircle != (nTag == 1)) continue;
      for (int i = 0; i < pChart->PointCount(s); ++i) {
        // Only the points labelled with the series asked for are kept, and their x is read from
        // the shown Qt series.
        if (pChart->PointLabel(s, i).toStdString() == series) xs.push_back(pShown->at(i).x());
      }
    }
    return xs;
  }

  testmodal::PromptingApplication m_app;
  static inline std::unique_ptr<CChartTabWindow> s_pWindow;
};

TEST_F(OptionChartViewTest, TheChartCommandOffersTheOptionsAndPlotsTheOneChecked) {
  CView* pKept = nullptr;
  // The comma operator keeps the view the command inserted in pKept while the callable returns 0.
  testmodal::RunModal([&] { return pKept = Window().Doc().InsertChart(nullptr, TAB_KIND_OPTION_PERFORMANCE), 0; },
                      [&](QDialog& sheet) {
                        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Option Performance Properties"));
                        auto* pList = sheet.findChild<QListWidget*>();
                        ASSERT_NE(pList, nullptr);
                        // The sheet lists one row for each option of the chain.
                        ASSERT_EQ(pList->count(), static_cast<int>(Window().Chain().Options().size()));
                        for (int i = 0; i < pList->count(); ++i) {
                          // The rows are indented by two spaces, so the option is found by its
                          // prefix.
                          if (pList->item(i)->text().startsWith(QStringLiteral("  XYZ QQC50"))) {
                            pList->setCurrentRow(i);
                            pList->setFocus();
                            // Space checks the current row, which is how the sheet picks the
                            // option to plot.
                            QTest::keyClick(pList, Qt::Key_Space);
                          }
                        }
                        sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                      });
  auto* pView = dynamic_cast<COptionChartView2*>(pKept);
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  EXPECT_EQ(pView->Items(), StringArray{"XYZ QQC50"});
  EXPECT_EQ(pView->GetChartName(), "Option Performance Chart");

  // Strike 50 along the price: 40.2, 40.4, ... 60.0, and the current price 100 marked.
  const int nSeries = CChartTabWindow::SeriesIndex(*pView, "XYZ QQC50");
  ASSERT_GE(nSeries, 0);
  const std::vector<ChartPoint> points = CChartTabWindow::Points(*pView, nSeries);
  // There are 100 price points plus one more for the current price.
  ASSERT_EQ(points.size(), 101u);
  // x = 40 + 0.2 x (i + 1): the first point is at 40.2 and the hundredth at 60.0.
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(points[static_cast<std::size_t>(i)].x, 40.0 + 0.2 * (i + 1), 1e-9) << i;
  EXPECT_EQ(MarkerXs(*pView, 0, "XYZ QQC50"), std::vector<double>{100.0});
  EXPECT_TRUE(MarkerXs(*pView, 1, "XYZ QQC50").empty());
}

TEST_F(OptionChartViewTest, OptionPriceAndDeltaAreTheTextbookValuesAtEveryPoint) {
  COptionChartView2* pView = Open({"XYZ QQP100", "XYZ QQC105"});
  ASSERT_NE(pView, nullptr);
  ASSERT_NE(pView->ValueTabs(), nullptr);
  EXPECT_EQ(pView->ValueTabs()->tabText(1), QStringLiteral("Delta"));
  // Tab 0 plots the option price and tab 1 the delta; each click reruns the sources, so the test
  // waits again before reading points.
  for (const int nValue : {0, 1}) {
    CChartTabWindow::ClickTab(pView->ValueTabs(), nValue);
    ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
    for (const auto& [option, bPut, nStrike] :
         {std::tuple{std::string("XYZ QQP100"), true, 100}, std::tuple{std::string("XYZ QQC105"), false, 105}}) {
      const int nDays = Days(option);
      const double dVolatility = Volatility(option);
      const std::vector<ChartPoint> points =
          CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, option));
      ASSERT_EQ(points.size(), 101u) << option;
      for (const ChartPoint& p : points) {
        const double dExpected = nValue == 0 ? ZeroRateValue(bPut, p.x, nStrike, nDays, dVolatility)
                                             : ZeroRateDelta(bPut, p.x, nStrike, nDays, dVolatility);
        EXPECT_NEAR(p.y, dExpected, kOptionValueTolerance) << option << " value " << nValue << " at " << p.x;
      }
    }
  }
  EXPECT_EQ(pView->Chart()->SeriesCount() >= 2, true);
}

TEST_F(OptionChartViewTest, AWhatIfVolatilityTypedInTheGridGivesACurveAtThatVolatilityThroughout) {
  COptionChartView2* pView = Open({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  CChartTabWindow::TypeWhatIf(*pView, COptionChartView2::kVolatility, QStringLiteral("40"));  // percent
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  const int nWhatIf = CChartTabWindow::SeriesIndex(*pView, "XYZ QQC100 - what if");
  ASSERT_GE(nWhatIf, 0);
  const int nDays = Days("XYZ QQC100");
  const std::vector<ChartPoint> points = CChartTabWindow::Points(*pView, nWhatIf);
  // The real curve has 101 points and this one only 100, as the what-if curve carries no
  // current-price point.
  ASSERT_EQ(points.size(), 100u) << "a what-if curve marks no current price";
  for (const ChartPoint& p : points) EXPECT_NEAR(p.y, ZeroRateValue(false, p.x, 100, nDays, 0.4), kOptionValueTolerance) << p.x;
  // The real curve stays at the option's own volatility.
  const double dVolatility = Volatility("XYZ QQC100");
  for (const ChartPoint& p : CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, "XYZ QQC100"))) {
    EXPECT_NEAR(p.y, ZeroRateValue(false, p.x, 100, nDays, dVolatility), kOptionValueTolerance) << p.x;
  }
}

TEST_F(OptionChartViewTest, AWhatIfPriceAloneIsMarkedOnTheRealCurveBesideTheCurrentPrice) {
  COptionChartView2* pView = Open({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  CChartTabWindow::TypeWhatIf(*pView, COptionChartView2::kPrice, QStringLiteral("95"));
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  EXPECT_LT(CChartTabWindow::SeriesIndex(*pView, "XYZ QQC100 - what if"), 0) << "no curve of its own";
  EXPECT_EQ(MarkerXs(*pView, 1, "XYZ QQC100"), std::vector<double>{95.0});
  EXPECT_EQ(MarkerXs(*pView, 0, "XYZ QQC100"), std::vector<double>{100.0});
  // The real curve has 102 points: the 100 of the sweep, the current price and the what-if price.
  EXPECT_EQ(CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, "XYZ QQC100")).size(), 102u);
}

TEST_F(OptionChartViewTest, AlongTheDaysThePointsRunToTheOptionsDaysWhichAreMarked) {
  COptionChartView2* pView = Open({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_NE(pView->AxisTabs(), nullptr);
  CChartTabWindow::ClickTab(pView->AxisTabs(), COptionChartView2::kDays);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  const int nDays = Days("XYZ QQC100");
  const std::vector<ChartPoint> points =
      CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, "XYZ QQC100"));
  // The days run 1 to nDays and then nDays once more for the current days, so there is one point
  // more than the days.
  ASSERT_EQ(points.size(), static_cast<std::size_t>(nDays + 1));
  for (int i = 0; i < nDays; ++i) EXPECT_EQ(points[static_cast<std::size_t>(i)].x, i + 1);
  EXPECT_EQ(points.back().x, nDays);
  EXPECT_EQ(MarkerXs(*pView, 0, "XYZ QQC100"), std::vector<double>{static_cast<double>(nDays)});

  // At a what-if volatility every day of the dotted curve is the textbook value at that volatility.
  CChartTabWindow::TypeWhatIf(*pView, COptionChartView2::kVolatility, QStringLiteral("30"));  // percent
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  const std::vector<ChartPoint> whatIf =
      CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, "XYZ QQC100 - what if"));
  // The what-if curve has only the days of the sweep, with no point for the current days.
  ASSERT_EQ(whatIf.size(), static_cast<std::size_t>(nDays));
  for (const ChartPoint& p : whatIf) {
    // Along the days the price stays at the chain's 100, so each point is the value of that day at
    // 0.30.
    EXPECT_NEAR(p.y, ZeroRateValue(false, 100.0, 100, static_cast<int>(p.x), 0.3), kOptionValueTolerance) << p.x;
  }
}

// The volatility axis reads in percent (the sweep runs from 0 to 2, held as fractions), the option
// price in points and the delta as the plain number the grid shows.
TEST_F(OptionChartViewTest, EveryAxisReadsInTheUnitItsTitleNames) {
  COptionChartView2* pView = Open({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  CChartTabWindow::ClickTab(pView->AxisTabs(), COptionChartView2::kVolatility);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  ExpectAxisReadsInItsUnit(*pView, Qt::Horizontal, {QStringLiteral("Volatility (%)"), 100.0, 0.0, 200.0, 100.0});
  ExpectAxisReadsInItsUnit(*pView, Qt::Vertical, {QStringLiteral("Option Price (Points)"), 1.0, -5.0, 200.0, 5.0});
  // Value tab 1 turns the curves to delta, which changes only the vertical axis.
  CChartTabWindow::ClickTab(pView->ValueTabs(), 1);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  ExpectAxisReadsInItsUnit(*pView, Qt::Vertical, {QStringLiteral("Delta"), 1.0, -1.5, 1.5, 0.5});
  CChartTabWindow::ClickTab(pView->AxisTabs(), COptionChartView2::kPrice);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  ExpectAxisReadsInItsUnit(*pView, Qt::Horizontal, {QStringLiteral("Underlying Price (Points)"), 1.0, 10.0, 300.0, 100.0});
}

TEST_F(OptionChartViewTest, AnOptionWhoseStrikeCannotBeReadGetsNoSource) {
  // No option of the chain has strike 999, so the chart starts no source and no series for it.
  COptionChartView2* pView = Open({"XYZ QQC999"});
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(pView->RunningSourceCount(), 0u);
  EXPECT_EQ(pView->FindSeries("XYZ QQC999"), nullptr);
  EXPECT_FALSE(pView->CreateDataSource("XYZ QQC999", "", 0, 0, COptionChartView2::kPrice));
  // On axis 7, which the chart lacks, the call still reports true while making nothing.
  EXPECT_TRUE(pView->CreateDataSource("XYZ QQC999", "", 0, 0, 7)) << "an axis the chart has not makes nothing";
}

TEST_F(OptionChartViewTest, TheRealColumnShowsTheLastPriceAndTheOptionsDaysAndVolatility) {
  COptionChartView2* pView = Open({"XYZ QQC95"});
  ASSERT_NE(pView, nullptr);
  // The price row shows the chain's last price, 100.
  EXPECT_EQ(CChartTabWindow::RealCell(*pView, COptionChartView2::kPrice), QStringLiteral("100"));
  EXPECT_EQ(CChartTabWindow::RealCell(*pView, COptionChartView2::kDays), QString::number(Days("XYZ QQC95")));
  // The volatility row reads in percent, so 0.25 shows as 25; 5e-3 allows for the cell's rounding.
  EXPECT_NEAR(CChartTabWindow::RealCell(*pView, COptionChartView2::kVolatility).toDouble(),
              100.0 * Volatility("XYZ QQC95"), 5e-3) << "in percent";
  // The first column below the header rows names the price row.
  EXPECT_EQ(pView->ParameterGrid()->GetValueRowCol(CGridWnd::kHeaderRows, 0), QStringLiteral("Und. Price"));
}

}  // namespace
