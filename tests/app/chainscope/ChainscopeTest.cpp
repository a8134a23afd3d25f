// The Chainscope tab of a real document window on the real engine: its three sections with their
// captions, rows and values, the section commands and their check marks, the "Summary" row of the
// positions, the owned-options filter, which grids an engine event repaints, the section brought
// back when the tab is chosen again, and sections hidden across windows.

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <map>

#include "app/automation/AutomationNames.h"
#include "app/automation/DocumentCommandTarget.h"
#include "uikit/docview/RuntimeClass.h"
#include "app/document/TabKindTable.h"
#include "app/document/UpdateHint.h"
#include "app/document/CommandIds.h"
#include "app/gridview/CellFormat.h"
#include "uikit/splitter/SplitterWndEx.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/spreadfinder/LookupResults.h"
#include "engine/protocol/EngineEvents.h"
#include "engine/spreadfinder/TradeLeg.h"
#include "platform/text/Strings.h"
#include "tests/app/chainscope/ChainscopeWindow.h"

namespace {

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
 public:
  // Installs this object as the widget's event filter and starts the widget's count at zero, so a
  // widget counts only once it is watched.
  void Watch(QWidget* pWidget) {
    pWidget->installEventFilter(this);
    counts[pWidget] = 0;
  }
  // Returns false so each paint still reaches the widget: the counter only observes and never
  // swallows an event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts[watched];
    return false;
  }
  // Zeroes the counts but keeps the keys, so Total and the per-widget reads still cover every
  // watched widget after a reset.
  void Reset() {
    for (auto& [watched, count] : counts) count = 0;
  }
  // Zero means none of the watched widgets painted since the last Reset, which the settling loop
  // below relies on.
  int Total() const {
    int total = 0;
    for (const auto& [watched, count] : counts) total += count;
    return total;
  }
  // Keyed by the watched widget; the tests read entries directly through the viewport pointers
  // they watched.
  std::map<QObject*, int> counts;
};

// "$1,234.50", "($5.00)" or "$-5.00" as a number.
double Money(const std::string& text) {
  std::string digits;
  for (const char c : text)
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') digits += c;
  const double value = std::stod(digits);
  return text.front() == '(' ? -value : value;
}

// The view that InsertChart builds once it is registered for TAB_KIND_OPTION_PERFORMANCE;
// returning true with the title "Chart" lets its tab open beside the Chainscope tab.
class ChartStandIn final : public CView {
 public:
  bool OnTabViewInit(tagTABVIEWINIT& init) override {
    init.strTitle = "Chart";
    return true;
  }
};

// An empty subclass so these tests run under the name Chainscope on the shared window fixture.
class Chainscope : public ChainscopeWindow {};

TEST_F(Chainscope, ShowsTheAssetOptionsAndPositionsWithTheirCaptionsRowsAndValues) {
  // The position is added before Open, so the window is built with it already present.
  AddPosition("Long call", chain_.OptionName(false, 100), 2);
  Open();
  const struct {
    int kind;
    const char* caption;
  } sections[] = {{kAsset, "Asset"}, {kOptions, "Options"}, {kPositions, "Positions"}};
  // Each section shows its caption both in its caption bar and in the joined header cell at row 0,
  // column 0.
  for (const auto& section : sections) {
    CSingleGridView& view = Single(section.kind);
    EXPECT_EQ(view.CaptionBar()->text().toStdString(), section.caption);
    EXPECT_EQ(Text(view.Grid(), 0, 0), section.caption) << "the joined top-left header cell";
  }
  CGridWnd& asset = Single(kAsset).Grid();
  // Rows 0 and 1 are headers, so row 2 is the first data row.
  ASSERT_EQ(RowOf(asset, "XYZ"), 2);
  EXPECT_EQ(Shown(asset, 2, ColumnOf(asset, "Last")), "100.00");

  CGridWnd& options = Single(kOptions).Grid();
  // Two header rows plus the chain's ten options.
  EXPECT_EQ(options.GetRowCount(), 2 + 10) << "five calls and five puts";
  EXPECT_GE(RowOf(options, chain_.OptionName(true, 110)), 2);
  // Column 0 holds the row names, so column 1 is the first value column; the trade pair sits ahead
  // of "Last" and "Delta".
  EXPECT_EQ(ColumnOf(options, "Long call"), 1) << "the position's trade pair comes first";
  const int row = RowOf(options, chain_.OptionName(false, 100));
  // The position bought two units of this call, so its "Units" cell shows 2.
  EXPECT_EQ(Shown(options, row, ColumnOf(options, "Long call", "Units")), "2");
  // An at-the-money call at a zero rate has a delta a little above one half.
  const double delta = std::stod(Shown(options, row, ColumnOf(options, "Delta")));
  EXPECT_GT(delta, 0.5);
  EXPECT_LT(delta, 0.6);

  CGridWnd& positions = Positions().Grid();
  EXPECT_EQ(RowOf(positions, "Long call"), 2);
  // Two header rows plus one position row and no summary row.
  EXPECT_EQ(positions.GetRowCount(), 3) << "one position: no summary row";
}

TEST_F(Chainscope, TheSummaryRowComesWithASecondPositionAndGoesWithIt) {
  AddPosition("Pos A", chain_.OptionName(false, 100), 2, 2.0);
  Open();
  CGridWnd& grid = Positions().Grid();
  ASSERT_EQ(grid.GetRowCount(), 3);

  // Pos B arrives after the window is open, so the grid only learns of it through engine events,
  // hence the waits.
  AddPosition("Pos B", chain_.OptionName(true, 95), -3, 1.0);
  // With two positions at rows 2 and 3, the summary row becomes row 4 and the grid has five rows.
  ASSERT_TRUE(WaitFor([&] { return grid.GetRowCount() == 5 && Text(grid, 4, 0) == "Summary"; }));
  EXPECT_EQ(RowOf(grid, "Pos B"), 3);
  const int gross = ColumnOf(grid, "Gross P&L");
  // The engine fills these cells later; until then ShowsValue rejects an empty cell or "-".
  ASSERT_TRUE(WaitFor([&] { return ShowsValue(grid, 2, gross) && ShowsValue(grid, 3, gross); }));
  // The summary of a money column is the sum of the positions' values.
  EXPECT_NEAR(Money(Shown(grid, 4, gross)), Money(Shown(grid, 2, gross)) + Money(Shown(grid, 3, gross)), 0.011);
  // The summary row's header cell and its money cell take the palette's button face, while a
  // position row's cell does not.
  const QColor face = QApplication::palette().color(QPalette::Button);
  EXPECT_EQ(grid.ComposeStyle(4, 0).BackColor(), face);
  EXPECT_EQ(grid.ComposeStyle(4, gross).BackColor(), face);
  EXPECT_NE(grid.ComposeStyle(3, gross).BackColor(), face);
  // What the user sees: the summary row's background on screen.
  const QImage image = grid.viewport()->grab().toImage();
  EXPECT_EQ(image.pixelColor(grid.CellRect(4, gross).center() + QPoint(0, 6)), face);

  StringArray selected;
  // Rows 3 and 4 cover Pos B and the summary row; only Pos B may come back as a selected position.
  grid.SelectRange(CGridRange::Rows(3, 4));
  Positions().GetSelectedPositions(selected);
  EXPECT_EQ(selected, (StringArray{"Pos B"})) << "the summary row is no position";

  // Removing the second position drops the summary row too, so the grid returns to three rows.
  ASSERT_TRUE(Doc().RemovePositionByName("Pos B"));
  ASSERT_TRUE(WaitFor([&] { return grid.GetRowCount() == 3; }));
  EXPECT_EQ(Text(grid, 2, 0), "Pos A");
}

TEST_F(Chainscope, OwnedOptionsOnlyShowsEveryOptionWithoutPositionsAndOnlyTheHeldOnesWithOne) {
  Open();
  CGridWnd& options = Single(kOptions).Grid();
  // Turning the filter on while no position exists keeps all twelve rows: two headers and ten
  // options.
  Command(ID_DISPLAY_OWNED_OPTIONS);
  ASSERT_TRUE(Doc().GetDisplayOwnedOptionsOnly());
  ASSERT_TRUE(WaitFor([&] { return options.GetRowCount() == 12; })) << "no positions: the whole chain";

  // The strangle holds the 95 put and the 105 call, so the filter leaves two header rows and two
  // option rows.
  ASSERT_TRUE(Doc().AddPositionByName("Strangle", 0));
  ASSERT_GE(Doc().AddTrade("Strangle", chain_.OptionName(true, 95).c_str(), 1, 1.0, true, chain_.Today()), 0);
  ASSERT_GE(Doc().AddTrade("Strangle", chain_.OptionName(false, 105).c_str(), 1, 1.0, true, chain_.Today()), 0);
  // The trades change what is held: the list follows without another event.
  ASSERT_TRUE(WaitFor([&] { return options.GetRowCount() == 4; }));
  // The document's order: calls before puts.
  EXPECT_EQ(Text(options, 2, 0), chain_.OptionName(false, 105));
  // The call (false) sits at row 2 and the put (true) at row 3, although the put was traded first.
  EXPECT_EQ(Text(options, 3, 0), chain_.OptionName(true, 95));
}

TEST_F(Chainscope, AnAssetTickRepaintsTheAssetGridAloneAndAPositionEventAllThree) {
  Open();
  PaintCounter paints;
  QWidget* grids[] = {Single(kAsset).Grid().viewport(), Single(kOptions).Grid().viewport(),
                      Positions().Grid().viewport()};
  for (QWidget* grid : grids) paints.Watch(grid);
  // What the engine still works out for the new window reaches it on the document's drain timer and
  // repaints every grid, whenever a loaded machine lets it: only the hints below may count, so the
  // window first settles until a round of the engine finished, its codes delivered and the grids
  // painted paints nothing more.
  ASSERT_TRUE(WaitFor([&] {
    // Each round zeroes the counts, lets the engine finish its work, delivers the queued events
    // and runs Qt's queue; it ends only once a full round painted none of the three viewports.
    paints.Reset();
    chain_.Flush();
    Doc().EventProxy().DeliverAll();
    QCoreApplication::processEvents();
    return paints.Total() == 0;
  }));

  // A hint of asset values only: the asset viewport must paint, and the other two must not.
  CUpdateHint assetValues(ENGINE_EVENT_ASSET_VALUES);
  Doc().UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &assetValues);
  ASSERT_TRUE(WaitFor([&] { return paints.counts[grids[0]] >= 1; }));
  // One more pass of the event queue, so that any paint the other grids had pending would show up
  // before they are checked for zero.
  QCoreApplication::processEvents();
  EXPECT_EQ(paints.counts[grids[1]], 0);
  EXPECT_EQ(paints.counts[grids[2]], 0);

  // Counting starts again so the position hint is judged on its own paints.
  paints.Reset();
  CUpdateHint positionValues(ENGINE_EVENT_POSITION_VALUES);
  Doc().UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &positionValues);
  // Passes only once every viewport has painted at least once since the reset.
  EXPECT_TRUE(WaitFor([&] {
    for (QWidget* grid : grids)
      if (paints.counts[grid] == 0) return false;
    return true;
  })) << "a position event repaints all three grids";
}

TEST_F(Chainscope, InsertPositionShowsTheNewPositionWithThePositionColumnsHidden) {
  Open();
  // The command toggles the setting, so one call turns the position columns off and clears the
  // check mark.
  Command(ID_VIEW_POSITION_COLUMNS);
  EXPECT_FALSE(Doc().GetDisplayPositionColumns());
  EXPECT_EQ(Check(ID_VIEW_POSITION_COLUMNS), 0);
  // The inserted position takes a name the engine chooses, so the test reads it back from row 2
  // instead of naming it.
  Command(ID_INSERT_POSITION);
  CGridWnd& positions = Positions().Grid();
  ASSERT_TRUE(WaitFor([&] { return positions.GetRowCount() == 3; }));
  EXPECT_FALSE(Text(positions, 2, 0).empty()) << "a position the engine named";
  // ColumnOf returns -1 when no header carries that name.
  EXPECT_EQ(ColumnOf(Single(kOptions).Grid(), Text(positions, 2, 0)), -1) << "no trade columns";
  Command(ID_VIEW_POSITION_COLUMNS);
  EXPECT_EQ(Check(ID_VIEW_POSITION_COLUMNS), 1);
  // Toggled back on, the position's trade pair appears at column 1 of the options grid.
  ASSERT_TRUE(WaitFor([&] { return ColumnOf(Single(kOptions).Grid(), Text(positions, 2, 0)) == 1; }));
}

TEST_F(Chainscope, SectionCommandsHideAndShowWithTheirCheckMarks) {
  Open();
  const unsigned commands[] = {ID_VIEW_ASSET_SECTION, ID_VIEW_OPTIONS_SECTION, ID_VIEW_POSITIONS_SECTION};
  // All three sections start shown, with their check marks set.
  for (const unsigned id : commands) EXPECT_EQ(Check(id), 1);
  const int optionsHeight = Single(kOptions).height();
  ASSERT_EQ(optionsHeight, CGridView::kOptionsHeight);

  // Each command toggles its own section, so one pass hides all three.
  for (const unsigned id : commands) Command(id);
  for (const unsigned id : commands) EXPECT_EQ(Check(id), 0);
  for (int kind = kAsset; kind <= kPositions; ++kind) EXPECT_FALSE(chainscope_->GetSectionView(kind)->isVisible());
  // Nothing but the button face is left.
  const QImage image = chainscope_->grab().toImage();
  // With every section hidden, the middle of the window shows the splitter's button colour.
  EXPECT_EQ(image.pixelColor(chainscope_->width() / 2, chainscope_->height() / 2),
            Splitter().palette().color(QPalette::Button));

  Command(ID_VIEW_OPTIONS_SECTION);
  EXPECT_EQ(Check(ID_VIEW_OPTIONS_SECTION), 1);
  EXPECT_TRUE(Single(kOptions).isVisible());
  // The asset section above is still hidden, so the options section moves to the top.
  EXPECT_EQ(Single(kOptions).geometry().top(), 0);
  // Showing the positions section again must not change the height the options section was given.
  Command(ID_VIEW_POSITIONS_SECTION);
  EXPECT_EQ(Single(kOptions).height(), optionsHeight) << "shown again with its previous height";
}

TEST_F(Chainscope, AHiddenSectionComesBackHiddenInTheNextWindow) {
  Open();
  // Hiding the options section here leaves splitter row 1 hidden when the next window opens.
  Command(ID_VIEW_OPTIONS_SECTION);
  frame_.reset();
  Open();
  EXPECT_TRUE(Splitter().IsRowHidden(1));
  EXPECT_EQ(Check(ID_VIEW_OPTIONS_SECTION), 0);
  EXPECT_FALSE(Single(kOptions).isVisible());
  // Shown again before the test ends, because the hidden state carries over to the next window
  // that opens.
  Command(ID_VIEW_OPTIONS_SECTION);
}

TEST_F(Chainscope, OnlyTheBarBetweenOptionsAndPositionsDrags) {
  Open();
  // Three pixels below a section's bottom edge falls on the splitter bar beneath it.
  const int assetBar = Single(kAsset).geometry().bottom() + 3;
  const int optionsBar = Single(kOptions).geometry().bottom() + 3;
  const int x = Splitter().width() / 2;
  EXPECT_EQ(Splitter().HitTest(QPoint(x, assetBar)), CSplitterWndEx::kHitNothing);
  // Only the bar under the options section answers, as a row bar numbered one above kHitRowBar.
  EXPECT_EQ(Splitter().HitTest(QPoint(x, optionsBar)), CSplitterWndEx::kHitRowBar + 1);
  QTest::mousePress(&Splitter(), Qt::LeftButton, {}, QPoint(x, optionsBar));
  QTest::mouseMove(&Splitter(), QPoint(x, optionsBar + 80));
  QTest::mouseRelease(&Splitter(), Qt::LeftButton, {}, QPoint(x, optionsBar + 80));
  // Dragging the bar 80 pixels down adds exactly those 80 pixels to the options section.
  EXPECT_EQ(Single(kOptions).height(), CGridView::kOptionsHeight + 80);
  // Dragged back to where it started.
  QTest::mousePress(&Splitter(), Qt::LeftButton, {}, QPoint(x, optionsBar + 80));
  QTest::mouseMove(&Splitter(), QPoint(x, optionsBar));
  QTest::mouseRelease(&Splitter(), Qt::LeftButton, {}, QPoint(x, optionsBar));
}

TEST_F(Chainscope, ChoosingTheChainscopeTabAgainBringsBackTheSectionActiveLast) {
  CTabKindRegistration chart(TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<ChartStandIn>("ChartStandIn"));
  Open();
  EXPECT_EQ(frame_->GetActiveView(), chainscope_->GetSectionView(kAsset)) << "the asset view at first";
  // The user clicks into the positions grid.
  CGridWnd& positions = Positions().Grid();
  // A click inside the positions viewport makes the positions view the frame's active view.
  QTest::mouseClick(positions.viewport(), Qt::LeftButton, {}, QPoint(30, 50));
  ASSERT_EQ(frame_->GetActiveView(), &Positions());

  // The chart opens in its own tab and takes over as the active view.
  CView* pChart = Doc().InsertChart(&Positions(), TAB_KIND_OPTION_PERFORMANCE);
  ASSERT_NE(pChart, nullptr);
  EXPECT_EQ(frame_->GetActiveView(), pChart);
  QTabBar* tabs = main_->TabCtrl().tabBar();
  // Tab 0 is the Chainscope: choosing it brings back the positions view that was active last, not
  // the asset view it started with.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_EQ(main_->TabCtrl().currentIndex(), 0);
  EXPECT_EQ(frame_->GetActiveView(), &Positions());
  // Back on tab 1, the chart is active again, so the section view counted as the Chainscope tab
  // while the tab changed.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(frame_->GetActiveView(), pChart) << "a section counts as the Chainscope tab when tabs change";
}

TEST_F(Chainscope, AnotherProgramHidesASectionAndTurnsMirrorModeOnThroughTheCommandGroup) {
  Open();
  ASSERT_EQ(frame_->GetActiveView(), chainscope_->GetSectionView(kAsset));
  // Command 1 reports latched while the asset view is active, since the status comes from that
  // view's Chainscope.
  EXPECT_EQ(QueryCommandStatus(Doc(), 1), OLECMDF_SUPPORTED | OLECMDF_ENABLED | OLECMDF_LATCHED)
      << "the asset section's own view is active: its Chainscope's values reach through";
  // Executing command 2 hides splitter row 1, and its status then drops the latched flag.
  EXPECT_EQ(ExecCommand(Doc(), 2), CommandExecResult::done);
  EXPECT_TRUE(Splitter().IsRowHidden(1));
  EXPECT_EQ(QueryCommandStatus(Doc(), 2), OLECMDF_SUPPORTED | OLECMDF_ENABLED);
  // Executing command 6 swaps the options section for the mirror view; command 2 then toggles row
  // 1 back into view.
  EXPECT_EQ(ExecCommand(Doc(), 6), CommandExecResult::done);
  EXPECT_NE(Mirror(), nullptr);
  EXPECT_EQ(ExecCommand(Doc(), 2), CommandExecResult::done);
  // Command 27 reports no flags at all.
  EXPECT_EQ(QueryCommandStatus(Doc(), 27), 0u) << "a chart's value is not the Chainscope's";
}

TEST_F(Chainscope, EveryColumnHeaderFitsItsColumnUnlessTheUserSetTheWidth) {
  Doc().SetColumns(kOptions, {"Open Interest", "Theoretical Value", "Last"});
  // A width stored in the document for "Last"; the other two columns are sized by the window.
  Doc().SetColumnWidth(kOptions, "Last", "Last", 31);
  Open();
  CGridWnd& grid = Single(kOptions).Grid();
  // Header widths are measured in the font the column headers are drawn with.
  const QFontMetrics metrics(grid.ColumnHeaderStyle().Font());
  for (const char* name : {"Open Interest", "Theoretical Value"}) {
    const int col = ColumnOf(grid, name);
    ASSERT_GT(col, 0) << name;
    // Each unsized column must be strictly wider than its header text.
    EXPECT_GT(grid.GetColWidth(col), metrics.horizontalAdvance(QString::fromLatin1(name))) << name;
  }
  EXPECT_EQ(grid.GetColWidth(ColumnOf(grid, "Last")), 31) << "a width the document keeps stays";
}

TEST_F(Chainscope, TheDocumentFindsItsSectionViews) {
  Open();
  for (int kind = kAsset; kind <= kPositions; ++kind) {
    EXPECT_EQ(Doc().GetSectionView(kind), chainscope_->GetSectionView(kind));
    // Each section view also reports its own kind through CCommonGridView.
    EXPECT_EQ(dynamic_cast<CCommonGridView*>(Doc().GetSectionView(kind))->GetKind(), kind);
  }
  // 4 lies beyond the three section kinds, so no view comes back.
  EXPECT_EQ(Doc().GetSectionView(4), nullptr);
}

// Spreadfinder copies a proposal into the user's positions while its own tab shows: back on the
// Chainscope, every grid with trade columns has the new position's "Units" and "Price" on screen, in
// the one options grid or on both sides of the mirror, without the user scrolling.
class PositionSentFromAnotherTab : public Chainscope {
 protected:
  void SendAndTurnBack(bool bMirror) {
    // The registration ends when this function returns, after the chart tab has been made.
    CTabKindRegistration chart(TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<ChartStandIn>("ChartStandIn"));
    Doc().SetColumns(kOptions, {"Last", "Bid", "Ask", "Delta", "Volume"});
    Open();
    // The toggle happens before the chart tab opens, so the mirror is already in place when the
    // position arrives.
    if (bMirror) Command(ID_VIEW_MIRROR_MODE);
    ASSERT_EQ(Mirror() != nullptr, bMirror);
    // The window settles before the user turns to another tab.
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    // The chart tab becomes active, so the Chainscope is out of sight while the position is sent.
    ASSERT_NE(Doc().InsertChart(&Positions(), TAB_KIND_OPTION_PERFORMANCE), nullptr);

    ASSERT_TRUE(Doc().AddPositionByName(kName, 0));
    CTradeLeg leg;
    leg.symbol = CHashedString(plat::Utf8ToUtf16(chain_.OptionName(false, 100)));
    leg.isBuy = 1;
    leg.quantity = 200;
    leg.price = 2.5;
    leg.strike = 100;
    // A single buy leg of 200 units of the 100 call at 2.5, added to the new position as its
    // trades.
    CLookupResults::AddLegTrades(Doc(), kName, {leg}, chain_.Today());
    // The asset grid comes first and then the options grids; the trace message in
    // ExpectTradeColumnsOnScreen relies on this order.
    grids_ = {&Single(kAsset).Grid()};
    if (bMirror) {
      grids_.push_back(&Mirror()->Calls());
      grids_.push_back(&Mirror()->Puts());
    } else {
      grids_.push_back(&Single(kOptions).Grid());
    }
    // Runs the engine and delivers its events until every listed grid has a column headed by the
    // position's name.
    ASSERT_TRUE(WaitFor([&] {
      chain_.Flush();
      Doc().EventProxy().DeliverAll();
      return std::all_of(grids_.begin(), grids_.end(), [](CGridWnd* grid) { return ColumnOf(*grid, kName) > 0; });
    }));
    // The user turns back to the Chainscope a while later.
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    QTabBar* tabs = main_->TabCtrl().tabBar();
    // Tab 0 is the Chainscope tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCoreApplication::processEvents();
  }

  void ExpectTradeColumnsOnScreen() {
    // Must run after SendAndTurnBack, which fills grids_.
    for (std::size_t i = 0; i < grids_.size(); ++i) {
      SCOPED_TRACE("grid " + std::to_string(i) + " (the asset's, then the options')");
      CGridWnd& grid = *grids_[i];
      for (const char* output : {"Units", "Price"}) {
        const int col = ColumnOf(grid, kName, output);
        // Greater than zero because column 0 holds the row names.
        ASSERT_GT(col, 0) << output;
        // What of the cell the user sees: the grid's viewport as its parents clip it.
        const QRect cell = grid.CellRect(CGridWnd::kHeaderRows, col);
        // The cell counts as on screen only if its clipped visible part has the whole cell as its
        // bounding rectangle.
        EXPECT_EQ(grid.viewport()->visibleRegion().intersected(cell).boundingRect(), cell) << output;
      }
    }
  }

  // Serves both as the position's name and as the header text the grids are searched for.
  static constexpr const char* kName = "Call Long";
  std::vector<CGridWnd*> grids_;
};

TEST_F(PositionSentFromAnotherTab, ShowsItsTradeColumnsInTheAssetAndOptionsGrids) {
  // Single-grid mode: the asset grid and the one options grid.
  SendAndTurnBack(false);
  ExpectTradeColumnsOnScreen();
}

TEST_F(PositionSentFromAnotherTab, ShowsItsTradeColumnsOnBothSidesOfTheMirror) {
  // Mirror mode: the asset grid plus the calls and puts sides.
  SendAndTurnBack(true);
  ExpectTradeColumnsOnScreen();
}

}  // namespace
