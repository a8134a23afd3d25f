// The 3D tabs on the real QtDataVisualization surface, on a virtual X display with software OpenGL
// (run by CTest under xvfb-run): a saved position tab and a saved volatility tab reopen, plot their
// 21 x 21 grids and the screen shows them. With VELMORA_3D_SHOT (position) or
// VELMORA_3D_SHOT_VOLATILITY set, the picture is also saved to that path.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <set>

#include "uikit/docview/Archive.h"
#include "uikit/docview/ChildFrame.h"
#include "app/document/TabKindTable.h"
#include "app/mainview/VelmoraView.h"
#include "columns/base/ColumnKinds.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/view3d/3DVolatilityChartView.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/SavedTab.h"

namespace {

// A document window showing the document's main view, on the screen.
std::unique_ptr<CMDIChildFrame> ShowDocument(CVelmoraDoc& doc) {
  auto pFrame = std::make_unique<CMDIChildFrame>();
  auto* pMain = new CVelmoraView;
  pFrame->SetView(pMain);
  pMain->SetDocument(&doc);
  pMain->OnInitialUpdate();
  pFrame->setGeometry(20, 20, 900, 700);
  pFrame->show();
  return pFrame;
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
  ASSERT_TRUE(doc.AddPositionByName("Spread", 0));
  ASSERT_GE(doc.AddTrade("Spread", "XYZ QQC100", 2, 5.0, true, chain.Today()), 0);
  ASSERT_GE(doc.AddTrade("Spread", "XYZ QQP95", 1, 2.0, false, chain.Today()), 0);
  ASSERT_GE(doc.AddTrade("Spread", "XYZ", 100, 99.0, true, chain.Today()), 0);
  chain.Flush();
  CTabKindRegistration kind(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));

  const std::unique_ptr<CMDIChildFrame> pFrame = ShowDocument(doc);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pFrame.get()));

  auto* pView = RestoreKeyedTab<C3DPositionChartView>(doc, TAB_KIND_3D_POSITION, "Spread");
  ASSERT_NE(pView, nullptr);
  auto* pSurface = dynamic_cast<CSurfaceChartControl*>(pView->Control());
  ASSERT_NE(pSurface, nullptr);
  ASSERT_NE(pSurface->Graph(), nullptr) << "no OpenGL on this display";
  ASSERT_TRUE(CSweepRunner::WaitUntil(
      [&] { return !pView->IsReplotPending() && pView->PendingCount() == 0 && pView->State() == 0; }));
  EXPECT_EQ(pSurface->PointCount(0), 21 * 21);
  QTest::qWait(1500);

  const QImage screen = GrabWindow(*pFrame, "VELMORA_3D_SHOT");
  const QRect chart(pView->Chart()->mapTo(pFrame.get(), QPoint(0, 0)), pView->Chart()->size());
  std::set<QRgb> colours;
  for (int y = chart.top(); y < chart.bottom(); y += 3)
    for (int x = chart.left(); x < chart.right(); x += 3) colours.insert(screen.pixel(x, y));
  EXPECT_GT(colours.size(), 50u) << "a blank chart";
  doc.CloseChartTabs();
  QCoreApplication::processEvents();
}

TEST(VolatilitySurface3D, AMonthsVolatilitiesPlotOnTheRealSurface) {
  CChainDocument chain({80, 85, 90, 95, 100, 105, 110, 115, 120});
  ASSERT_TRUE(chain.Build()) << chain.Error();
  CVelmoraDoc& doc = chain.Doc();
  CTabKindRegistration kind(TAB_KIND_3D_VOLATILITY, CRuntimeClass::Of<C3DVolatilityChartView>("C3DVolatilityChartView"));
  const std::unique_ptr<CMDIChildFrame> pFrame = ShowDocument(doc);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pFrame.get()));

  // A saved tab of the chain's month, fed through the view's own instance.
  auto* pView = RestoreSavedTab<C3DVolatilityChartView>(doc, TAB_KIND_3D_VOLATILITY, [&](CArchive& ar) {
    ar << CExpirationLoader::MonthText(chain.Month()) << std::string("XYZ") << std::int32_t{RES_DAILY}
       << std::int32_t{1} << std::int32_t{1};
    ar << std::string("XYZ QQ") << std::int32_t{-1} << std::int32_t{0} << 0.0f << 0.0f << std::int32_t{0}
       << std::int32_t{0} << std::int32_t{1} << chain.Month().wYear << chain.Month().wMonth;
  });
  ASSERT_NE(pView, nullptr);
  IDocumentEngine* pEngine = pView->OwnInstance().Engine();
  ASSERT_NE(pEngine, nullptr);
  CFieldValueList inputs;
  pEngine->GetColumnInputs(COLUMN_KIND_OPTION, u"Black-Scholes Model", &inputs);
  if (CFieldValue* pRate = inputs.MutableByName(u"Rate")) pRate->SetDouble(0.0);
  pEngine->SetIndicatorInput(COLUMN_KIND_OPTION, u"Black-Scholes Model", &inputs);
  ASSERT_NE(chain.Source().LastClone(), nullptr);
  chain.FeedClone(*chain.Source().LastClone());
  pView->Replot();
  ASSERT_TRUE(CSweepRunner::WaitUntil([&] { return pView->State() == 0; }));
  auto* pSurface = dynamic_cast<CSurfaceChartControl*>(pView->Control());
  ASSERT_NE(pSurface, nullptr);
  EXPECT_EQ(pSurface->PointCount(0), 21 * 21);
  QTest::qWait(1500);
  const QImage screen = GrabWindow(*pFrame, "VELMORA_3D_SHOT_VOLATILITY");
  std::set<QRgb> colours;
  for (int y = 0; y < screen.height(); y += 3)
    for (int x = 0; x < screen.width(); x += 3) colours.insert(screen.pixel(x, y));
  EXPECT_GT(colours.size(), 50u) << "a blank chart";
  doc.CloseChartTabs();
  QCoreApplication::processEvents();
}

}  // namespace
