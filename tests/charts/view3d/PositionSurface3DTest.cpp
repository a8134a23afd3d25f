// The 3D tabs on the real QtDataVisualization surface, on a virtual X display with software OpenGL
// (run by CTest under xvfb-run): a saved position tab and a saved volatility tab reopen, plot their
// 21 x 21 grids and the screen shows them. With VELMORA_3D_SHOT (position) or
// VELMORA_3D_SHOT_VOLATILITY set, the picture is also saved to that path.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QValue3DAxis>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "uikit/docview/Archive.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "app/document/TabKindTable.h"
#include "app/mainview/VelmoraView.h"
#include "columns/base/ColumnKinds.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/datawindow/ValueBar.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/view3d/3DVolatilityChartView.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/SavedTab.h"
#include "tests/charts/view3d/ShownPositionTab.h"

namespace {

// The longest a test waits for the screen or the surface to show what it should: only a wait that
// fails uses it up, however busy the machine.
constexpr int kShowMs = 30000;

// The number of colours a part of the picture shows, in every third pixel each way.
std::size_t ColoursIn(const QImage& picture, const QRect& part) {
  std::set<QRgb> colours;
  for (int y = part.top(); y < part.bottom(); y += 3)
    for (int x = part.left(); x < part.right(); x += 3) colours.insert(picture.pixel(x, y));
  return colours.size();
}

// What the screen shows of the window, also saved where the variable names, when it is set.
QImage GrabWindow(QWidget& window, const char* pszSaveVariable) {
  const QPoint at = window.mapToGlobal(QPoint(0, 0));
  const QImage screen =
      QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), window.width(), window.height()).toImage();
  if (const char* path = std::getenv(pszSaveVariable)) screen.save(QString::fromLocal8Bit(path));
  return screen;
}

TEST(PositionSurface3D, ASavedTabPlotsItsGridOnTheRealSurface) {
  CChainDocument chain({90, 95, 100, 105, 110});
  ASSERT_TRUE(chain.Build()) << chain.Error();
  CVelmoraDoc& doc = chain.Doc();
  ASSERT_NO_FATAL_FAILURE(AddSpread(chain, true));
  CTabKindRegistration kind(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));
  ShownPositionTab shown;
  ASSERT_NO_FATAL_FAILURE(ShowPositionTab(doc, shown));
  const auto& [pFrame, pView, pSurface] = shown;
  EXPECT_EQ(pSurface->PointCount(0), 21 * 21);

  // The surface draws on the screen when the display gets to it.
  const QRect chart(pView->Chart()->mapTo(pFrame.get(), QPoint(0, 0)), pView->Chart()->size());
  QImage screen;
  (void)QTest::qWaitFor([&] {
    screen = GrabWindow(*pFrame, "VELMORA_3D_SHOT");
    return ColoursIn(screen, chart) > 50u;
  }, kShowMs);
  EXPECT_GT(ColoursIn(screen, chart), 50u) << "a blank chart";
  doc.CloseChartTabs();
  QCoreApplication::processEvents();
}

// A saved volatility tab of the chain's month, fed through the view's own instance and plotted.
C3DVolatilityChartView* PlotSavedVolatilityTab(CChainDocument& chain) {
  CVelmoraDoc& doc = chain.Doc();
  auto* pView = RestoreSavedTab<C3DVolatilityChartView>(doc, TAB_KIND_3D_VOLATILITY, [&](CArchive& ar) {
    ar << CExpirationLoader::MonthText(chain.Month()) << std::string("XYZ") << std::int32_t{RES_DAILY}
       << std::int32_t{1} << std::int32_t{1};
    ar << std::string("XYZ QQ") << std::int32_t{-1} << std::int32_t{0} << 0.0f << 0.0f << std::int32_t{0}
       << std::int32_t{0} << std::int32_t{1} << chain.Month().wYear << chain.Month().wMonth;
  });
  if (pView == nullptr) return nullptr;
  IDocumentEngine* pEngine = pView->OwnInstance().Engine();
  if (pEngine == nullptr || chain.Source().LastClone() == nullptr) return nullptr;
  CFieldValueList inputs;
  pEngine->GetColumnInputs(COLUMN_KIND_OPTION, u"Black-Scholes Model", &inputs);
  if (CFieldValue* pRate = inputs.MutableByName(u"Rate")) pRate->SetDouble(0.0);
  pEngine->SetIndicatorInput(COLUMN_KIND_OPTION, u"Black-Scholes Model", &inputs);
  chain.FeedClone(*chain.Source().LastClone());
  pView->Replot();
  return CSweepRunner::WaitUntil([&] { return pView->State() == 0; }) ? pView : nullptr;
}

// A document of a chain with its saved volatility tab of the chain's month shown on the real surface.
class VolatilitySurface3D : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(chain_.Build()) << chain_.Error();
    kind_.emplace(TAB_KIND_3D_VOLATILITY, CRuntimeClass::Of<C3DVolatilityChartView>("C3DVolatilityChartView"));
    pFrame_ = ShowDocument(chain_.Doc());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pFrame_.get()));
    pView_ = PlotSavedVolatilityTab(chain_);
    ASSERT_NE(pView_, nullptr);
    pSurface_ = dynamic_cast<CSurfaceChartControl*>(pView_->Control());
    ASSERT_NE(pSurface_, nullptr);
  }
  void TearDown() override {
    chain_.Doc().CloseChartTabs();
    QCoreApplication::processEvents();
  }

  CChainDocument chain_{{80, 85, 90, 95, 100, 105, 110, 115, 120}};
  std::optional<CTabKindRegistration> kind_;
  std::unique_ptr<CMDIChildFrame> pFrame_;
  C3DVolatilityChartView* pView_ = nullptr;
  CSurfaceChartControl* pSurface_ = nullptr;
};

TEST_F(VolatilitySurface3D, AMonthsVolatilitiesPlotOnTheRealSurface) {
  EXPECT_EQ(pSurface_->PointCount(0), 21 * 21);
  QImage screen;
  (void)QTest::qWaitFor([&] {
    screen = GrabWindow(*pFrame_, "VELMORA_3D_SHOT_VOLATILITY");
    return ColoursIn(screen, screen.rect()) > 50u;
  }, kShowMs);
  EXPECT_GT(ColoursIn(screen, screen.rect()), 50u) << "a blank chart";
}

// The options are priced at 25% for 45 days; over 1 to 21 days the same asks need more: every
// plotted volatility lies above 25%, the highest (a day to go) at some hundreds of percent. The
// surface holds them as fractions; its value axis and value bar read them in percent, as the axis
// title "Volatility (%)" says.
TEST_F(VolatilitySurface3D, TheValueAxisAndValueBarShowVolatilityInPercent) {
  C3DVolatilityChartView* pView = pView_;
  CSurfaceChartControl* pSurface = pSurface_;

  // The plotted data: volatilities as fractions.
  double dLowest = 1e9, dHighest = 0.0;
  for (const SurfaceSample& sample : pView->LastGrid().samples) {
    dLowest = std::min(dLowest, sample.y);
    dHighest = std::max(dHighest, sample.y);
  }
  // The surface lays its axis out for the data it was given when it next draws.
  (void)QTest::qWaitFor([&] {
    const QStringList labels = pSurface->Graph()->axisY()->labels();
    return labels.size() >= 2 && std::abs(labels.back().toDouble() - 100.0 * dHighest) <= 0.01 * 100.0 * dHighest;
  }, kShowMs);
  EXPECT_GT(dLowest, CChainDocument::kQuotedVolatility);
  EXPECT_GT(dHighest, 1.0);
  EXPECT_LT(dHighest, 10.0);
  const QSurfaceDataArray& data = *pSurface->Graph()->seriesList().front()->dataProxy()->array();
  float fHighestHeld = 0.0f;
  for (const QSurfaceDataRow* row : data)
    for (const QSurfaceDataItem& item : *row) fHighestHeld = std::max(fHighestHeld, item.y());
  EXPECT_NEAR(fHighestHeld, dHighest, 1e-5) << "the surface holds the volatilities unchanged";

  // The value axis: labels from the lowest to the highest volatility, in percent.
  EXPECT_EQ(pSurface->Graph()->axisY()->title(), QStringLiteral("Volatility (%)"));
  const QStringList labels = pSurface->Graph()->axisY()->labels();
  ASSERT_GE(labels.size(), 2);
  bool bNumbers = true;
  const double dFirst = labels.front().toDouble(&bNumbers);
  EXPECT_TRUE(bNumbers) << labels.front().toStdString();
  const double dLast = labels.back().toDouble(&bNumbers);
  EXPECT_TRUE(bNumbers) << labels.back().toStdString();
  EXPECT_NEAR(dFirst, 100.0 * dLowest, 0.01 * 100.0 * dHighest) << labels.join(' ').toStdString();
  EXPECT_NEAR(dLast, 100.0 * dHighest, 0.01 * 100.0 * dHighest) << labels.join(' ').toStdString();

  // The value bar: from 0 at the bottom to the highest volatility at the top, in percent.
  const std::vector<QString>& bar = pView->ValueBar()->Labels();
  ASSERT_GE(bar.size(), 2u);
  EXPECT_EQ(bar.back(), QStringLiteral("0.000"));
  EXPECT_NEAR(bar.front().toDouble(), 100.0 * pView->LastGrid().values.end, 0.0005);
  EXPECT_NEAR(bar.front().toDouble(), 100.0 * dHighest, 0.01 * 100.0 * dHighest);
}

// The number a label reads; NaN for a label that is no number.
double LabelNumber(const QString& label) {
  bool bNumber = false;
  const double dValue = label.toDouble(&bNumber);
  return bNumber ? dValue : std::nan("");
}

// The lowest and highest X (or Z) the surface holds.
std::pair<float, float> HeldRange(const CSurfaceChartControl& surface, bool bX) {
  float fLow = 1e9f, fHigh = -1e9f;
  for (const QSurfaceDataRow* row : *surface.Graph()->seriesList().front()->dataProxy()->array()) {
    for (const QSurfaceDataItem& item : *row) {
      fLow = std::min(fLow, bX ? item.x() : item.z());
      fHigh = std::max(fHigh, bX ? item.x() : item.z());
    }
  }
  return {fLow, fHigh};
}

// The position tab's surface holds the volatility as a fraction (its X sweep runs 0.01 to 1.00, its
// Z rows 0.1 to 1.9); an axis of volatility titled "Volatility (%)" labels it in percent: 1 to 100,
// and 10 to 190. The price axis beside it keeps its points: the rows are computed at the prices
// 1 + 9.95 k, k from 1 to 21.
TEST(PositionSurface3D, AVolatilityAxisShowsPercentOverTheUnchangedSurface) {
  CChainDocument chain({90, 95, 100, 105, 110});
  ASSERT_TRUE(chain.Build()) << chain.Error();
  CVelmoraDoc& doc = chain.Doc();
  ASSERT_NO_FATAL_FAILURE(AddSpread(chain, false));
  CTabKindRegistration kind(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));
  ShownPositionTab shown;
  ASSERT_NO_FATAL_FAILURE(ShowPositionTab(doc, shown));
  C3DPositionChartView* pView = shown.pView;
  CSurfaceChartControl* pSurface = shown.pSurface;
  const auto plotted = [&] { return Plotted(*pView); };
  QCoreApplication::processEvents();
  const auto click = [](CCustXTFlatTabCtrl* pStrip, int nTab) {
    QRect tab;
    ASSERT_TRUE(pStrip != nullptr && pStrip->GetItemRect(nTab, tab));
    QTest::mouseClick(pStrip, Qt::LeftButton, {}, tab.center());
  };
  struct Expected {
    QValue3DAxis* pAxis;
    const char* pszTitle;
    double dFirst, dLast;
  };
  // The surface lays its axes out for the data it was given when it next draws.
  const auto labelsReach = [](const Expected& e) {
    const QStringList labels = e.pAxis->labels();
    const double dTolerance = 0.01 * (e.dLast - e.dFirst);
    return e.pAxis->title() == QString::fromLatin1(e.pszTitle) && labels.size() >= 2 &&
           std::abs(LabelNumber(labels.front()) - e.dFirst) <= dTolerance &&
           std::abs(LabelNumber(labels.back()) - e.dLast) <= dTolerance;
  };
  const auto expectLabels = [](const Expected& e) {
    EXPECT_EQ(e.pAxis->title(), QString::fromLatin1(e.pszTitle));
    const QStringList labels = e.pAxis->labels();
    ASSERT_GE(labels.size(), 2) << e.pszTitle;
    const double dSpan = e.dLast - e.dFirst;
    const std::string shown = e.pszTitle + std::string(": ") + labels.join(' ').toStdString();
    EXPECT_NEAR(LabelNumber(labels.front()), e.dFirst, 0.01 * dSpan) << shown;
    EXPECT_NEAR(LabelNumber(labels.back()), e.dLast, 0.01 * dSpan) << shown;
  };
  Q3DSurface& graph = *pSurface->Graph();

  click(pView->XTabs(), 2);
  ASSERT_TRUE(plotted());
  const Expected volatilityAlongX{graph.axisX(), "Volatility (%)", 1.0, 100.0};
  const Expected daysAlongZ{graph.axisZ(), "Days to Exp (Days)", 1.0, 21.0};
  (void)QTest::qWaitFor([&] { return labelsReach(volatilityAlongX) && labelsReach(daysAlongZ); }, kShowMs);
  expectLabels(volatilityAlongX);
  expectLabels(daysAlongZ);
  const auto [fLowX, fHighX] = HeldRange(*pSurface, true);
  EXPECT_NEAR(fLowX, 0.01, 1e-6) << "the surface holds fractions";
  EXPECT_NEAR(fHighX, 1.0, 1e-6) << "the surface holds fractions";

  click(pView->XTabs(), 0);
  ASSERT_TRUE(plotted());
  click(pView->ZTabs(), 2);
  ASSERT_TRUE(plotted());
  const Expected volatilityAlongZ{graph.axisZ(), "Volatility (%)", 10.0, 190.0};
  const Expected priceAlongX{graph.axisX(), "Underlying Price (Points)", 10.95, 209.95};
  (void)QTest::qWaitFor([&] { return labelsReach(volatilityAlongZ) && labelsReach(priceAlongX); }, kShowMs);
  expectLabels(volatilityAlongZ);
  expectLabels(priceAlongX);
  const auto [fLowZ, fHighZ] = HeldRange(*pSurface, false);
  EXPECT_NEAR(fLowZ, 0.1, 1e-6) << "the surface holds fractions";
  EXPECT_NEAR(fHighZ, 1.9, 1e-6) << "the surface holds fractions";
  doc.CloseChartTabs();
  QCoreApplication::processEvents();
}

}  // namespace
