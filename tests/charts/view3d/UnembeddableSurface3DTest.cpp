// A 3D tab on a display platform that cannot put the surface's window inside the program's window
// (the offscreen platform, here on a virtual X display that does offer it OpenGL): the tab opens,
// plots without a surface, and its chart shows the message a display without OpenGL shows.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QTest>

#include "app/document/TabKindTable.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/view3d/3DPositionChartView.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/SavedTab.h"
#include "tests/charts/support/MainViewFrame.h"

namespace {

TEST(UnembeddableSurface3D, ASavedPositionTabShowsTheMessageInsteadOfTheSurface) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  QOpenGLContext probe;
  ASSERT_TRUE(probe.create()) << "the virtual display offers OpenGL to the offscreen platform";

  CChainDocument chain({95, 100, 105});
  ASSERT_TRUE(chain.Build()) << chain.Error();
  CVelmoraDoc& doc = chain.Doc();
  ASSERT_TRUE(doc.AddPositionByName("Spread", 0));
  ASSERT_GE(doc.AddTrade("Spread", "XYZ QQC100", 2, 5.0, true, chain.Today()), 0);
  chain.Flush();
  CTabKindRegistration kind(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));
  CVelmoraView* pMain = nullptr;
  const std::unique_ptr<CMDIChildFrame> pFrame = ShowMainView(doc, pMain, QSize(900, 700));

  auto* pView = RestoreKeyedTab<C3DPositionChartView>(doc, TAB_KIND_3D_POSITION, "Spread");
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(CSweepRunner::WaitUntil([&] { return !pView->IsReplotPending() && pView->PendingCount() == 0; }));
  QTest::qWait(200);  // the chart's window is painted

  auto* pSurface = dynamic_cast<CSurfaceChartControl*>(pView->Control());
  ASSERT_NE(pSurface, nullptr);
  EXPECT_EQ(pSurface->Graph(), nullptr);
  EXPECT_FALSE(pSurface->IsActive());
  auto* pMessage = pSurface->Widget()->findChild<QLabel*>(QStringLiteral("Chart3DMessage"));
  ASSERT_NE(pMessage, nullptr);
  EXPECT_EQ(pMessage->text(), CSurfaceChartControl::NoOpenGLText());
  EXPECT_TRUE(pMessage->isVisible());
  doc.CloseChartTabs();
}

}  // namespace
