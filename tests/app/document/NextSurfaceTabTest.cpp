// A 3D chart tab shown because the chart before it closed draws its surface's axes and grid as a
// clicked one does, on a display with software OpenGL.

#include <QWindow>
#include <QtDataVisualization/Q3DSurface>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/view3d/Common3DChartView.h"
#include "tests/app/document/NextChartTab.h"

namespace {

class NextSurfaceTab : public NextChartTab, public ::testing::WithParamInterface<NextTabCase> {
 protected:
  int TabKind() const override { return TAB_KIND_3D_POSITION; }
  std::vector<std::uint8_t> TabState() const override {
    CMemFile file;
    {
      CArchive ar(file, CArchive::store);
      ar << std::string("Pos1");
    }
    return file.Bytes();
  }
  // What the surface draws of its scene (axes, grid, labels; the position cannot be plotted without
  // quotes), as its own picture: a surface whose drawing resources are gone draws its background alone.
  int DrawnColours(CView& view) override {
    auto* chart = dynamic_cast<CCommon3DChartView*>(&view);
    if (chart == nullptr || chart->Chart() == nullptr || !chart->Chart()->isVisible()) return 0;
    auto* surface = dynamic_cast<CSurfaceChartControl*>(chart->Control());
    if (surface == nullptr || surface->Graph() == nullptr || !surface->Graph()->isExposed()) return 0;
    return ColourCount(surface->Graph()->renderToImage(0, QSize(300, 200)));
  }
};

TEST_P(NextSurfaceTab, DrawsAsAClickedOneDoes) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Routes, NextSurfaceTab, ::testing::ValuesIn(kNextTabCases));

}  // namespace
