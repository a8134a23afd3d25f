// What a 3D chart tab holds while it is not on screen is its data and settings, not its surface: in
// the program's own window on a display with software OpenGL, a document of many restored 3D tabs
// shown one after another grows the program's memory by little more than the first tabs took, and
// closing the document and showing its tabs again takes no more than the first round did.

#include <QWindow>
#include <QtDataVisualization/Q3DSurface>
#include <algorithm>
#include <set>

#include "app/vmfile/DocumentFile.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/view3d/Common3DChartView.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "tests/app/document/SavedTabKinds.h"
#include "tests/support/ResidentMemory.h"

namespace {

constexpr int kTabs = 24;
constexpr int kSettlingTabs = 4;  // the first ones shown make what every later one shares
constexpr long kMiB = 1024L * 1024;

class SurfaceTabMemory : public ProgramWindowFixture {
 protected:
  std::string WriteDocument() {
    tagDOCUMENTCONTENTS contents;
    std::string why, file;
    EXPECT_TRUE(ReadDocumentFile(Path("first.vm"), contents, why)) << why;
    CMemFile state;
    {
      CArchive ar(state, CArchive::store);
      ar << std::string("Pos1");
    }
    contents.vTabs.assign(kTabs, {TAB_KIND_3D_POSITION, state.Bytes()});
    EXPECT_TRUE(MakeDocumentFile(contents, file, why)) << why;
    WriteWholeFile(Path("surfaces.vm"), file);
    return Path("surfaces.vm");
  }

  CVelmoraView* ActiveMainView() const {
    QMdiSubWindow* active = app_->MainFrame()->MdiArea()->activeSubWindow();
    return active != nullptr ? dynamic_cast<CVelmoraView*>(active->widget()) : nullptr;
  }

  // Shows every chart tab in turn, each until its surface is on screen and its plot has ended; the
  // resident size after each.
  std::vector<long> ShowEveryTab(CVelmoraView& view) {
    std::vector<long> sizes;
    CVelmoraTabCtrl& tabs = view.TabCtrl();
    for (int i = 1; i < tabs.count(); ++i) {
      tabs.setCurrentIndex(i);
      auto* chart = dynamic_cast<CCommon3DChartView*>(tabs.GetView(i));
      EXPECT_NE(chart, nullptr);
      if (chart == nullptr) break;
      const bool bDrawn = QTest::qWaitFor(
          [chart] {
            auto* surface = dynamic_cast<CSurfaceChartControl*>(chart->Control());
            return surface != nullptr && surface->Graph() != nullptr && surface->Graph()->isExposed() &&
                   chart->PendingCount() == 0 && chart->State() != -1 && chart->State() != 1;
          },
          20000);
      EXPECT_TRUE(bDrawn) << "tab " << i << " did not come on screen";
      QTest::qWait(50);
      // The surface let go by the tab shown before leaves this one drawing its axes and grid.
      if (auto* surface = dynamic_cast<CSurfaceChartControl*>(chart->Control()); surface && surface->Graph()) {
        const QImage drawn = surface->Graph()->renderToImage(0, QSize(200, 150));
        std::set<QRgb> colours;
        for (int y = 0; y < drawn.height(); y += 2)
          for (int x = 0; x < drawn.width(); x += 2) colours.insert(drawn.pixel(x, y));
        EXPECT_GT(colours.size(), 10u) << "tab " << i << " draws a blank surface";
      }
      sizes.push_back(ResidentBytes());
    }
    return sizes;
  }

  SavedTabKinds tabKinds_;
};

TEST_F(SurfaceTabMemory, GrowsWithTheTabsOnScreenNotWithThoseLookedAt) {
  const std::string path = WriteDocument();
  StartWith(path);
  app_->MainFrame()->resize(1050, 675);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app_->MainFrame()));
  CVelmoraView* view = ActiveMainView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->TabCtrl().count(), kTabs + 1);

  const std::vector<long> first = ShowEveryTab(*view);
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kTabs));
  const long nFirstPeak = *std::max_element(first.begin(), first.end());
  const double dPerTab = static_cast<double>(first.back() - first[kSettlingTabs - 1]) / (kTabs - kSettlingTabs);
  RecordProperty("first_peak_mib", std::to_string(nFirstPeak / kMiB));
  RecordProperty("growth_per_tab_kib", std::to_string(static_cast<long>(dPerTab / 1024)));
  EXPECT_LT(dPerTab, 3.0 * kMiB) << "each tab shown after the first " << kSettlingTabs << " kept "
                                 << dPerTab / kMiB << " MiB";
  EXPECT_LT(nFirstPeak, 1024 * kMiB) << nFirstPeak / kMiB << " MiB";

  // Closed and opened again: its tabs shown again take no more than the first round did.
  view->GetDocument()->SetModifiedFlag(false);
  ChooseFromFileMenu('c');
  ASSERT_TRUE(Windows().isEmpty());
  QTest::qWait(100);
  chooser_->QueueAnswer(path);
  ChooseFromFileMenu('o');
  ASSERT_EQ(Windows().size(), 1);
  view = ActiveMainView();
  ASSERT_NE(view, nullptr);
  const std::vector<long> second = ShowEveryTab(*view);
  ASSERT_FALSE(second.empty());
  const long nSecondPeak = *std::max_element(second.begin(), second.end());
  RecordProperty("second_peak_mib", std::to_string(nSecondPeak / kMiB));
  EXPECT_LE(nSecondPeak, nFirstPeak + 48 * kMiB)
      << "first round " << nFirstPeak / kMiB << " MiB, second " << nSecondPeak / kMiB << " MiB";
}

}  // namespace
