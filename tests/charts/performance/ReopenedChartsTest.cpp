// Chart tabs saved with their document come back when the file is opened again through the program's
// document template (as File > Open does), and each plots its curves when the user clicks its tab,
// whatever fixed series the chart carries (the position chart's zero line). The curves are checked
// against the textbook: stock bought at 50 is worth 100 x (price - 50); an option's value is the
// Black-Scholes value at a zero rate. Each tab's axes read as whole round numbers the moment it shows.
// A chart tab whose saved state cannot be read whole (empty, cut short, or millions of empty item
// names) comes back with what it read, and the document opens with its positions and its other tabs,
// without a message; the millions of names take a small multiple of the file's size at most.

#include <gtest/gtest.h>

#include <QTabBar>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/ManagerEngine.h"
#include "app/vmfile/DocumentFile.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "charts/performance/OptionChartView2.h"
#include "charts/performance/PositionChartView.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChartSceneTexts.h"
#include "tests/charts/support/ChartTabWindow.h"
#include "tests/engine/volatility/ChainTestSupport.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/AllocationWatch.h"

namespace {

constexpr double kReopenedTolerance = 2e-5;
constexpr int kStrike = 100;
constexpr int kDays = 45;  // the chain's expiration
const std::string kOption = "XYZ QQC100";

// A number as an axis labels a round tick: whole, not cut short, and at most three significant
// digits ("0", "-0.2", "3000", "125"; not "-0.431703" or "21...").
bool IsRoundAxisNumber(const std::string& text) {
  char* pEnd = nullptr;
  std::strtod(text.c_str(), &pEnd);
  if (text.empty() || *pEnd != '\0') return false;
  const std::string digits = text.substr(text.find_first_of("123456789") == std::string::npos
                                             ? text.size()
                                             : text.find_first_of("123456789"));
  std::string significant;
  for (char c : digits)
    if (c >= '0' && c <= '9') significant += c;
  while (!significant.empty() && significant.back() == '0') significant.pop_back();
  return significant.size() <= 3;
}

// What the chart tab's window shows, bar its titles and legend: every text that starts as a number.
void ExpectRoundAxisLabels(const QWidget& tab) {
  int nNumbers = 0;
  for (const std::string& text : ChartSceneTexts(tab)) {
    EXPECT_EQ(text.find("..."), std::string::npos) << text;
    EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
    if (text.find_first_of("0123456789") != 0 && text.rfind('-', 0) != 0) continue;
    ++nNumbers;
    EXPECT_TRUE(IsRoundAxisNumber(text)) << text;
  }
  EXPECT_GE(nNumbers, 6) << "both axes are labelled";
}

class ReopenedChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_window.Open()) << m_window.Error();
    CVelmoraDoc& doc = m_window.Doc();
    ASSERT_TRUE(doc.AddPositionByName("Stock", 0));
    ASSERT_GE(doc.AddTrade("Stock", "XYZ", 100, 50.0, true, m_window.Chain().Today()), 0);
    m_window.Chain().Flush();
    doc.SetDecimalDigits(3);  // what a new document starts with
    m_frame.resize(1100, 760);
    m_frame.show();
  }
  void TearDown() override {
    m_template.CloseAllDocuments();
    QCoreApplication::processEvents();
  }

  // The file opened again in a new window of the program's main frame; its engine is fed as the data
  // manager feeds a new instance.
  CVelmoraDoc* Reopen(const std::string& path) {
    auto* pDoc = dynamic_cast<CVelmoraDoc*>(m_template.OpenDocumentFile(path, m_frame));
    if (pDoc == nullptr) return nullptr;
    FakeDataVendor* pClone = m_window.Chain().Source().LastClone();
    if (pClone == nullptr) return nullptr;
    m_window.Chain().FeedClone(*pClone);
    return pDoc;
  }

  // The document saved with the state of its tab nTab (in tab order) replaced; its path, or empty.
  std::string SaveWithTabState(const std::string& name, std::size_t nTab, std::vector<std::uint8_t> state) {
    const std::string path = (m_folder.Path() / name).string();
    if (!m_window.Doc().OnSaveDocument(path)) return {};
    tagDOCUMENTCONTENTS contents;
    std::string why, file;
    if (!ReadDocumentFile(path, contents, why) || nTab >= contents.vTabs.size()) return {};
    contents.vTabs[nTab].vState = std::move(state);
    if (!MakeDocumentFile(contents, file, why)) return {};
    WriteWholeFile(path, file);
    return path;
  }

  // The reopened document holds the positions of the saved one, the stock bought among them.
  void ExpectThePositionsOf(CVelmoraDoc& doc) {
    StringArray saved, positions, legs;
    ASSERT_TRUE(m_window.Doc().GetSymbolList(COLUMN_KIND_POSITION, saved, 0, nullptr));
    ASSERT_TRUE(doc.GetSymbolList(COLUMN_KIND_POSITION, positions, 0, nullptr));
    EXPECT_EQ(positions, saved);
    EXPECT_NE(std::find(positions.begin(), positions.end(), "Stock"), positions.end());
    ASSERT_TRUE(doc.GetPositionSymbols("Stock", legs));
    EXPECT_EQ(legs, StringArray{"XYZ"});
    EXPECT_TRUE(doc.HasPositionTrades());
  }

  // The items the chart of tab nTab plots; a failure when the tab holds no such chart.
  template <class TView>
  static StringArray ItemsOf(CVelmoraTabCtrl& tabs, int nTab) {
    StringArray items;
    auto* pView = dynamic_cast<TView*>(tabs.GetView(nTab));
    if (pView == nullptr) {
      ADD_FAILURE() << "tab " << nTab << " is not the chart expected";
      return items;
    }
    pView->GetItems(items);
    return items;
  }

  testmodal::PromptingApplication m_app;
  CChartTabWindow m_window{{95, 100, 105}, 1};
  CMDIFrame m_frame;
  CMultiDocTemplate m_template{0, "\nVelmora\nVelmora\nVelmora Files (*.vm)\n.vm\n\n",
                               DocTemplateClasses{
                                   [this]() -> std::unique_ptr<CDocument> {
                                     return std::make_unique<CVelmoraDoc>(std::make_shared<CManagerEngineProvider>(
                                         [this] { return &m_window.Chain().Manager(); },
                                         [] { return std::u16string(u"Fake"); }));
                                   },
                                   [] { return new CMDIChildFrame; }, [this] { return m_pReopenedView = new CVelmoraView; }}};
  CVelmoraView* m_pReopenedView = nullptr;  // the window's main view, which its frame owns
  TempFolder m_folder;
};

TEST_F(ReopenedChartsTest, EachReopenedChartPlotsItsCurvesWhenItsTabIsClicked) {
  CVelmoraDoc& doc = m_window.Doc();
  ASSERT_NE(m_window.RestoreItems<COptionChartView2>(TAB_KIND_OPTION_PERFORMANCE, {kOption}), nullptr);
  ASSERT_NE(m_window.RestoreItems<CPositionChartView>(TAB_KIND_POSITION_PERFORMANCE, {"Stock"}), nullptr);
  const std::string path = (m_folder.Path() / "charts.vm").string();
  ASSERT_TRUE(doc.OnSaveDocument(path));

  CVelmoraDoc* pReopened = Reopen(path);
  ASSERT_NE(pReopened, nullptr);
  ASSERT_NE(m_pReopenedView, nullptr);
  m_pReopenedView->GetParentFrame()->showMaximized();
  CVelmoraTabCtrl& tabs = m_pReopenedView->TabCtrl();
  ASSERT_EQ(tabs.count(), 3);
  auto* pOption = dynamic_cast<COptionChartView2*>(tabs.GetView(1));
  auto* pPosition = dynamic_cast<CPositionChartView*>(tabs.GetView(2));
  ASSERT_NE(pOption, nullptr);
  ASSERT_NE(pPosition, nullptr);

  CChartTabWindow::ClickTab(tabs.tabBar(), 1);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pOption));
  ExpectRoundAxisLabels(*pOption);
  double dVolatility = 0.0;
  ASSERT_TRUE(pReopened->GetOutputDouble(COLUMN_KIND_OPTION, kOption.c_str(), "Model Volatility", "Volatility",
                                         &dVolatility, 0, true));
  const std::vector<ChartPoint> option = CChartTabWindow::Points(*pOption, CChartTabWindow::SeriesIndex(*pOption, kOption));
  ASSERT_FALSE(option.empty()) << "the reopened option chart plots";
  for (const ChartPoint& p : option) {
    EXPECT_NEAR(p.y, ZeroRateValue(false, p.x, kStrike, kDays, dVolatility), kReopenedTolerance) << "at " << p.x;
  }

  CChartTabWindow::ClickTab(tabs.tabBar(), 2);
  ASSERT_TRUE(CChartTabWindow::WaitForSources(*pPosition));
  ExpectRoundAxisLabels(*pPosition);
  const std::vector<ChartPoint> stock =
      CChartTabWindow::Points(*pPosition, CChartTabWindow::SeriesIndex(*pPosition, "Stock"));
  ASSERT_EQ(stock.size(), 100u) << "the reopened position chart plots";
  for (const ChartPoint& p : stock) EXPECT_NEAR(p.y, 100.0 * (p.x - 50.0), kReopenedTolerance) << "at " << p.x;
}

TEST_F(ReopenedChartsTest, AChartTabOfMillionsOfEmptyItemsOpensEmptyBesideThePositionsWithinASmallMultipleOfIt) {
  ASSERT_NE(m_window.RestoreItems<CPositionChartView>(TAB_KIND_POSITION_PERFORMANCE, {"Stock"}), nullptr);
  // The tab's state becomes 8 MiB of items without a name: the list's count, then one zero length each.
  constexpr std::uint32_t kItems = 8u << 20;
  std::vector<std::uint8_t> state = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00};  // 0xFFFF, then the 32-bit count
  state.resize(state.size() + kItems, 0x00);
  const std::string path = SaveWithTabState("empty-items.vm", 0, std::move(state));
  ASSERT_FALSE(path.empty());

  const std::size_t asked = m_app.Texts().size();
  CDocument* pOpened = nullptr;
  std::size_t nPeak = 0;
  {
    AllocationWatch watch;
    pOpened = m_template.OpenDocumentFile(path, m_frame);
    nPeak = watch.PeakBytes();
  }
  ASSERT_NE(pOpened, nullptr) << (m_app.Texts().size() > asked ? m_app.Texts().back() : "");
  EXPECT_LT(nPeak, std::size_t{160} << 20) << "peak of " << (nPeak >> 20) << " MiB for a file of 8 MiB";
  EXPECT_EQ(m_app.Texts().size(), asked) << "nothing to tell: the document opened";
  ExpectThePositionsOf(*dynamic_cast<CVelmoraDoc*>(pOpened));
  CVelmoraTabCtrl& tabs = m_pReopenedView->TabCtrl();
  ASSERT_EQ(tabs.count(), 2) << "the Chainscope and the chart, which read no item";
  EXPECT_EQ(ItemsOf<CPositionChartView>(tabs, 1), StringArray{});
}

// Each case damages one tab's state of a document with an option chart of one option and a position
// chart of one position; the tab keeps the items it read before the damage, the other its own.
TEST_F(ReopenedChartsTest, AChartTabWhoseStateIsEmptyOrCutShortOpensWithWhatItReadBesideTheOthers) {
  ASSERT_NE(m_window.RestoreItems<COptionChartView2>(TAB_KIND_OPTION_PERFORMANCE, {kOption}), nullptr);
  ASSERT_NE(m_window.RestoreItems<CPositionChartView>(TAB_KIND_POSITION_PERFORMANCE, {"Stock"}), nullptr);
  struct Case {
    std::string name;
    std::size_t nTab;  // 0 the option chart, 1 the position chart
    std::vector<std::uint8_t> state;
    StringArray optionItems, positionItems;
  };
  const std::vector<Case> cases = {
      {"option chart empty", 0, {}, {}, {"Stock"}},
      {"position chart empty", 1, {}, {kOption}, {}},
      {"count cut in its 32 bits", 1, {0xFF, 0xFF, 0x02, 0x00}, {kOption}, {}},
      {"list ends after its first of two items", 1, {0x02, 0x00, 0x05, 'S', 't', 'o', 'c', 'k'}, {kOption}, {"Stock"}},
      {"first item cut in its name", 0, {0x01, 0x00, 0x0A, 'X', 'Y', 'Z'}, {}, {"Stock"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = SaveWithTabState("damaged.vm", c.nTab, c.state);
    ASSERT_FALSE(path.empty());
    const std::size_t asked = m_app.Texts().size();
    CVelmoraDoc* pReopened = Reopen(path);
    if (pReopened == nullptr) {
      ADD_FAILURE() << "not opened: " << (m_app.Texts().size() > asked ? m_app.Texts().back() : "");
      continue;
    }
    EXPECT_EQ(m_app.Texts().size(), asked) << "nothing to tell: the document opened";
    ExpectThePositionsOf(*pReopened);
    CVelmoraTabCtrl& tabs = m_pReopenedView->TabCtrl();
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(ItemsOf<COptionChartView2>(tabs, 1), c.optionItems);
    EXPECT_EQ(ItemsOf<CPositionChartView>(tabs, 2), c.positionItems);
    m_template.CloseAllDocuments();
    QCoreApplication::processEvents();
  }
}

}  // namespace
