// The 2D chart view base through a small subclass that sweeps each item's theoretical value along
// the underlying price on the real engine (the what-if curve at the item's what-if values), in a
// document window with tabs, driven with the keyboard and mouse as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolButton>
#include <QXYSeries>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <optional>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>

#include "app/automation/AutomationNames.h"
#include "app/automation/DocumentCommandTarget.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/OleCommands.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/CmdUI.h"
#include "app/document/TabKindTable.h"
#include "app/document/CommandIds.h"
#include "uikit/prompt/ScriptedPrompt.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "charts/control/2DChartWnd.h"
#include "charts/datawindow/ChartDataWindow.h"
#include "charts/view2d/CommonChartView.h"
#include "charts/whatif/OptionSources.h"
#include "columns/base/ColumnKinds.h"
#include "uikit/images/ProgramImages.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/MainViewFrame.h"
#include "charts/pages/ChartPage.h"
#include "charts/colors/ColorCellPopup.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/engine/volatility/ChainTestSupport.h"
#include "tests/support/PrintDialogRefusals.h"
#include "tests/support/PrintsToForeignFolder.h"

namespace {

// Allowed gap between a plotted what-if point and ZeroRateValue for the same price, days and
// volatility; the dotted-curve test compares sampled points with it.
constexpr double kOptionTolerance = 2e-5;

// A source whose points are fixed: it delivers itself as soon as it starts.
class FixedSource final : public IChartDataSource, public std::enable_shared_from_this<FixedSource> {
 public:
  // Keeps its item name and points as given; GetItemName and GetSeriesTitle both return that name,
  // and the series and column arguments are ignored throughout.
  FixedSource(std::string item, std::vector<std::pair<double, double>> points)
      : m_item(std::move(item)), m_points(std::move(points)) {}
  std::string& GetItemName(std::string& out) const override { return out = m_item; }
  std::string& GetSeriesTitle(std::string& out, int, bool) const override { return out = m_item; }
  bool IsWhatIf() const override { return false; }
  int GetSeriesClass() const override { return CHART_SERIES_LINE; }
  // Any series index reads the same list; an index outside [0, size) returns false and leaves *pX
  // and *pY untouched.
  bool GetPoint(int, int nIndex, double* pX, double* pY) const override {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_points.size())) return false;
    *pX = m_points[static_cast<std::size_t>(nIndex)].first;
    *pY = m_points[static_cast<std::size_t>(nIndex)].second;
    return true;
  }
  bool GetMarker(int, int, double*, double*, int*) const override { return false; }
  int GetMarkerCount(int) const override { return 0; }
  int GetPointCount(int) const override { return static_cast<int>(m_points.size()); }
  int GetColumnCount() const override { return 1; }
  // Posts itself at once as ready data for column 0. shared_from_this needs the object to be owned
  // by a shared_ptr already, which the make_shared in CreateDataSource ensures; otherwise it
  // throws std::bad_weak_ptr.
  bool Start(CVelmoraDoc*, std::shared_ptr<CChartWindowHandle> pWindow) override {
    return pWindow->PostDataReady(shared_from_this(), 0);
  }
  void Destroy() override {}
  void Cancel() override {}
  int GetState() const override { return 0; }

 private:
  std::string m_item;
  std::vector<std::pair<double, double>> m_points;
};

// Which shape the next test view takes, and what its sources were.
struct ViewScript {
  bool bParameters = true;
  bool bTwoValues = false;
  bool bFlat = false;
  // Held weakly so that the view alone keeps each source alive; the mid-sweep closing test waits
  // for every entry to expire.
  std::vector<std::weak_ptr<IChartDataSource>> sources;
};
// Read by TestChartView's constructor and CreateDataSource, so a test must set it before
// OpenChart; SetUp resets it to the defaults before each test.
ViewScript g_script;

class TestChartView final : public CCommonChartView {
 public:
  // The shape is fixed when the view is constructed; changing g_script afterwards affects only
  // later data sources, not the names, units or strips.
  TestChartView() {
    if (g_script.bParameters) m_xNamesShort = {"Und. Price", "Days to Exp.", "Volatility"};
    m_valueNames = {"Option Price"};
    m_valueUnits = {"Points"};
    if (g_script.bTwoValues) {
      m_valueNames.push_back("Delta");
      m_valueUnits.push_back("%");
    }
    m_xNamesLong = {"Underlying Price"};
    m_xUnits = {"Points"};
    m_strTitle = "Test Performance";
    m_nItemKind = COLUMN_KIND_OPTION;
  }
  std::string GetChartName() const override { return "Test Performance Chart"; }

  // Builds the source for one item. With bFlat it skips the engine. Otherwise it reads the strike
  // from the item text after the series prefix and one separator, and sweeps from 0.8 to 1.2 times
  // the strike in steps of 1% of that span. For strike 100 that is 80 to 120 in steps of 0.4,
  // which gives the 101 real points and the 100 what-if points the tests expect.
  bool CreateDataSource(const std::string& item, const std::string&, int nFlag, int, int) override {
    if (g_script.bFlat) return StartDataSource(std::make_shared<FixedSource>(item, FlatPoints()));
    const double dStrike = std::stod(item.substr(std::string(CChainDocument::kSeries).size() + 1));
    const double dStart = 0.8 * dStrike;
    const double dEnd = 1.2 * dStrike;
    auto pSource = std::make_shared<COptionAssetSource>(item, item, "Theoretical Value", nFlag == 1, dStart, dEnd,
                                                        (dEnd - dStart) * 0.01);
    double dValue = 0.0;
    // The real curve (nFlag other than 1) also gets the document's current asset price as a point
    // tagged real, which is the one extra point and the marker the tests count.
    if (nFlag != 1) pSource->Axis().AddValue(CChainDocument::kAssetPrice, WHATIF_TAG_REAL);
    // For the what-if curve (nFlag 1), only what-if values the user entered are applied: parameter
    // 0 the asset price, 1 the days, which are cut to an int, and 2 the volatility.
    if (nFlag == 1) {
      if (GetWhatIfValue(item, 0, dValue)) pSource->SetWhatIfAsset(dValue);
      if (GetWhatIfValue(item, 1, dValue)) pSource->SetWhatIfDays(static_cast<int>(dValue));
      if (GetWhatIfValue(item, 2, dValue)) pSource->SetWhatIfVolatility(dValue);
    }
    // Recorded before starting, so even a source that never finishes can be checked for release.
    g_script.sources.push_back(pSource);
    return StartDataSource(pSource);
  }

 private:
  // Three points all at y = 5: the value range is zero, which is the flat case that gets 4.9 to
  // 5.1 on its value axis.
  static std::vector<std::pair<double, double>> FlatPoints() { return {{1.0, 5.0}, {2.0, 5.0}, {3.0, 5.0}}; }
};

// Each instance bumps a static counter into its registry key, so every test's application writes
// its profile settings under a key of its own.
class ChartViewApp final : public CApplication {
 public:
  ChartViewApp() : CApplication("Velmora") {
    static int count = 0;
    SetRegistryKey("KorvaneChartViewTest" + std::to_string(++count));
    // The prompt is moved into the application, and `prompts` keeps a raw pointer to it; that
    // pointer is valid only while this application object lives, so tests read recorded prompts
    // through m_app.
    auto pPrompt = std::make_unique<prompt::ScriptedPrompt>();
    prompts = pPrompt.get();
    SetPrompt(std::move(pPrompt));
  }
  bool InitInstance() override { return true; }
  prompt::ScriptedPrompt* prompts = nullptr;
};

// The application and the tab-kind registration are per test, while the chain document, its frame
// and main view are shared by the whole suite.
class CommonChartViewTest : public ::testing::Test {
 protected:
  // One document and window for the suite: a document whose last view goes takes its engine down.
  static void SetUpTestSuite() {
    // Strikes 95, 100 and 105 give the items used below; a failed Build stops the suite with the
    // document's error text.
    s_pChain = std::make_unique<CChainDocument>(std::vector<int>{95, 100, 105});
    ASSERT_TRUE(s_pChain->Build()) << s_pChain->Error();
    // Fills s_pMain with the document's main view; each SetUp copies it into m_pMain.
    s_pFrame = ShowMainView(Doc(), s_pMain);
  }
  static void TearDownTestSuite() {
    // The frame goes before the document it shows.
    s_pFrame.reset();
    s_pChain.reset();
  }

  void SetUp() override {
    g_script = ViewScript{};
    m_pMain = s_pMain;
  }
  void TearDown() override {
    // Closes every chart tab and lets queued events run, so views and sources torn down in one
    // test are gone before the next one opens charts.
    Doc().CloseChartTabs();
    QCoreApplication::processEvents();
  }

  static CVelmoraDoc& Doc() { return s_pChain->Doc(); }
  // Resolves to TestChartView only because m_kind registers it for this tab kind during each test.
  static const CRuntimeClass* ViewClass() { return CVelmoraDoc::GetTabViewClass(TAB_KIND_OPTION_PERFORMANCE); }

  // A chart of the items as a saved tab brings them back.
  static TestChartView* OpenChart(const StringArray& items, bool bInitialUpdate = true) {
    CMemFile state;
    {
      CArchive ar(state, CArchive::store);
      ar.WriteStringArray(items);
    }
    state.Seek(0, plat::SeekOrigin::Begin);
    return dynamic_cast<TestChartView*>(Doc().CreateTabView(nullptr, ViewClass(), &state, bInitialUpdate));
  }
  // False if some source is still running when WaitUntil gives up; tests treat that as a failure.
  static bool WaitForSources(const CCommonChartView& view) {
    return CSweepRunner::WaitUntil([&] { return view.RunningSourceCount() == 0; });
  }
  // -1 when the view has no series of that name.
  static int SeriesIndex(CCommonChartView& view, const std::string& name) {
    CCommonChartView::SeriesRecord* pRecord = view.FindSeries(name);
    return pRecord != nullptr ? pRecord->nIndex : -1;
  }
  // Keys go to whatever holds focus, as a real keyboard's would; when nothing has focus, they go
  // to the fallback.
  static QWidget* FocusOr(QWidget& fallback) {
    QWidget* pFocus = QApplication::focusWidget();
    return pFocus != nullptr ? pFocus : &fallback;
  }
  // The series the chart shows under that name.
  static const QXYSeries* ShownSeries(CCommonChartView& view, const std::string& name) {
    auto* pChartView = view.ChartWnd()->findChild<QChartView*>();
    if (pChartView == nullptr) return nullptr;
    for (QAbstractSeries* pSeries : pChartView->chart()->series()) {
      if (pSeries->name() == QString::fromStdString(name)) return qobject_cast<QXYSeries*>(pSeries);
    }
    return nullptr;
  }
  // Types into the what-if cell of a parameter, then Return.
  static void TypeWhatIf(CCommonChartView& view, int nParameter, const QString& keys, bool bReturn = true) {
    CNotifyGridWnd& grid = *view.ParameterGrid();
    grid.setFocus();
    const QRect cell = grid.CellRect(nParameter + CGridWnd::kHeaderRows, 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    // Each key goes where the focus is, as the keyboard's would: the first one opens the editor.
    for (const QChar c : keys) QTest::keyClick(FocusOr(grid), c.toLatin1());
    if (bReturn) QTest::keyClick(FocusOr(grid), Qt::Key_Return);
  }

  // Declared before m_kind, so the application exists before the view class is registered and is
  // destroyed after it is unregistered.
  ChartViewApp m_app;
  CTabKindRegistration m_kind{TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<TestChartView>("TestChartView")};
  CVelmoraView* m_pMain = nullptr;
  // inline statics need no out-of-class definition; they live from SetUpTestSuite to
  // TearDownTestSuite.
  static inline std::unique_ptr<CChainDocument> s_pChain;
  static inline std::unique_ptr<CMDIChildFrame> s_pFrame;
  static inline CVelmoraView* s_pMain = nullptr;
};

// Three layouts: parameters with one value, no parameters with one value, and no parameters with
// two values. Each view is closed before the next case opens.
TEST_F(CommonChartViewTest, WithoutStripsTheChartFillsTheHeightAndWithoutParametersItStartsAtTwo) {
  struct Case {
    bool bParameters;
    bool bTwoValues;
  };
  for (const Case& c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
    g_script.bParameters = c.bParameters;
    g_script.bTwoValues = c.bTwoValues;
    CCommonChartView* pView = OpenChart({});
    ASSERT_NE(pView, nullptr);
    QCoreApplication::processEvents();
    const QRect chart = pView->ChartWnd()->geometry();
    // A 2-pixel margin, plus a 200-pixel parameter panel when there is one; the chart also leaves
    // 2 pixels at the right, hence width minus nLeft minus 2.
    const int nLeft = c.bParameters ? 202 : 2;
    EXPECT_EQ(chart.left(), nLeft);
    EXPECT_EQ(chart.width(), pView->width() - nLeft - 2);
    EXPECT_EQ(pView->AxisTabs(), nullptr) << "one X quantity: no strip";
    if (c.bTwoValues) {
      ASSERT_NE(pView->ValueTabs(), nullptr);
      const int nStrip = pView->ValueTabs()->sizeHint().height();
      // With two values, the value-tab strip sits 2 pixels from the top at its hinted height, and
      // the chart starts 2 pixels below it.
      EXPECT_EQ(chart.top(), nStrip + 2);
      EXPECT_EQ(pView->ValueTabs()->geometry(), QRect(nLeft, 2, pView->width() - nLeft, nStrip));
    } else {
      EXPECT_EQ(pView->ValueTabs(), nullptr);
      EXPECT_EQ(chart.top(), 0);
      EXPECT_EQ(chart.height(), pView->height());
    }
    EXPECT_EQ(pView->ParameterGrid()->isVisible(), c.bParameters);
    Doc().CloseTabView(pView, true);
  }
}

// The value axis of a flat curve gets a tenth above and below, 5 ± 0.1. The data window's cursor
// starts at the middle of each axis: x (1 + 3) / 2 = 2 and y 5.
TEST_F(CommonChartViewTest, AFlatCurveGetsATenthAboveAndBelow) {
  g_script.bFlat = true;
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  IChartControl* pChart = pView->Chart();
  EXPECT_DOUBLE_EQ(pChart->AxisMinimum(EChartAxis::Left), 4.9);
  EXPECT_DOUBLE_EQ(pChart->AxisMaximum(EChartAxis::Left), 5.1);
  EXPECT_DOUBLE_EQ(pChart->AxisMinimum(EChartAxis::Bottom), 1.0);
  EXPECT_DOUBLE_EQ(pChart->AxisMaximum(EChartAxis::Bottom), 3.0);
  EXPECT_EQ(pView->DataWindow()->XValue(), 2.0) << "the cursor at the middle of both axes";
  EXPECT_EQ(pView->DataWindow()->YValue(), 5.0);
}

TEST_F(CommonChartViewTest, ARealCurveIsPlottedWithItsSwatchAndAPaddedValueAxis) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  // Tab 0 is the main view; the chart's tab shows its title with its items in brackets.
  EXPECT_EQ(m_pMain->TabCtrl().tabText(1), QStringLiteral("Test Performance [XYZ QQC100]"));
  ASSERT_TRUE(WaitForSources(*pView));
  IChartControl* pChart = pView->Chart();
  const int nSeries = SeriesIndex(*pView, "XYZ QQC100");
  ASSERT_GE(nSeries, 0);
  EXPECT_EQ(pChart->PointCount(nSeries), 101) << "100 steps and the current price";
  EXPECT_EQ(pView->SeriesList()->count(), 1);
  EXPECT_EQ(pView->SeriesList()->currentText(), QStringLiteral("XYZ QQC100"));
  // The value axis spans the curve with 5% of its height above and below.
  const int nDays = static_cast<int>(s_pChain->Value(COLUMN_KIND_OPTION, "XYZ QQC100", "Days To Expiration"));
  // The expected value axis comes from the textbook value at the low and high ends of the sweep.
  // 80.4 is the first price the real curve is expected to reach, one 0.4 step above the 80 start.
  const double dLow = ZeroRateValue(false, 80.4, 100.0, nDays, CChainDocument::kQuotedVolatility);
  const double dHigh = ZeroRateValue(false, 120.0, 100.0, nDays, CChainDocument::kQuotedVolatility);
  const double dPad = 0.05 * (dHigh - dLow);
  EXPECT_NEAR(pChart->AxisMinimum(EChartAxis::Left), dLow - dPad, 1e-4);
  EXPECT_NEAR(pChart->AxisMaximum(EChartAxis::Left), dHigh + dPad, 1e-4);
  EXPECT_NEAR(pChart->AxisMaximum(EChartAxis::Bottom), 120.0, 1e-9);
}

// Zoom in shrinks the bottom axis span by a factor of 1.1. A recalculation keeps the zoomed axes
// until zoom reset, after which the next data fit the axes again.
TEST_F(CommonChartViewTest, AfterZoomInNewDataKeepTheAxesUntilZoomReset) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  IChartControl* pChart = pView->Chart();
  const double dFittedMin = pChart->AxisMinimum(EChartAxis::Bottom);
  const double dFittedMax = pChart->AxisMaximum(EChartAxis::Bottom);
  ASSERT_TRUE(pView->RouteCommand(ID_ZOOM_IN));
  const double dZoomedMin = pChart->AxisMinimum(EChartAxis::Bottom);
  EXPECT_NEAR(pChart->AxisMaximum(EChartAxis::Bottom) - dZoomedMin, (dFittedMax - dFittedMin) / 1.1, 1e-9);

  ASSERT_TRUE(pView->Recalculate(false));
  ASSERT_TRUE(WaitForSources(*pView));
  EXPECT_EQ(pChart->AxisMinimum(EChartAxis::Bottom), dZoomedMin) << "new data keep the zoomed axes";

  ASSERT_TRUE(pView->RouteCommand(ID_ZOOM_RESET));
  ASSERT_TRUE(pView->Recalculate(false));
  ASSERT_TRUE(WaitForSources(*pView));
  EXPECT_NEAR(pChart->AxisMinimum(EChartAxis::Bottom), dFittedMin, 1e-9);
  EXPECT_NEAR(pChart->AxisMaximum(EChartAxis::Bottom), dFittedMax, 1e-9);
}

// The what-if row of Volatility is its parameter index 2 plus the header rows.
TEST_F(CommonChartViewTest, AWhatIfVolatilityAddsADottedCurveAtThatVolatilityAndClearingItTakesItAway) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  CNotifyGridWnd& grid = *pView->ParameterGrid();
  const int nRow = 2 + CGridWnd::kHeaderRows;  // "Volatility"
  EXPECT_EQ(grid.GetValueRowCol(nRow, 0), QStringLiteral("Volatility"));

  // The letter is typed without Return: the cell must stay empty and no editor may be open, so the
  // key was refused rather than merely left unconfirmed.
  TypeWhatIf(*pView, 2, QStringLiteral("a"), false);
  EXPECT_TRUE(grid.GetValueRowCol(nRow, 1).isEmpty()) << "a letter is refused";
  EXPECT_FALSE(grid.IsEditing());

  // Confirming 0.4 makes the view build a what-if source (nFlag 1), whose curve takes the real
  // curve's colour but no list entry of its own.
  TypeWhatIf(*pView, 2, QStringLiteral("0.4"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(WaitForSources(*pView));
  const int nWhatIf = SeriesIndex(*pView, "XYZ QQC100 - what if");
  ASSERT_GE(nWhatIf, 0);
  IChartControl* pChart = pView->Chart();
  EXPECT_EQ(pChart->SeriesColor(nWhatIf), pChart->SeriesColor(SeriesIndex(*pView, "XYZ QQC100")));
  EXPECT_EQ(pView->SeriesList()->count(), 1) << "what-if curves have no entry of their own";
  EXPECT_EQ(grid.GetValueRowCol(nRow, 1), QStringLiteral("0.4"));
  // Every point of the dotted curve is the textbook value at volatility 0.4.
  const QXYSeries* pShown = ShownSeries(*pView, "XYZ QQC100 - what if");
  ASSERT_NE(pShown, nullptr);
  EXPECT_EQ(pShown->pen().style(), Qt::DotLine);
  ASSERT_EQ(pShown->count(), 100);
  const int nDays = static_cast<int>(s_pChain->Value(COLUMN_KIND_OPTION, "XYZ QQC100", "Days To Expiration"));
  // Sample points at both ends and in the middle. Index 49 lands on 100 because the points start
  // one 0.4 step above 80: 80.4 + 49 × 0.4 = 100.
  for (const int i : {0, 49, 99}) {
    const QPointF point = pShown->at(i);
    EXPECT_NEAR(point.y(), ZeroRateValue(false, point.x(), 100.0, nDays, 0.4), kOptionTolerance) << point.x();
  }
  EXPECT_NEAR(pShown->at(49).x(), 100.0, 1e-9);

  // Clearing the cell removes the value and the curve.
  grid.setFocus();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(nRow, 1).center());
  // F2 opens the editor on the cell clicked; clearing it and pressing Return removes the what-if
  // value, and the view drops the dotted curve.
  QTest::keyClick(&grid, Qt::Key_F2);
  ASSERT_TRUE(grid.IsEditing());
  grid.Editor()->clear();
  QTest::keyClick(grid.Editor(), Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_TRUE(WaitForSources(*pView));
  EXPECT_EQ(pView->FindSeries("XYZ QQC100 - what if"), nullptr);
  EXPECT_EQ(pView->GetWhatIfCount("XYZ QQC100"), 0);
}

TEST_F(CommonChartViewTest, MovingTheMouseOverTheChartChangesTheDataWindowsValues) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  // The shown state is shared across views and the profile, so it may start hidden; the command
  // toggles it on.
  if (!pView->IsDataWindowShown()) pView->RouteCommand(ID_CHART_DATA_WINDOW);
  CChartDataWindow& window = *pView->DataWindow();
  ASSERT_TRUE(window.isVisible());
  QWidget* pInput = pView->Chart()->MouseWidget();
  const QPoint centre = pInput->rect().center();
  QTest::mouseMove(pInput, centre);
  const double dX = window.XValue();
  const double dY = window.YValue();
  // 60 pixels right and 40 up: x must grow, and so must y, because a call's value rises with the
  // price on this part of the curve.
  QTest::mouseMove(pInput, centre + QPoint(60, -40));
  EXPECT_GT(window.XValue(), dX) << "right: a higher price";
  EXPECT_GT(window.YValue(), dY) << "up: a higher value";
  EXPECT_EQ(window.XValueText(), QString::asprintf("%.3f", window.XValue()));
}

// Toggles twice, to the opposite state and then back, so the shared state and profile end where
// they started.
TEST_F(CommonChartViewTest, TheDataWindowToggledInOneViewFollowsInTheOthersInNewOnesAndInTheProfile) {
  CCommonChartView* pFirst = OpenChart({"XYZ QQC100"});
  CCommonChartView* pSecond = OpenChart({"XYZ QQP95"});
  ASSERT_NE(pFirst, nullptr);
  ASSERT_NE(pSecond, nullptr);
  const bool bWas = pFirst->IsDataWindowShown();
  EXPECT_EQ(pSecond->IsDataWindowShown(), bWas);
  for (const bool bShown : {!bWas, bWas}) {
    ASSERT_TRUE(pFirst->RouteCommand(ID_CHART_DATA_WINDOW));
    EXPECT_EQ(pFirst->IsDataWindowShown(), bShown);
    EXPECT_EQ(pSecond->IsDataWindowShown(), bShown);
    EXPECT_EQ(pSecond->DataWindow()->isVisible(), bShown);
    CCmdUI ui(ID_CHART_DATA_WINDOW);
    pSecond->RouteUpdate(ui);
    EXPECT_EQ(ui.Checked(), bShown ? 1 : 0);
    // The state is saved under "Settings\<chart name>"; -1 as the default catches a missing entry.
    EXPECT_EQ(AfxGetProfile()->GetProfileInt("Settings\\Test Performance Chart", "DataWindowVisible", -1),
              bShown ? 1 : 0);
    // Opened after the toggle, with no items, it must take the state the open views have; it is
    // closed at once so it does not affect later passes.
    CCommonChartView* pThird = OpenChart({});
    EXPECT_EQ(pThird->IsDataWindowShown(), bShown) << "a new view takes an open one's state";
    Doc().CloseTabView(pThird, true);
  }
}

// A view restored with bInitialUpdate false starts nothing and refuses to recalculate. Even after
// OnInitialUpdate, its chart is made only once the window shows, and its sweeps run once the view
// is activated.
TEST_F(CommonChartViewTest, ItemsSurviveSavingAndAViewRestoredBeforeItsUpdatePlotsWhenFirstActivated) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100", "XYZ QQP95"});
  ASSERT_NE(pView, nullptr);
  CMemFile state;
  {
    CArchive ar(state, CArchive::store);
    ASSERT_TRUE(pView->SerializeState(ar));
  }
  state.Seek(0, plat::SeekOrigin::Begin);
  // Restored while its window is hidden, as a document's tabs are when it opens.
  s_pFrame->hide();
  auto* pRestored =
      dynamic_cast<CCommonChartView*>(Doc().CreateTabView(nullptr, ViewClass(), &state, false));
  ASSERT_NE(pRestored, nullptr);
  EXPECT_EQ(pRestored->Items(), (StringArray{"XYZ QQC100", "XYZ QQP95"}));
  EXPECT_EQ(m_pMain->TabCtrl().tabText(m_pMain->TabCtrl().FindView(pRestored)),
            QStringLiteral("Test Performance [XYZ QQC100, ...]"));
  EXPECT_EQ(pRestored->RunningSourceCount(), 0u) << "nothing is plotted before the initial update";
  EXPECT_FALSE(pRestored->Recalculate(true));

  pRestored->OnInitialUpdate();
  EXPECT_EQ(pRestored->ChartWnd(), nullptr) << "the chart is made when the tab first shows";
  s_pFrame->show();
  ASSERT_NE(pRestored->ChartWnd(), nullptr);
  // The other view is activated first so that the restored one becomes active anew and plots.
  m_pMain->GetParentFrame()->SetActiveView(pView);
  m_pMain->GetParentFrame()->SetActiveView(pRestored);
  ASSERT_TRUE(WaitForSources(*pRestored));
  EXPECT_GT(pRestored->Chart()->PointCount(SeriesIndex(*pRestored, "XYZ QQP95")), 0);
}

// The count promises 3 strings but only one follows; reading stops at the fault and the view keeps
// the one item read.
TEST_F(CommonChartViewTest, ADamagedStateKeepsTheItemsReadBeforeTheFault) {
  CMemFile state;
  {
    CArchive ar(state, CArchive::store);
    ar.WriteCount(3);
    ar << std::string("XYZ QQC100");
  }
  state.Seek(0, plat::SeekOrigin::Begin);
  auto* pView = dynamic_cast<CCommonChartView*>(Doc().CreateTabView(nullptr, ViewClass(), &state, true));
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(pView->Items(), StringArray{"XYZ QQC100"});
}

TEST_F(CommonChartViewTest, ClosingAViewMidSweepLeavesNoSourceBehind) {
  // Three items make it likely that sweeps are still running when the view closes; the
  // precondition asserts at least one is.
  CCommonChartView* pView = OpenChart({"XYZ QQC100", "XYZ QQC105", "XYZ QQP95"});
  ASSERT_NE(pView, nullptr);
  ASSERT_GT(pView->RunningSourceCount(), 0u);
  Doc().CloseTabView(pView, true);
  // Flush lets the document finish pending work before the test waits for the sources to be let
  // go.
  s_pChain->Flush();
  ASSERT_TRUE(CSweepRunner::WaitUntil([] {
    for (const auto& pSource : g_script.sources) {
      if (!pSource.expired()) return false;
    }
    return true;
  })) << "every source was let go of";
  for (const char* item : {"XYZ QQC100", "XYZ QQC105", "XYZ QQP95"}) {
    // The sweeps vary the asset price on their own; the document's asset price must still equal
    // the chain's current price.
    EXPECT_NEAR(s_pChain->Value(COLUMN_KIND_OPTION, item, "Asset"), CChainDocument::kAssetPrice, 1e-9)
        << "the document's own values are as they were";
  }
}

TEST_F(CommonChartViewTest, PrintOpensAPreviewWithTheProgramsTitleAndIcon) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  QString title;
  QImage icon;
  // A zero-delay timer fires inside the modal preview's own event loop. It records the preview's
  // title and icon, then rejects it so the print command returns.
  QTimer::singleShot(0, [&] {
    auto* pPreview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (pPreview == nullptr) return;
    title = pPreview->windowTitle();
    icon = pPreview->windowIcon().pixmap(32, 32).toImage();
    pPreview->reject();
  });
  ASSERT_TRUE(pView->RouteCommand(ID_FILE_PRINT));
  EXPECT_EQ(title, QStringLiteral("Velmora Preview"));
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon, ProgramIcon().pixmap(32, 32).toImage());
}

TEST_F(CommonChartViewTest, ANewChartAsksForItsItemsAndRefusesNone) {
  CVelmoraView* pMain = m_pMain;
  // Nothing checked: the view says so and the sheet stays; then the user picks one.
  CView* pKept = nullptr;
  // Called through RunModal, the insert command's properties sheet is handled by the lambda while
  // InsertChart blocks; pKept takes the view it returns.
  testmodal::RunModal([&] { return pKept = Doc().InsertChart(nullptr, TAB_KIND_OPTION_PERFORMANCE), 0; },
                      [&](QDialog& sheet) {
                        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Test Performance Properties"));
                        auto* pList = sheet.findChild<QListWidget*>();
                        ASSERT_NE(pList, nullptr);
                        ASSERT_EQ(pList->count(), static_cast<int>(s_pChain->Options().size()));
                        EXPECT_EQ(sheet.findChild<QLabel*>()->text(),
                                  QStringLiteral("Select options to plot a chart."));
                        sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                        // OK with nothing checked leaves the sheet up and asks once with an
                        // information (asterisk) icon.
                        EXPECT_TRUE(sheet.isVisible());
                        ASSERT_EQ(m_app.prompts->Requests().size(), 1u);
                        EXPECT_EQ(m_app.prompts->Requests()[0].text, "Please, select at least one item!");
                        EXPECT_EQ(m_app.prompts->Requests()[0].type & prompt::MB_ICONMASK, prompt::MB_ICONASTERISK);
                        for (int i = 0; i < pList->count(); ++i) {
                          // List entries are indented by two spaces; Space on the current row
                          // checks the entry for strike 105.
                          if (pList->item(i)->text().startsWith(QStringLiteral("  XYZ QQC105"))) {
                            pList->setCurrentRow(i);
                            pList->setFocus();
                            QTest::keyClick(pList, Qt::Key_Space);
                          }
                        }
                        sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                      });
  auto* pView = dynamic_cast<CCommonChartView*>(pKept);
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(pView->Items(), StringArray{"XYZ QQC105"});
  EXPECT_EQ(pMain->TabCtrl().tabText(pMain->TabCtrl().FindView(pView)), QStringLiteral("Test Performance [XYZ QQC105]"));
  ASSERT_TRUE(WaitForSources(*pView));

  // Cancelled: no view.
  const int nTabs = pMain->TabCtrl().count();
  // Rejecting the sheet makes InsertChart return null and adds no tab.
  testmodal::RunModal([&] { return pKept = Doc().InsertChart(nullptr, TAB_KIND_OPTION_PERFORMANCE), 0; },
                      [&](QDialog& sheet) { sheet.reject(); });
  EXPECT_EQ(pKept, nullptr);
  EXPECT_EQ(pMain->TabCtrl().count(), nTabs);
}

TEST_F(CommonChartViewTest, ApplyingANewColourRecoloursTheLineItsPointsItsMarkersAndItsSwatch) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  const QColor seaGreen(0x33, 0x99, 0x66);  // COLORREF 0x669933
  // Tab 1 of the properties sheet holds the series settings grid. Row 0's drop-down opens the
  // colour popup, where the colour is picked by its tooltip. Apply commits the change before the
  // sheet is cancelled.
  testmodal::RunModal([&] { return pView->RouteCommand(ID_CHART_PROPERTIES); }, [&](QDialog& sheet) {
    testmodal::ClickTab(sheet, 1);
    CSeriesSettingsGrid* pGrid = nullptr;
    for (QAbstractScrollArea* pArea : sheet.findChildren<QAbstractScrollArea*>()) {
      if (auto* pFound = dynamic_cast<CSeriesSettingsGrid*>(pArea)) pGrid = pFound;
    }
    ASSERT_NE(pGrid, nullptr);
    EXPECT_EQ(pGrid->GetValueRowCol(CChartPage::GridRow(0), 0), QStringLiteral("XYZ QQC100"));
    QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, {}, pGrid->DropDownRect(CChartPage::GridRow(0), 1).center());
    auto* pPopup = dynamic_cast<CColorCellPopup*>(QApplication::activePopupWidget());
    ASSERT_NE(pPopup, nullptr);
    for (QToolButton* pButton : pPopup->findChildren<QToolButton*>()) {
      if (pButton->toolTip() == QStringLiteral("Sea Green")) {
        QTest::mouseClick(pButton, Qt::LeftButton);
        break;
      }
    }
    sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    sheet.reject();
  });
  const QXYSeries* pLine = ShownSeries(*pView, "XYZ QQC100");
  ASSERT_NE(pLine, nullptr);
  EXPECT_EQ(pLine->color(), seaGreen);
  // Each point carries its own colour configuration, so the line colour alone is not enough;
  // points at both ends and the middle are checked.
  for (const int i : {0, 50, 99}) {
    EXPECT_EQ(pLine->pointConfiguration(i).value(QXYSeries::PointConfiguration::Color).value<QColor>(), seaGreen) << i;
  }
  auto* pChartView = pView->ChartWnd()->findChild<QChartView*>();
  int nMarkers = 0;
  for (QAbstractSeries* pSeries : pChartView->chart()->series()) {
    auto* pScatter = qobject_cast<QScatterSeries*>(pSeries);
    if (pScatter == nullptr) continue;
    for (int i = 0; i < pScatter->count(); ++i) {
      EXPECT_EQ(pScatter->pointConfiguration(i).value(QXYSeries::PointConfiguration::Color).value<QColor>(), seaGreen);
      ++nMarkers;
    }
  }
  // Only the current-price point has a marker, drawn as a scatter series.
  EXPECT_EQ(nMarkers, 1) << "the marker at the current price";
  const QImage swatch = pView->SeriesList()->itemIcon(0).pixmap(16, 16).toImage();
  // The swatch's centre shows the series colour, and its corner stays white.
  EXPECT_EQ(swatch.pixelColor(8, 8), seaGreen);
  EXPECT_EQ(swatch.pixelColor(0, 0), QColor(Qt::white));
}

TEST_F(CommonChartViewTest, CommandsAndTheirStatesAsTheMenusAndTheAutomationServiceMeetThem) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  // Only the option performance kind has a view here: the other charts cannot be opened yet.
  struct Case {
    unsigned nId;
    bool bEnabled;
  };
  // Each command's update must report enabled or disabled explicitly; an unset state fails the
  // optional comparison.
  for (const Case& c : {Case{ID_INSERT_CHART, true}, Case{ID_INSERT_CHART_OPTION_PERFORMANCE, true},
                        Case{ID_INSERT_CHART_OPTION_CHAIN, false}, Case{ID_INSERT_CHART_POSITION_PERFORMANCE, false},
                        Case{ID_INSERT_CHART_3D_POSITION_PERFORMANCE, false}, Case{ID_INSERT_CHART_3D_VOLATILITY, false},
                        Case{ID_INSERT_SPREADFINDER, false}, Case{ID_ZOOM_IN, true}, Case{ID_CHART_PROPERTIES, true}}) {
    CCmdUI ui(c.nId);
    pView->RouteUpdate(ui);
    EXPECT_EQ(ui.Enabled(), std::optional<bool>(c.bEnabled)) << c.nId;
  }
  // The command group as other programs send it to the document: the chart is the active view.
  for (unsigned nValue = kFirstOleCommand; nValue <= kLastOleCommand; ++nValue) {
    // Listed are 7, 9, 12 to 17, and 24 up to the last command of the group.
    const bool bListed = nValue == 7 || nValue == 9 || (nValue >= 12 && nValue <= 17) || nValue >= 24;
    EXPECT_EQ(pView->ListsOleCommand(nValue), bListed) << nValue;
  }
  EXPECT_EQ(ExecCommand(Doc(), OLECMDID_VM_FORMAT_CHART_ZOOMIN), CommandExecResult::done);
  EXPECT_TRUE(pView->IsZoomed());
  EXPECT_EQ(ExecCommand(Doc(), OLECMDID_VM_FORMAT_CHART_ZOOMACTUAL), CommandExecResult::done);
  EXPECT_FALSE(pView->IsZoomed());
  // Supported without enabled: the command is listed, but the chart kind has no view registered.
  EXPECT_EQ(QueryCommandStatus(Doc(), OLECMDID_VM_INSERT_CHART_OPTIONCHAINCHART), OLECMDF_SUPPORTED)
      << "listed, but its chart cannot be opened yet";
  EXPECT_EQ(ExecCommand(Doc(), OLECMDID_VM_FORMAT_SYMBOL), CommandExecResult::notSupported);

  // A double click on the chart asks for the properties, later, from the event loop.
  QString asked;
  // Polls every 20 ms for a modal dialog, records its title and rejects it.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* pSheet = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      asked = pSheet->windowTitle();
      pSheet->reject();
    }
  });
  watcher.start(20);
  QTest::mouseDClick(pView->Chart()->MouseWidget(), Qt::LeftButton);
  // Right after the double click nothing has been asked, so the sheet is opened later from the
  // event loop and not inside the mouse event.
  EXPECT_TRUE(asked.isEmpty()) << "not from inside the control's event";
  EXPECT_TRUE(CSweepRunner::WaitUntil([&] { return !asked.isEmpty(); }));
  EXPECT_EQ(asked, QStringLiteral("Test Performance [XYZ QQC100] Properties"));
}

TEST_F(CommonChartViewTest, ThePrintedChartIsAsWideAsThePagesShorterSideAndThreeQuartersAsHigh) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  // A red 400 × 600 page: the chart is 400 wide and 400 × 0.75 = 300 high, placed 100 down, so
  // rows 95 and 405 stay red. The white probes sit a few pixels inside the chart's edges.
  QImage page(400, 600, QImage::Format_RGB32);
  page.fill(Qt::red);
  QPainter painter(&page);
  pView->PrintChart(painter, page.rect());
  painter.end();
  // Side 400, offset (400 - 400) / 2 across and (600 - 400) / 2 down: rows 100 to 399 hold the
  // chart's white page (the control leaves a few pixels of its edge).
  const QColor red(Qt::red);
  EXPECT_EQ(page.pixelColor(200, 95), red);
  EXPECT_EQ(page.pixelColor(200, 405), red);
  EXPECT_EQ(page.pixelColor(200, 108), QColor(Qt::white));
  EXPECT_EQ(page.pixelColor(10, 250), QColor(Qt::white));
  EXPECT_EQ(page.pixelColor(390, 392), QColor(Qt::white));
}

TEST_F(CommonChartViewTest, PrintingDirectlyWritesTheChartToTheApplicationsPrinter) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  // The file name carries the process id so parallel test runs do not share a file; it is removed
  // before printing and after checking.
  const QString file = QDir::temp().filePath(QStringLiteral("velmora-chart-print-%1.pdf").arg(QCoreApplication::applicationPid()));
  QFile::remove(file);
  QPrinter& printer = m_app.Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  ASSERT_TRUE(pView->RouteCommand(ID_FILE_PRINT_DIRECT));
  QFile printed(file);
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  // A PDF header and more than 1000 bytes show that the chart was drawn, not just an empty file
  // opened.
  EXPECT_TRUE(printed.read(5).startsWith("%PDF")) << "one page was printed";
  EXPECT_GT(printed.size(), 1000);
  printed.close();
  QFile::remove(file);
}

// A chart printed to a file lands as a save would, from the print dialog, directly and from the
// preview (whose printer is its own, the file chosen in its print dialog): never through another
// user's link, and over another user's file as a new file of this user's own, on one page; another
// user's FIFO or dangling link is refused before anything opens it.
TEST_F(CommonChartViewTest, APrintToAFileIsWrittenAsASaveIs) {
  // Skipped, with the reason given, when no folder owned by another user is available for these
  // cases.
  if (const std::string why = ForeignPrintFolder().whyNot; !why.empty()) GTEST_SKIP() << why;
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  for (const PrintToFileCase& c : EveryPrintToAFile())
    ExpectPrintedAsASaveWould(c, m_app, [&](unsigned command) { return pView->RouteCommand(command); }, 1);
}

// The chart's print dialog, of File > Print and of the preview, refuses a folder this user may not
// write and no name at all while it is up, and stays open for another name.
TEST_F(CommonChartViewTest, ThePrintDialogRefusesAFolderNotWritableAndNoNameStayingOpen) {
  CCommonChartView* pView = OpenChart({"XYZ QQC100"});
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForSources(*pView));
  // Each refused-name case is tried through the view's own print commands.
  for (const RefusedNameCase& c : EveryNameThePrintDialogRefuses())
    ExpectRefusedWithTheDialogUp(c, m_app, [&](unsigned command) { return pView->RouteCommand(command); }, 1);
}

}  // namespace
