// A document file of a few kilobytes that holds hundreds of chart tabs (3D ones, or 2D ones that
// calculate), opened from File > Open in the program's own window on a display with software OpenGL,
// while another document with unsaved changes is open: the program's peak memory grows by less than
// 500 MB and the file opens within seconds, every tab up to what a window opens is there with its
// title (a message tells how many more were left out), the first ones show their chart when clicked,
// the other document is as it was, and saving writes every tab back as the file held it.

#include <gtest/gtest.h>

#include <QTabBar>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>

#include "app/vmfile/DocumentFile.h"
#include "charts/chart3d/3DChart.h"
#include "charts/control/2DChartWnd.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "charts/performance/PositionChartView.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/view3d/3DVolatilityChartView.h"
#include "tests/app/document/SavedTabKinds.h"
#include "tests/app/document/ProgramWindowFixture.h"

namespace {

constexpr long kMemoryBoundKiB = 500L * 1024;
constexpr auto kTimeBound = std::chrono::seconds(30);

// A figure of this process's /proc status in KiB ("VmRSS", "VmHWM"), or -1.
long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Makes the peak resident size start again from the present one.
bool ResetPeakMemory() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// The saved state a tab's view writes, here written as the view writes it.
std::vector<std::uint8_t> StateOf(const std::function<void(CArchive&)>& store) {
  CMemFile file;
  {
    CArchive ar(file, CArchive::store);
    store(ar);
  }
  return file.Bytes();
}

// A 3D Position Performance tab of the small document's position: its key.
std::vector<std::uint8_t> PositionSurfaceState() {
  return StateOf([](CArchive& ar) { ar << std::string("Pos1"); });
}

// A Position Performance tab of the small document's position: its list of one item.
std::vector<std::uint8_t> PositionChartState() {
  return StateOf([](CArchive& ar) { ar.WriteStringArray({"Pos1"}); });
}

// A 3D Volatility tab: its month, then the month's asset, bar resolution and interval, and no series.
std::vector<std::uint8_t> VolatilitySurfaceState() {
  return StateOf([](CArchive& ar) { ar << std::string("Dec 2026") << std::string("IBM") << 3 << 1 << 0; });
}

struct ChartTabs {
  const char* name;
  int nKind;
  int nTabs;
  std::vector<std::uint8_t> state;
  const char* title;
};

void PrintTo(const ChartTabs& c, std::ostream* out) { *out << c.name; }

class ManyChartTabs : public ProgramWindowFixture, public ::testing::WithParamInterface<ChartTabs> {
 protected:
  // The small document with the tabs, written by the document's own writer.
  std::string WriteWithTabs(std::vector<tagTABSTATE>& tabs) {
    tagDOCUMENTCONTENTS contents;
    std::string why, file;
    EXPECT_TRUE(ReadDocumentFile(Path("first.vm"), contents, why)) << why;
    contents.vTabs.assign(static_cast<std::size_t>(GetParam().nTabs), {GetParam().nKind, GetParam().state});
    tabs = contents.vTabs;
    EXPECT_TRUE(MakeDocumentFile(contents, file, why)) << why;
    const std::string path = Path("surfaces.vm");
    WriteWholeFile(path, file);
    return path;
  }

  SavedTabKinds tabKinds_;
};

TEST_P(ManyChartTabs, OpenInBoundedMemoryAndTimeShowTheirFirstChartsAndKeepEveryTab) {
  const int nTabs = GetParam().nTabs;
  const std::string title = GetParam().title;
  std::vector<tagTABSTATE> tabs;
  const std::string path = WriteWithTabs(tabs);
  ASSERT_LT(std::filesystem::file_size(path), 160u * 1024) << "a small file";
  const int nOpened = std::min(nTabs, CVelmoraDoc::kMaxOpenedTabs);

  StartWith(Path("first.vm"));
  ASSERT_EQ(Windows().size(), 1);
  QMdiSubWindow* first = Windows().front();
  auto* firstDoc = dynamic_cast<CVelmoraDoc*>(dynamic_cast<CVelmoraView*>(first->widget())->GetDocument());
  ASSERT_NE(firstDoc, nullptr);
  firstDoc->SetDecimalDigits(5);
  firstDoc->SetModifiedFlag();
  QTest::qWait(100);

  ASSERT_TRUE(ResetPeakMemory());
  const long nBeforeKiB = StatusKiB("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  chooser_->QueueAnswer(path);
  BoxCatcher boxes;
  ChooseFromFileMenu('o');
  ASSERT_EQ(Windows().size(), 2);
  QTest::qWait(200);  // the window painted
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const long nGrowthKiB = StatusKiB("VmHWM") - nBeforeKiB;
  RecordProperty("peak_growth_kib", std::to_string(nGrowthKiB));
  RecordProperty("open_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  EXPECT_LT(nGrowthKiB, kMemoryBoundKiB) << "peak growth " << nGrowthKiB / 1024 << " MB";
  EXPECT_LT(elapsed, kTimeBound) << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";

  QMdiSubWindow* opened = app_->MainFrame()->MdiArea()->activeSubWindow();
  ASSERT_NE(opened, first);
  auto* view = dynamic_cast<CVelmoraView*>(opened->widget());
  ASSERT_NE(view, nullptr);
  CVelmoraTabCtrl& tabCtrl = view->TabCtrl();
  ASSERT_EQ(tabCtrl.count(), nOpened + 1) << "the Chainscope and the tabs of the file a window opens";
  EXPECT_EQ(tabCtrl.currentIndex(), 0);
  EXPECT_EQ(tabCtrl.tabText(nOpened).toStdString(), title);
  if (nOpened == nTabs) {
    EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << "nothing to tell";
  } else {
    const std::string said = "This document has " + std::to_string(nTabs) +
                             " tabs besides the Chainscope; a window opens at most " + std::to_string(nOpened) +
                             " of them. The other " + std::to_string(nTabs - nOpened) +
                             " are left out, and kept in the file when it is saved.";
    EXPECT_EQ(boxes.texts, std::vector<std::string>{said});
  }

  for (int nTab : {1, 2}) {
    SCOPED_TRACE(nTab);
    QTest::mouseClick(tabCtrl.tabBar(), Qt::LeftButton, {}, tabCtrl.tabBar()->tabRect(nTab).center());
    QTest::qWait(100);
    CView* pTab = tabCtrl.GetView(nTab);
    ASSERT_NE(pTab, nullptr);
    EXPECT_EQ(CTabKindTable::Instance().KindOf(CTabKindTable::Instance().ClassOfView(pTab)), GetParam().nKind);
    EXPECT_EQ(tabCtrl.currentIndex(), nTab);
    EXPECT_TRUE(pTab->isVisible());
    EXPECT_EQ(tabCtrl.tabText(nTab).toStdString(), title);
    if (auto* chart = dynamic_cast<CCommon3DChartView*>(pTab)) {
      ASSERT_NE(chart->Chart(), nullptr) << "the chart was made when its tab showed";
      EXPECT_TRUE(chart->Chart()->isVisible());
      ASSERT_NE(chart->ValueTabs(), nullptr);
      EXPECT_TRUE(chart->ValueTabs()->isVisible()) << "the strip above the chart shows with it";
      EXPECT_NE(chart->Control(), nullptr);
      EXPECT_NE(chart->State(), -1) << "a plot was tried";
    } else if (auto* chart2D = dynamic_cast<CCommonChartView*>(pTab)) {
      ASSERT_NE(chart2D->ChartWnd(), nullptr) << "the chart was made when its tab showed";
      EXPECT_TRUE(chart2D->ChartWnd()->isVisible());
      EXPECT_NE(chart2D->Chart(), nullptr);
      std::vector<std::string> items;
      chart2D->GetItems(items);
      EXPECT_EQ(items, std::vector<std::string>{"Pos1"});
    } else {
      ADD_FAILURE() << "no chart view";
    }
    if (auto* volatility = dynamic_cast<C3DVolatilityChartView*>(pTab)) {
      EXPECT_NE(volatility->OwnInstance().Engine(), nullptr) << "its own engine instance was made when it showed";
    }
  }

  EXPECT_EQ(Windows().size(), 2);
  EXPECT_TRUE(firstDoc->IsModified()) << "the other document keeps its unsaved change";
  EXPECT_EQ(firstDoc->GetDecimalDigits(), 5);

  auto* doc = dynamic_cast<CVelmoraDoc*>(view->GetDocument());
  ASSERT_NE(doc, nullptr);
  const std::string saved = Path("saved.vm");
  ASSERT_TRUE(doc->OnSaveDocument(saved));
  tagDOCUMENTCONTENTS contents;
  std::string why;
  ASSERT_TRUE(ReadDocumentFile(saved, contents, why)) << why;
  EXPECT_EQ(contents.vTabs, tabs) << "shown, waiting or left out, every tab is written back as the file held it";

  // A new symbol closes every chart tab, and forgets those left out, without making the waiting
  // ones on the way.
  const auto closing = std::chrono::steady_clock::now();
  doc->CloseChartTabs();
  const auto closed = std::chrono::steady_clock::now() - closing;
  RecordProperty("close_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(closed).count()));
  EXPECT_LT(closed, kTimeBound) << std::chrono::duration_cast<std::chrono::milliseconds>(closed).count() << " ms";
  EXPECT_EQ(tabCtrl.count(), 1);
  EXPECT_EQ(doc->GetLeftOutTabs(), std::vector<tagTABSTATE>{});
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ManyChartTabs,
    ::testing::Values(
        ChartTabs{"300 position surfaces", TAB_KIND_3D_POSITION, 300, PositionSurfaceState(),
                  "3D Position Performance [Pos1]"},
        ChartTabs{"1500 position surfaces", TAB_KIND_3D_POSITION, 1500, PositionSurfaceState(),
                  "3D Position Performance [Pos1]"},
        ChartTabs{"300 volatility surfaces", TAB_KIND_3D_VOLATILITY, 300, VolatilitySurfaceState(),
                  "3D Volatility [Dec 2026]"},
        ChartTabs{"1500 position charts", TAB_KIND_POSITION_PERFORMANCE, 1500, PositionChartState(),
                  "Position Performance [Pos1]"},
        ChartTabs{"10000 position surfaces", TAB_KIND_3D_POSITION, 10000, PositionSurfaceState(),
                  "3D Position Performance [Pos1]"}));

}  // namespace
