// The position performance chart on the real engine, Black-Scholes at a zero rate: a position of
// calls, puts and stock over two expirations plots, point by point, the sum of its legs less their
// cost; its actual gross P&L is marked at the last price; a black zero line crosses the chart only
// when the P&L does; along the days it runs to the far expiration with both expirations marked; the
// "Real" column's days and volatility rows open for one position of one expiration only.

#include <gtest/gtest.h>

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QScatterSeries>
#include <algorithm>
#include <cmath>

#include "charts/performance/PositionChartView.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ShownUnits.h"
#include "tests/charts/support/ChartTabSuite.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

constexpr double kPositionTolerance = 1e-2;  // contracts of 100 shares carry the engine's 1e-7 as 1e-5 each
constexpr double kContract = 100.0;
constexpr int kNearDays = 45;  // the chain's first expiration, root "XYZ QQ"
constexpr int kFarDays = 80;   // its second, root "XYZ QR"

struct Leg {
  std::string symbol;
  bool bOption;
  bool bPut;
  int nStrike;
  int nDays;
  int nUnits;
  double dPrice;
  bool bBuy;
};
using Legs = std::vector<Leg>;

// Calls, a put and stock over the two expirations.
const Legs kSpread = {
    {"XYZ QRC100", true, false, 100, kFarDays, 2, 5.0, true},
    {"XYZ QQP95", true, true, 95, kNearDays, 1, 2.0, false},
    {"XYZ QRC105", true, false, 105, kFarDays, 1, 1.5, true},
    {"XYZ", false, false, 0, 0, 100, 99.0, true},
};
// Two options of the far expiration.
const Legs kSingle = {
    {"XYZ QRC100", true, false, 100, kFarDays, 1, 4.0, true},
    {"XYZ QRP95", true, true, 95, kFarDays, 1, 1.5, false},
};
// Stock bought far below the price: in profit all along the chart.
const Legs kStock = {{"XYZ", false, false, 0, 0, 100, 50.0, true}};

double Cost(const Legs& legs) {
  double dCost = 0.0;
  for (const Leg& leg : legs) dCost += (leg.bBuy ? 1.0 : -1.0) * leg.nUnits * leg.dPrice * (leg.bOption ? kContract : 1.0);
  return dCost;
}

// The legs' worth less their cost, each option valued with its own volatility (volatility(leg)).
template <class Volatility>
double PL(const Legs& legs, double dAsset, Volatility volatility) {
  double dWorth = 0.0;
  for (const Leg& leg : legs) {
    const double dValue =
        leg.bOption ? kContract * ZeroRateValue(leg.bPut, dAsset, leg.nStrike, leg.nDays, volatility(leg)) : dAsset;
    dWorth += (leg.bBuy ? 1.0 : -1.0) * leg.nUnits * dValue;
  }
  return dWorth - Cost(legs);
}

class PositionChartViewTest : public CChartTabSuite {
 protected:
  static void SetUpTestSuite() {
    s_pWindow = std::make_unique<CChartTabWindow>(std::vector<int>{95, 100, 105}, 2);
    ASSERT_TRUE(s_pWindow->Open()) << s_pWindow->Error();
    for (const auto& [name, legs] : {std::pair{"Spread", kSpread}, std::pair{"Single", kSingle}, std::pair{"Stock", kStock}}) {
      ASSERT_TRUE(Doc().AddPositionByName(name, 0));
      for (const Leg& leg : legs) {
        ASSERT_GE(Doc().AddTrade(name, leg.symbol.c_str(), leg.nUnits, leg.dPrice, leg.bBuy, s_pWindow->Chain().Today()), 0);
      }
    }
    s_pWindow->Chain().Flush();
  }
  static CPositionChartView* Open(const StringArray& items) {
    CPositionChartView* pView = s_pWindow->RestoreItems<CPositionChartView>(TAB_KIND_POSITION_PERFORMANCE, items);
    EXPECT_NE(pView, nullptr);
    if (pView != nullptr) {
      EXPECT_TRUE(CChartTabWindow::WaitForSources(*pView));
    }
    return pView;
  }
  static double ModelVolatility(const Leg& leg) {
    double dVolatility = 0.0;
    EXPECT_TRUE(Doc().GetOutputDouble(COLUMN_KIND_OPTION, leg.symbol.c_str(), "Model Volatility", "Volatility",
                                      &dVolatility, 0, true));
    return dVolatility;
  }
  // The points of the markers of tag 0 (squares) labelled with the series.
  static std::vector<QPointF> RealMarkers(CPositionChartView& view, const std::string& series) {
    return CChartTabWindow::Marks(view, series, QScatterSeries::MarkerShapeRectangle);
  }
  static bool IsEditable(CPositionChartView& view, int nParameter) {
    return view.ParameterGrid()->ComposeStyle(nParameter + CGridWnd::kHeaderRows, 1).Control() == EGridControl::Edit;
  }
};

TEST_F(PositionChartViewTest, AlongThePriceTheCurveIsTheSumOfItsLegsLessCostAndTheGrossPLIsMarked) {
  CPositionChartView* pView = Open({"Spread"});
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(pView->GetChartName(), "Position Performance Chart");
  const std::vector<ChartPoint> points =
      CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, "Spread"));
  ASSERT_EQ(points.size(), 100u) << "the current result is a marker, not a point";
  for (int i = 0; i < 100; ++i) {
    const ChartPoint& p = points[static_cast<std::size_t>(i)];
    EXPECT_NEAR(p.x, 80.4 + 0.4 * i, 1e-9);
    EXPECT_NEAR(p.y, PL(kSpread, p.x, ModelVolatility), kPositionTolerance) << "at " << p.x;
  }
  // The gross P&L: what closing the legs brings at the quotes (longs sold at the bid, shorts bought
  // back at the ask, each 0.05 from the last, which was made at a 0.25 volatility) less their cost.
  double dGross = PL(kSpread, 100.0, [](const Leg&) { return CChainDocument::kQuotedVolatility; });
  for (const Leg& leg : kSpread) dGross -= 0.05 * leg.nUnits * (leg.bOption ? kContract : 1.0);
  const std::vector<QPointF> markers = RealMarkers(*pView, "Spread");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].x(), 100.0);
  EXPECT_NEAR(markers[0].y(), dGross, kPositionTolerance);
}

TEST_F(PositionChartViewTest, TheZeroLineCrossesTheChartOnlyWhenTheProfitOrLossCrossesZero) {
  struct Case {
    const char* position;
    bool bLine;
  };
  for (const Case& c : {Case{"Spread", true}, Case{"Stock", false}}) {
    CPositionChartView* pView = Open({c.position});
    ASSERT_NE(pView, nullptr);
    const int nZero = pView->ZeroLineSeries();
    ASSERT_GE(nZero, 0);
    const QXYSeries* pLine = CChartTabWindow::Shown(*pView, nZero);
    ASSERT_NE(pLine, nullptr);
    EXPECT_EQ(pLine->color(), QColor(Qt::black));
    EXPECT_EQ(pLine->pen().width(), 2);
    for (QLegendMarker* pMarker : pLine->chart()->legend()->markers(const_cast<QXYSeries*>(pLine))) {
      EXPECT_FALSE(pMarker->isVisible()) << "the zero line is not in the legend";
    }
    if (!c.bLine) {
      EXPECT_EQ(pLine->count(), 0) << c.position;
    } else {
      ASSERT_EQ(pLine->count(), 2) << c.position;
      EXPECT_EQ(pLine->at(0), QPointF(80.4 - 10 * (120.0 - 80.4), 0.0));
      EXPECT_EQ(pLine->at(1), QPointF(120.0 + 10 * (120.0 - 80.4), 0.0));
      // Delta does not cross zero as a result: no line there.
      CChartTabWindow::ClickTab(pView->ValueTabs(), 1);
      ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
      EXPECT_EQ(pLine->count(), 0);
    }
    Doc().CloseTabView(pView, true);
  }
}

TEST_F(PositionChartViewTest, AlongTheDaysThePointsRunToTheFarExpirationWithBothExpirationsMarked) {
  CPositionChartView* pView = Open({"Spread"});
  ASSERT_NE(pView, nullptr);
  CChartTabWindow::ClickTab(pView->AxisTabs(), CPositionChartView::kDays);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  const std::vector<ChartPoint> points =
      CChartTabWindow::Points(*pView, CChartTabWindow::SeriesIndex(*pView, "Spread"));
  std::vector<double> xs;
  for (const ChartPoint& p : points) xs.push_back(p.x);
  std::sort(xs.begin(), xs.end());
  std::vector<double> expected = {kNearDays, kFarDays};  // the two expirations, besides every day
  for (int nDay = 1; nDay <= kFarDays; ++nDay) expected.push_back(nDay);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(xs, expected);
  std::vector<double> marked;
  for (const QPointF& p : RealMarkers(*pView, "Spread")) marked.push_back(p.x());
  EXPECT_EQ(marked, (std::vector<double>{kFarDays, kNearDays}));
}

TEST_F(PositionChartViewTest, DaysAndVolatilityRowsOpenOnlyForOnePositionOfOneExpiration) {
  CPositionChartView* pSingle = Open({"Single"});
  ASSERT_NE(pSingle, nullptr);
  EXPECT_EQ(CChartTabWindow::RealCell(*pSingle, CPositionChartView::kPrice), QStringLiteral("100"));
  EXPECT_EQ(CChartTabWindow::RealCell(*pSingle, CPositionChartView::kDays), QString::number(kFarDays));
  EXPECT_TRUE(IsEditable(*pSingle, CPositionChartView::kDays));
  const double dCall = ModelVolatility(kSingle[0]);
  const double dPut = ModelVolatility(kSingle[1]);
  EXPECT_EQ(IsEditable(*pSingle, CPositionChartView::kVolatility), dCall == dPut);
  EXPECT_EQ(CChartTabWindow::RealCell(*pSingle, CPositionChartView::kVolatility).isEmpty(), dCall != dPut);
  Doc().CloseTabView(pSingle, true);

  for (const StringArray& items : {StringArray{"Spread"}, StringArray{"Single", "Stock"}}) {
    CPositionChartView* pView = Open(items);
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(CChartTabWindow::RealCell(*pView, CPositionChartView::kPrice), QStringLiteral("100")) << items.size();
    EXPECT_TRUE(CChartTabWindow::RealCell(*pView, CPositionChartView::kDays).isEmpty()) << items.size();
    EXPECT_FALSE(IsEditable(*pView, CPositionChartView::kDays)) << items.size();
    EXPECT_FALSE(IsEditable(*pView, CPositionChartView::kVolatility)) << items.size();
    EXPECT_TRUE(IsEditable(*pView, CPositionChartView::kPrice)) << items.size();
    Doc().CloseTabView(pView, true);
  }
}

// Along the volatility (swept from 0 to 2, held as fractions) the axis and the Data Window read in
// percent, as the title says; the profit stays in dollars.
TEST_F(PositionChartViewTest, AlongTheVolatilityTheAxisAndDataWindowReadInPercent) {
  CPositionChartView* pView = Open({"Single"});
  ASSERT_NE(pView, nullptr);
  CChartTabWindow::ClickTab(pView->AxisTabs(), CPositionChartView::kVolatility);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pView));
  ExpectAxisReadsInItsUnit(*pView, Qt::Horizontal, {QStringLiteral("Volatility (%)"), 100.0, 0.0, 200.0, 100.0});
  ExpectAxisReadsInItsUnit(*pView, Qt::Vertical, {QStringLiteral("Profit/Loss ($)"), 1.0, -1e6, 1e6, -1e6});
}

}  // namespace
