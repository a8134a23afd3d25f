#pragma once
// A document of the test chain in a window on the screen, with its saved 3D position tab of the
// position "Spread" reopened on the real surface and plotted.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "app/document/TabKindTable.h"
#include "app/mainview/VelmoraView.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/view3d/3DPositionChartView.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/SavedTab.h"
#include "uikit/docview/ChildFrame.h"

// A document window showing the document's main view, on the screen.
inline std::unique_ptr<CMDIChildFrame> ShowDocument(CVelmoraDoc& doc) {
  auto pFrame = std::make_unique<CMDIChildFrame>();
  auto* pMain = new CVelmoraView;
  pFrame->SetView(pMain);
  pMain->SetDocument(&doc);
  pMain->OnInitialUpdate();
  pFrame->setGeometry(20, 20, 900, 700);
  pFrame->show();
  return pFrame;
}

// The position "Spread": two calls bought and a put sold, and 100 shares bought when asked.
inline void AddSpread(CChainDocument& chain, bool bWithStock) {
  CVelmoraDoc& doc = chain.Doc();
  ASSERT_TRUE(doc.AddPositionByName("Spread", 0));
  ASSERT_GE(doc.AddTrade("Spread", "XYZ QQC100", 2, 5.0, true, chain.Today()), 0);
  ASSERT_GE(doc.AddTrade("Spread", "XYZ QQP95", 1, 2.0, false, chain.Today()), 0);
  if (bWithStock) {
    ASSERT_GE(doc.AddTrade("Spread", "XYZ", 100, 99.0, true, chain.Today()), 0);
  }
  chain.Flush();
}

// Whether the view's plot has come to its end.
inline bool Plotted(C3DPositionChartView& view) {
  return CSweepRunner::WaitUntil(
      [&] { return !view.IsReplotPending() && view.PendingCount() == 0 && view.State() == 0; });
}

// The document in a window on the screen with its saved position tab of "Spread" reopened on the real
// surface and plotted.
struct ShownPositionTab {
  std::unique_ptr<CMDIChildFrame> pFrame;
  C3DPositionChartView* pView = nullptr;
  CSurfaceChartControl* pSurface = nullptr;
};
inline void ShowPositionTab(CVelmoraDoc& doc, ShownPositionTab& shown) {
  shown.pFrame = ShowDocument(doc);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.pFrame.get()));
  shown.pView = RestoreKeyedTab<C3DPositionChartView>(doc, TAB_KIND_3D_POSITION, "Spread");
  ASSERT_NE(shown.pView, nullptr);
  shown.pSurface = dynamic_cast<CSurfaceChartControl*>(shown.pView->Control());
  ASSERT_NE(shown.pSurface, nullptr);
  ASSERT_NE(shown.pSurface->Graph(), nullptr) << "no OpenGL on this display";
  ASSERT_TRUE(Plotted(*shown.pView));
}
