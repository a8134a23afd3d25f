// The single-grid view on the real engine with the fake data source: how it builds its columns and
// trade columns, colours what the engine answers, and turns the user's clicks, drags and keys into
// document changes and commands.

#include <QImage>
#include <QLabel>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <map>

#include <QComboBox>
#include <QPushButton>

#include "app/automation/AutomationNames.h"
#include "app/automation/DocumentCommandTarget.h"
#include "app/columndialogs/InsertColumnDlg.h"
#include "app/formatsymbol/SymbolDisplayPage.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/ManagerEngine.h"
#include "app/document/CommandIds.h"
#include "engine/protocol/EngineEvents.h"
#include "tests/app/document/RecordingView.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"
#include "tests/app/gridview/GridViewFixture.h"
#include "tests/support/PrintDialogRefusals.h"
#include "tests/support/PrintsToForeignFolder.h"

namespace {

// Whether some pixel of the image region has the wanted look.
bool AnyPixel(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& wanted) {
  // QRect's bottom() and right() are the last pixels inside the rectangle, so the inclusive bounds
  // scan every pixel of the cell. The scan stops at the first pixel that matches.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (wanted(image.pixelColor(x, y))) return true;
  return false;
}
// These are ranges rather than exact colours, since drawn text blends with the background.
// DarkReddish caps red below 215, which leaves out the pure red of missing values.
bool Greenish(QColor c) { return c.green() > 110 && c.red() < 90 && c.blue() < 90; }
bool DarkReddish(QColor c) { return c.red() > 110 && c.red() < 215 && c.green() < 70 && c.blue() < 70; }
bool Whitish(QColor c) { return c.red() > 225 && c.green() > 225 && c.blue() > 225; }

class GridViewTest : public GridViewFixture {};

// A plain TEST cannot use the fixture's constants, so the asset kind is named again here.
constexpr int kAssetKind = 1;

// A stored asset list without a closing bar ("Last") holds no name: a new document takes the
// engine's first thirteen asset columns instead, and its asset view shows them.
TEST(NewDocumentColumns, AStoredListOfNoNamesGivesTheEnginesFirstThirteenAssetColumns) {
  CColumnsScope columns;  // the profile lives in its fresh settings registry
  testmodal::PromptingApplication app;
  // A stored asset list with no closing bar, which per the comment above names no column.
  app.Profile().WriteProfileString("Doc Defaults", "Columns 0", "Last");
  CEngineManager manager;
  FakeDataVendor source{u"Fake"};
  // Both calls report success as 1; the document below cannot reach any data without them.
  ASSERT_EQ(manager.Initialize(), 1);
  ASSERT_EQ(manager.RegisterDataSource(&source), 1);
  {
    // The provider hands out the manager above and the name "Fake", the name the registered source
    // carries.
    CVelmoraDoc doc(
        std::make_shared<CManagerEngineProvider>([&] { return &manager; }, [] { return std::u16string(u"Fake"); }));
    doc.SetEmbedded(true);  // made for another program: no "Format Symbol" sheet
    ASSERT_TRUE(doc.OnNewDocument());
    // The asset columns of ids 0 to 12 in the column catalogue.
    const StringArray firstThirteen = {"Last",           "Bid",        "Ask",
                                       "Volume",         "Open Interest", "Trade Date",
                                       "Trade Time",     "Moving Average", "XAverage",
                                       "Bollinger Bands", "Average True Range", "True Range",
                                       "DMI Minus"};
    EXPECT_EQ(doc.GetColumns(kAssetKind), firstThirteen);

    TestGridView view(kAssetKind, "Asset");
    view.SetDocument(&doc);
    view.resize(1600, 300);
    view.OnInitialUpdate();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    StringArray shown;  // each column's name once, however many outputs it spans
    // The header cells of one column's outputs may repeat its name or be empty, so only a
    // non-empty name that differs from the previous one is added.
    for (int col = 1; col < view.Grid().GetColCount(); ++col) {
      const std::string name = view.Grid().GetValueRowCol(0, col).toStdString();
      if (!name.empty() && (shown.empty() || shown.back() != name)) shown.push_back(name);
    }
    EXPECT_EQ(shown, firstThirteen);
  }
  // This runs after the block has destroyed the view and the document, so the source is waited on
  // and unregistered only once nothing of the test still uses it.
  source.WaitIdle();
  manager.UnregisterDataSource(&source);
}

TEST_F(GridViewTest, AThreeOutputColumnIsNamedOnceOverItsOutputsAndASingleOutputOverBothHeaderRows) {
  TestGridView& view = MakeView(kAsset, "Asset", {"Last", "Keltner Channel"});
  const int last = ColumnOf(view, "Last");
  const int keltner = ColumnOf(view, "Keltner Channel");
  ASSERT_EQ(last, 1);
  ASSERT_EQ(keltner, 2);
  // Keltner Channel takes three grid columns, one per output.
  EXPECT_EQ(view.Grid().GetColCount(), 5) << "column 0, Last, and the three outputs";
  // Any cell of the joined header, here column 3, reports the whole row-0 span over columns 2 to
  // 4.
  EXPECT_EQ(view.Grid().GetCoveredRange(0, 3), CGridRange::Cells(0, 2, 0, 4));
  EXPECT_EQ((std::vector<std::string>{Text(view, 1, 2), Text(view, 1, 3), Text(view, 1, 4)}),
            (std::vector<std::string>{"CentLine", "K_Upper", "K_Lower"}));
  EXPECT_EQ(view.Grid().GetCoveredRange(1, 1), CGridRange::Cells(0, 1, 1, 1)) << "Last fills both header rows";
  EXPECT_EQ(Text(view, 0, 0), "Asset");
  EXPECT_EQ(Text(view, 1, 0), "Asset") << "the top-left cell is one joined cell";
  EXPECT_EQ(view.CaptionBar()->text(), QStringLiteral("Asset"));
  EXPECT_EQ(Text(view, 2, 0), "XYZ");
  // The value arrives from the engine's thread: the grid shows it once delivered, as the user sees it.
  EXPECT_TRUE(WaitFor([&] { return view.Grid().ComposeStyle(2, last).Text() == QStringLiteral("100.00"); }))
      << "a view made after the document chose two digits shows two, not "
      << view.Grid().ComposeStyle(2, last).Text().toStdString();
}

TEST_F(GridViewTest, TheLastPriceIsGreenAfterAnUpTickAndDarkRedAfterADownTickAndTradePairsAreBlueWithWhiteText) {
  // The position's pair of Units and Price takes columns 1 and 2, which pushes Last to column 3.
  AddPosition("Pos1", "XYZ", 3);
  TestGridView& view = MakeView(kAsset, "Asset", {"Last"});
  ASSERT_TRUE(WaitFor([&] { return ColumnOf(view, "Pos1") == 1; })) << "the position's pair comes first";
  const int last = ColumnOf(view, "Last");
  ASSERT_EQ(last, 3);

  // The tick is up from 100, so the cell is green and has no dark red; the next tick, down to
  // 99.5, must turn it dark red with no green.
  chain_.TickAsset(101.0);
  ASSERT_TRUE(WaitFor([&] { return chain_.Value(kAsset, "XYZ", "Last") == 101.0; }));
  QImage image = view.Grid().viewport()->grab().toImage();
  EXPECT_TRUE(AnyPixel(image, view.Grid().CellRect(2, last), Greenish)) << "up from 100: green";
  EXPECT_FALSE(AnyPixel(image, view.Grid().CellRect(2, last), DarkReddish));

  chain_.TickAsset(99.5);
  ASSERT_TRUE(WaitFor([&] { return chain_.Value(kAsset, "XYZ", "Last") == 99.5; }));
  image = view.Grid().viewport()->grab().toImage();
  EXPECT_TRUE(AnyPixel(image, view.Grid().CellRect(2, last), DarkReddish)) << "down: dark red";
  EXPECT_FALSE(AnyPixel(image, view.Grid().CellRect(2, last), Greenish));

  const QRect units = view.Grid().CellRect(2, 1);
  // A pixel just inside the corner of the units cell shows the trade pair's fill, away from the
  // white text.
  EXPECT_EQ(image.pixelColor(units.left() + 2, units.top() + 2), QColor(67, 109, 169));
  EXPECT_TRUE(AnyPixel(image, units, Whitish)) << "the holding's units in white";
  EXPECT_EQ(Text(view, 1, 1), "Units");
  EXPECT_EQ(Text(view, 1, 2), "Price");
}

// An index's strikes have four digits: "Dec 2026 5275.00 Call" shows whole in the option description's
// default width, which grows with the grid's font; a width the user stored stays as stored.
class FourDigitStrikes : public GridViewFixture {
 protected:
  // Two strikes over two expirations, calls and puts, make eight option rows below the headers.
  FourDigitStrikes() : GridViewFixture({5200, 5275}) {}
};

TEST_F(FourDigitStrikes, EveryOptionDescriptionShowsWholeAndAStoredWidthStaysAsStored) {
  TestGridView& view = MakeView(kOptions, "Options", {"Option Description"});
  const int col = ColumnOf(view, "Option Description");
  ASSERT_GE(col, 1);
  ASSERT_TRUE(WaitFor([&] { return view.Grid().GetRowCount() == CGridWnd::kHeaderRows + 8; }));
  std::vector<std::string> shown;
  // Repainting on each try keeps ShownText up to date with the values delivered so far.
  ASSERT_TRUE(WaitFor([&] {
    view.Grid().repaint();
    shown.clear();
    for (int row = CGridWnd::kHeaderRows; row < view.Grid().GetRowCount(); ++row)
      shown.push_back(view.Grid().ShownText(row, col).toStdString());
    // A cell shows "-" until the engine has delivered its description.
    return std::none_of(shown.begin(), shown.end(), [](const std::string& text) { return text.empty() || text == "-"; });
  }));
  for (const std::string& text : shown) {
    // A description cut short by the width would lose its closing " Call" or " Put".
    EXPECT_TRUE(text.ends_with(" Call") || text.ends_with(" Put")) << "cut to \"" << text << "\" in "
                                                                    << view.Grid().GetColWidth(col) << " pixels";
    // " 5" is the first digit of the strike, 5200 or 5275, so the strike is checked to be shown.
    EXPECT_NE(text.find(" 5"), std::string::npos) << text;
  }
  // The first view goes away before the stored width is set and a new view is made.
  views_.clear();

  Doc().SetColumnWidth(kOptions, "Option Description", "Option Description", 90);
  TestGridView& stored = MakeView(kOptions, "Options", {"Option Description"});
  EXPECT_EQ(stored.Grid().GetColWidth(ColumnOf(stored, "Option Description")), 90);
}

TEST_F(GridViewTest, DeletingTwoOfThreePositionsLeavesOnePairAndPositionColumnsOffLeavesNone) {
  // Three pairs, one per position, take columns 1, 3 and 5. Once two positions are removed, Pos1
  // alone stays at 1 and Last moves to 3.
  AddPosition("Pos1", chain_.OptionName(false, 100), 1);
  AddPosition("Pos2", chain_.OptionName(true, 95), -2);
  AddPosition("Pos3", "XYZ", 100);
  TestGridView& view = MakeView(kOptions, "Options", {"Last", "Strike"});
  ASSERT_EQ(ColumnOf(view, "Pos3"), 5);
  ASSERT_TRUE(Doc().RemovePositionByName("Pos2"));
  ASSERT_TRUE(Doc().RemovePositionByName("Pos3"));
  ASSERT_TRUE(WaitFor([&] { return ColumnOf(view, "Pos3") < 0 && ColumnOf(view, "Pos2") < 0; }));
  EXPECT_EQ(ColumnOf(view, "Pos1"), 1);
  EXPECT_EQ(ColumnOf(view, "Last"), 3) << "exactly one pair is left";

  const int row = RowOf(view, chain_.OptionName(false, 100));
  ASSERT_GE(row, 2);
  view.Grid().repaint();
  EXPECT_EQ(Text(view, row, 0), chain_.OptionName(false, 100));

  // With position columns off, only column 0, Last and Strike are left.
  Doc().SetDisplayPositionColumns(false);
  ASSERT_TRUE(WaitFor([&] { return ColumnOf(view, "Pos1") < 0; }));
  EXPECT_EQ(ColumnOf(view, "Last"), 1);
  EXPECT_EQ(view.Grid().GetColCount(), 3);
}

TEST_F(GridViewTest, DeleteOnTwoSelectedIndicatorColumnsRemovesBoth) {
  TestGridView& view = MakeView(kAsset, "Asset", {"Last", "Bid", "Ask", "Keltner Channel"});
  // A click on header row 0 selects a whole column and a Ctrl-click adds another, so the Delete
  // key removes both Bid and Keltner Channel.
  QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::NoModifier, Center(view, 0, ColumnOf(view, "Bid")));
  QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::ControlModifier,
                    Center(view, 0, ColumnOf(view, "Keltner Channel")));
  QTest::keyClick(&view.Grid(), Qt::Key_Delete);
  EXPECT_EQ(Doc().GetColumns(kAsset), (StringArray{"Last", "Ask"}));
  EXPECT_EQ(ColumnOf(view, "Ask"), 2) << "the grid was rebuilt";
  EXPECT_TRUE(app_.Texts().empty()) << "columns go without a question";
}

TEST_F(GridViewTest, AWidthDragOverSelectedColumnsStoresTheWidthOfEach) {
  TestGridView& view = MakeView(kAsset, "Asset", {"Last", "Keltner Channel"});
  const int first = ColumnOf(view, "Keltner Channel");
  // A click on the joined header selects all three output columns together.
  QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::NoModifier, Center(view, 0, first));
  ASSERT_EQ(view.Grid().GetWhollySelectedCols(), (std::vector<int>{first, first + 1, first + 2}));
  const QRect header = view.Grid().CellRect(1, first);
  // The border is one pixel past the first output's right edge. The press, a move and a release 37
  // pixels to the right must give each selected output the header width plus 37; a header of 80
  // would store 117.
  const QPoint border(header.right() + 1, header.center().y());
  QTest::mousePress(Viewport(view), Qt::LeftButton, Qt::NoModifier, border);
  QTest::mouseMove(Viewport(view), border + QPoint(20, 0));
  QTest::mouseRelease(Viewport(view), Qt::LeftButton, Qt::NoModifier, border + QPoint(37, 0));
  const int expected = header.width() + 37;
  for (const char* output : {"CentLine", "K_Upper", "K_Lower"}) {
    int width = 0;
    EXPECT_TRUE(Doc().GetColumnWidth(kAsset, "Keltner Channel", output, &width)) << output;
    EXPECT_EQ(width, expected) << output;
  }
  int lastWidth = 0;
  // Passes if Last has no stored width or has one that differs from the dragged width.
  EXPECT_FALSE(Doc().GetColumnWidth(kAsset, "Last", "Last", &lastWidth) && lastWidth == expected)
      << "an unselected column keeps its width";
}

TEST_F(GridViewTest, AMultiOutputColumnDraggedRightLandsWhereItWasDropped) {
  TestGridView& view = MakeView(kAsset, "Asset", {"Last", "Keltner Channel", "Bid", "Ask"});
  const int keltner = ColumnOf(view, "Keltner Channel");
  QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::NoModifier, Center(view, 0, keltner));
  const QPoint start = Center(view, 0, keltner);
  const QRect bid = view.Grid().CellRect(0, ColumnOf(view, "Bid"));
  const QPoint drop(bid.right() - 5, bid.center().y());  // the right half of "Bid": it lands before "Ask"
  QTest::mousePress(Viewport(view), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(Viewport(view), start + QPoint(12, 0));
  QTest::mouseMove(Viewport(view), drop);
  QTest::mouseRelease(Viewport(view), Qt::LeftButton, Qt::NoModifier, drop);
  // Dropped on the right half of Bid, the column lands between Bid and Ask. In the grid that is
  // Bid at 2, Keltner's outputs at 3 to 5 and Ask at 6.
  EXPECT_EQ(Doc().GetColumns(kAsset), (StringArray{"Last", "Bid", "Keltner Channel", "Ask"}));
  EXPECT_EQ(ColumnOf(view, "Keltner Channel"), 3);
  EXPECT_EQ(ColumnOf(view, "Ask"), 6);
}

TEST_F(GridViewTest, DoubleClicksRouteByWhereTheyFall) {
  // The frame notes only these three commands, in the order they arrive.
  auto frame = std::make_unique<NotingFrame>(
      std::vector<unsigned>{ID_FORMAT_SYMBOL, ID_POSITION_DESCRIPTION, ID_FORMAT_INDICATOR_COLUMNS});
  NotingFrame* pFrame = frame.get();
  app_.SetMainWnd(std::move(frame));
  AddPosition("Pos1", "XYZ", 1);
  TestGridView& options = MakeView(kOptions, "Options", {"Last", "Strike"});
  TestGridView& positions = MakeView(kPositions, "Positions", {"Position ID", "Gross P&L"});
  ASSERT_TRUE(WaitFor([&] { return RowOf(positions, "Pos1") == 2; }));

  // Double-clicks on the header rows route nothing. Row 2's symbol cell in options routes Format
  // Symbol, the same cell in positions routes Position Description, and a Strike cell routes
  // Format Indicator Columns, in that order.
  QTest::mouseDClick(Viewport(options), Qt::LeftButton, Qt::NoModifier, Center(options, 0, ColumnOf(options, "Last")));
  QTest::mouseDClick(Viewport(options), Qt::LeftButton, Qt::NoModifier, Center(options, 1, 0));
  EXPECT_TRUE(pFrame->routed.empty()) << "the header rows do nothing";
  QTest::mouseDClick(Viewport(options), Qt::LeftButton, Qt::NoModifier, Center(options, 2, 0));
  QTest::mouseDClick(Viewport(positions), Qt::LeftButton, Qt::NoModifier, Center(positions, 2, 0));
  QTest::mouseDClick(Viewport(options), Qt::LeftButton, Qt::NoModifier, Center(options, 3, ColumnOf(options, "Strike")));
  EXPECT_EQ(pFrame->routed,
            (std::vector<unsigned>{ID_FORMAT_SYMBOL, ID_POSITION_DESCRIPTION, ID_FORMAT_INDICATOR_COLUMNS}));
}

TEST_F(GridViewTest, TheContextMenuOffersItsItemsInOrderWithTheUnavailableOnesDisabled) {
  AddPosition("Pos1", "XYZ", 1);
  TestGridView& view = MakeView(kAsset, "Asset", {"Last"});
  ASSERT_TRUE(WaitFor([&] { return ColumnOf(view, "Pos1") == 1; }));
  // The left click makes the trade cell current first, and the menu then depends on it.
  QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::NoModifier, Center(view, 2, 1));  // a trade cell
  QTest::mouseClick(Viewport(view), Qt::RightButton, Qt::NoModifier, Center(view, 2, 1));
  // The view handles neither "Format Symbol...", "Format Models...", "Insert Position" nor "Rename
  // Position..." (the Chainscope view does, around it); the charts and Spreadfinder arrive with
  // their own screens. The current cell is a trade cell, so a trade can be inserted.
  const std::vector<MenuItem> expected = {
      {"Format Symbol...", false},
      {"Format Models...", false},
      {"Format Indicator Column...", true},
      {"-", false},
      {"Insert Position", false},
      {"Delete Position", true},
      {"Close Position", true},
      {"Rename Position...", false},
      {"-", false},
      {"Insert Trade...", true},
      {"Insert Chart >", true},
      {"  Option Performance Chart...", false},
      {"  Option Chain Chart...", false},
      {"  Underlying Price Chart...", false},
      {"  Position Performance Chart...", false},
      {"  3D Position Performance Chart...", false},
      {"  3D Volatility Chart...", false},
      {"Insert Spreadfinder...", false},
  };
  EXPECT_EQ(view.shownMenu, expected);

  view.shownMenu.clear();
  QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::NoModifier, Center(view, 2, ColumnOf(view, "Last")));
  QTest::mouseClick(Viewport(view), Qt::RightButton, Qt::NoModifier, Center(view, 2, ColumnOf(view, "Last")));
  // From a calculation cell the menu has the same items; only Insert Trade, at index 9, becomes
  // disabled.
  ASSERT_EQ(view.shownMenu.size(), expected.size());
  EXPECT_EQ(view.shownMenu[9], (MenuItem{"Insert Trade...", false})) << "not from a calculation cell";
}

// Other programs reach the view's commands as its context menu stands, first from a calculation
// cell, then from a trade cell (a selected position). What only the Chainscope around the view
// answers (Format Symbol, Format Models, Insert Position) or only the mirror grids (Insert Trade) is
// not the view's: those answer 0 whatever the menu shows.
TEST_F(GridViewTest, CommandsFromOtherProgramsStandAsTheContextMenuItems) {
  AddPosition("Pos1", "XYZ", 1);
  TestGridView& view = MakeView(kAsset, "Asset", {"Last"});
  ASSERT_TRUE(WaitFor([&] { return ColumnOf(view, "Pos1") == 1; }));
  struct Entry {
    unsigned value;
    bool bViews;  // whether the view answers it
  };
  const std::map<std::string, Entry> entries = {
      {"Format Indicator Column...", {OLECMDID_VM_FORMAT_COLUMNS, true}},
      {"Delete Position", {OLECMDID_VM_FORMAT_DELETEPOSITION, true}},
      {"Close Position", {OLECMDID_VM_FORMAT_CLOSEPOSITION, true}},
      {"  Option Performance Chart...", {OLECMDID_VM_INSERT_CHART_OPTIONPERFOMANCECHART, true}},
      {"  Option Chain Chart...", {OLECMDID_VM_INSERT_CHART_OPTIONCHAINCHART, true}},
      {"  Underlying Price Chart...", {OLECMDID_VM_INSERT_CHART_UNDERLYINGPRICECHART, true}},
      {"  Position Performance Chart...", {OLECMDID_VM_INSERT_CHART_POSITIONPERFORMANCECHART, true}},
      {"  3D Position Performance Chart...", {OLECMDID_VM_INSERT_CHART_3DPOSITIONPERFOMANCE, true}},
      {"  3D Volatility Chart...", {OLECMDID_VM_INSERT_CHART_3DVOLATILITYCHART, true}},
      {"Insert Spreadfinder...", {OLECMDID_VM_INSERT_SPREADFINDER, true}},
      {"Format Symbol...", {OLECMDID_VM_FORMAT_SYMBOL, false}},
      {"Format Models...", {OLECMDID_VM_FORMAT_MODELS, false}},
      {"Insert Position", {OLECMDID_VM_INSERT_POSITION, false}},
      {"Insert Trade...", {OLECMDID_VM_INSERT_TRADE, false}},
  };
  // First from Last, a calculation cell, then from column 1, a trade cell.
  for (const int col : {ColumnOf(view, "Last"), 1}) {
    SCOPED_TRACE(col == 1 ? "from a trade cell" : "from a calculation cell");
    view.shownMenu.clear();
    QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::NoModifier, Center(view, 2, col));
    QTest::mouseClick(Viewport(view), Qt::RightButton, Qt::NoModifier, Center(view, 2, col));
    std::size_t compared = 0;
    for (const MenuItem& item : view.shownMenu) {
      const auto found = entries.find(item.text);
      if (found == entries.end()) continue;
      ++compared;
      const Entry& entry = found->second;
      // Commands the view answers report supported, plus enabled when their menu item is enabled;
      // the rest must answer 0. For example, Delete Position enabled gives SUPPORTED|ENABLED, and
      // Format Symbol gives 0.
      const unsigned expected = entry.bViews ? OLECMDF_SUPPORTED | (item.enabled ? OLECMDF_ENABLED : 0) : 0;
      EXPECT_EQ(QueryCommandStatus(Doc(), entry.value), expected) << item.text;
    }
    // Every entry must have matched a menu item, so a renamed item fails here instead of being
    // skipped.
    EXPECT_EQ(compared, entries.size());
    // Position Description is enabled only when a trade cell, and with it one position, is
    // selected.
    const unsigned describe = col == 1 ? OLECMDF_SUPPORTED | OLECMDF_ENABLED : OLECMDF_SUPPORTED;
    EXPECT_EQ(QueryCommandStatus(Doc(), OLECMDID_VM_VIEW_POSITIONDESC), describe) << "one selected position";
  }
}

TEST_F(GridViewTest, ADoubleClickOnATradeCellOpensTheTradeDialogForItsPositionAndSymbol) {
  AddPosition("Pos1", "XYZ", 1);
  TestGridView& view = MakeView(kAsset, "Asset", {"Last"});
  ASSERT_TRUE(WaitFor([&] { return ColumnOf(view, "Pos1") == 1; }));
  std::string title, symbol;
  testmodal::RunModal(
      [&] {
        // Column 2 is the Price cell of Pos1's pair, a trade cell in the XYZ row.
        QTest::mouseDClick(Viewport(view), Qt::LeftButton, Qt::NoModifier, Center(view, 2, 2));
        return 0;
      },
      [&](QDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        // The symbol counts as chosen when some combo box in the dialog shows XYZ.
        for (QComboBox* pCombo : dialog.findChildren<QComboBox*>())
          if (pCombo->currentText() == QStringLiteral("XYZ")) symbol = "XYZ";
      });
  EXPECT_EQ(title, "Insert Trade for Pos1");
  EXPECT_EQ(symbol, "XYZ") << "the row's symbol is chosen";
}

TEST_F(GridViewTest, TheColumnDialogOnOkTellsEveryGroupItsColumnsChangedInOrder) {
  TestGridView& view = MakeView(kOptions, "Options", {"Last"});
  RecordingView watcher;
  watcher.SetDocument(&Doc());
  int kind = 0;
  // The first function opens the column dialog through the view, and the second presses its OK
  // button.
  testmodal::RunModal([&] { return view.RouteCommand(ID_FORMAT_INDICATOR_COLUMNS); },
                      [&](QDialog& dialog) {
                        if (auto* pColumns = dynamic_cast<CInsertColumnDlg*>(&dialog)) kind = pColumns->CurrentKind();
                        for (QPushButton* pButton : dialog.findChildren<QPushButton*>())
                          if (pButton->text() == QStringLiteral("OK")) pButton->click();
                      });
  EXPECT_EQ(kind, kOptions) << "the dialog opens on the view's own group";
  const std::vector<std::pair<long, int>> expected = {{HINT_ENGINE_EVENT, ENGINE_EVENT_ASSET_COLUMNS},
                                                      {HINT_ENGINE_EVENT, ENGINE_EVENT_OPTION_COLUMNS},
                                                      {HINT_ENGINE_EVENT, ENGINE_EVENT_POSITION_COLUMNS}};
  std::vector<std::pair<long, int>> columnEvents;
  // Only the three column events are kept, leaving out any other engine events the dialog raises;
  // they must arrive for assets, then options, then positions.
  for (const auto& update : watcher.updates)
    if (update.first == HINT_ENGINE_EVENT && (update.second == 4 || update.second == 7 || update.second == 10))
      columnEvents.push_back(update);
  EXPECT_EQ(columnEvents, expected);
}

TEST_F(GridViewTest, DeletingSelectedPositionsAsksFirstAndRemovesThemOnOk) {
  AddPosition("Pos1", "XYZ", 1);
  AddPosition("Pos2", "XYZ", 2);
  TestGridView& view = MakeView(kPositions, "Positions", {"Position ID"});
  ASSERT_TRUE(WaitFor([&] { return RowOf(view, "Pos2") == 3; }));
  QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::NoModifier, Center(view, 2, 0));
  // A Shift-click extends the selection to both position rows, and Delete is answered with the
  // queued Cancel.
  QTest::mouseClick(Viewport(view), Qt::LeftButton, Qt::ShiftModifier, Center(view, 3, 0));
  app_.Prompts().QueueAnswer(prompt::IDCANCEL);
  QTest::keyClick(&view.Grid(), Qt::Key_Delete);
  ASSERT_EQ(app_.Texts(), (std::vector<std::string>{"Remove selected positions?"}));
  EXPECT_EQ(app_.Prompts().Requests().back().type & prompt::MB_ICONMASK, prompt::MB_ICONQUESTION);
  EXPECT_EQ(Doc().GetSymbolKind("Pos1"), kPositions) << "Cancel keeps them";
  app_.Prompts().QueueAnswer(prompt::IDOK);
  // The second attempt goes through the command with OK queued; it asks again, so two prompts are
  // counted in all.
  ASSERT_TRUE(view.RouteCommand(ID_DELETE_POSITION));
  EXPECT_EQ(Doc().GetSymbolKind("Pos1"), 0);
  EXPECT_EQ(Doc().GetSymbolKind("Pos2"), 0);
  EXPECT_EQ(app_.Texts().size(), 2u);
}

TEST_F(GridViewTest, OnePaintReadsEveryPairInOneRoundTripAsTheSingleReadsAnswerThem) {
  AddPosition("Pos1", chain_.OptionName(false, 100), 4);
  const std::string call = chain_.OptionName(false, 100);
  // The keys are a strike, a position name, an unknown column, an unknown symbol, an empty symbol
  // and Last. Only the unknown column and the unknown symbol go unfound.
  const std::vector<CVelmoraDoc::FieldKey> keys = {
      {call, "Strike"}, {call, "Pos1"}, {call, "No Such Column"}, {"NOPE", "Strike"}, {"", "Strike"}, {call, "Last"}};
  std::vector<CValueRecord> records;
  std::vector<bool> found;
  ASSERT_TRUE(Doc().GetFieldValues(kOptions, keys, records, found, 0, false));
  ASSERT_EQ(records.size(), keys.size());
  EXPECT_EQ(found, (std::vector<bool>{true, true, false, false, true, true}));
  EXPECT_EQ(records[0].Values().GetAt(0).DoubleValue(), 100.0);
  EXPECT_EQ(records[1].Values().FindByName(u"Units").IntValue(), 4) << "a position name answers its holding";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    CValueRecord single;
    // An empty symbol is passed to the single read as a null pointer, and it must be found there
    // as it is in the batch.
    const bool bSingle = Doc().GetFieldValue(kOptions, keys[i].symbol.empty() ? nullptr : keys[i].symbol.c_str(),
                                             keys[i].column.c_str(), single, 0, false);
    EXPECT_EQ(bSingle, found[i]) << keys[i].symbol << " " << keys[i].column;
    if (!bSingle) continue;
    // For each found key, the single read and the batch must agree in flags and in the number of
    // values.
    EXPECT_EQ(single.Flags(), records[i].Flags()) << keys[i].column;
    EXPECT_EQ(single.Values().Size(), records[i].Values().Size()) << keys[i].column;
  }
}

TEST_F(GridViewTest, DigitsRepaintAndOnlyItsOwnKindsColumnChangeRebuildsTheView) {
  TestGridView& view = MakeView(kOptions, "Options", {"Strike", "Last"});
  const int row = RowOf(view, chain_.OptionName(false, 100));
  ASSERT_EQ(view.Grid().ComposeStyle(row, 1).Text(), QStringLiteral("100.00"));
  Doc().SetDecimalDigits(4);
  // No wait is needed: changing the digits shows at once in the composed text.
  EXPECT_EQ(view.Grid().ComposeStyle(row, 1).Text(), QStringLiteral("100.0000"));
  // Only a change to the options columns rebuilds this options view, and it then moves Strike to
  // column 2.
  Doc().SetColumns(kAsset, {"Bid"});
  EXPECT_EQ(ColumnOf(view, "Strike"), 1) << "another group's columns leave this view alone";
  Doc().SetColumns(kOptions, {"Last", "Strike"});
  EXPECT_EQ(ColumnOf(view, "Strike"), 2);
}

// A put far out of the money has a delta a hair below zero: at the two digits the grid shows, its
// cell reads as zero, with no minus sign, as the grid draws it.
TEST_F(GridViewTest, ADeltaJustBelowZeroShowsAsZeroWithoutASign) {
  TestGridView& view = MakeView(kOptions, "Options", {"Delta"});
  const std::string put95 = chain_.OptionName(true, 95);
  const int row = RowOf(view, put95);
  ASSERT_GT(row, 0);
  const int delta = ColumnOf(view, "Delta");
  ASSERT_GT(delta, 0);
  // Quoted at 4% volatility, the put 5% below the asset, 45 days out, has a delta of about -0.0001
  // (d1 = ln(100/95) / (0.04 * sqrt(45/365)) + 0.04 * sqrt(45/365) / 2 = 3.66, N(-3.66) = 0.00013).
  chain_.QuoteExpiration(0, 0.04);
  // A delta between -0.005 and 0 rounds to zero at two digits, and the cell must read "0.00" and
  // not "-0.00".
  ASSERT_TRUE(WaitFor([&] {
    const double dDelta = chain_.Value(kOptions, put95, "Delta");
    return dDelta < 0.0 && dDelta > -0.005;
  })) << "delta " << chain_.Value(kOptions, put95, "Delta");
  // "-" is what the cell shows until the value arrives, so the wait lasts until it changes.
  ASSERT_TRUE(WaitFor([&] { return view.Grid().ComposeStyle(row, delta).Text() != QStringLiteral("-"); }));
  EXPECT_EQ(view.Grid().ComposeStyle(row, delta).Text(), QStringLiteral("0.00"));
}

// The Display page's first two sort orders, as the options grid lists its rows: "Type, Strike,
// Series" keeps a strike's two months together, "Type, Series, Strike" a month's three strikes.
TEST_F(GridViewTest, TheOptionsGridListsItsRowsInTheOrderTheFirstTwoSortChoicesName) {
  const auto name = [](bool bPut, int nStrike, int nMonth) {
    return CChainDocument::OptionName(bPut, nStrike, nMonth);
  };
  StringArray byStrikeThenSeries, bySeriesThenStrike;
  // For calls the expected orders are C95 m0, C95 m1, C100 m0 and so on, against C95 m0, C100 m0,
  // C105 m0, C95 m1 and so on, then the same for puts.
  for (const bool bPut : {false, true}) {
    for (const int nStrike : {95, 100, 105})
      for (const int nMonth : {0, 1}) byStrikeThenSeries.push_back(name(bPut, nStrike, nMonth));
    for (const int nMonth : {0, 1})
      for (const int nStrike : {95, 100, 105}) bySeriesThenStrike.push_back(name(bPut, nStrike, nMonth));
  }
  const struct {
    const char* label;
    const StringArray& rows;
  } kChoices[] = {{"Type, Strike, Series", byStrikeThenSeries}, {"Type, Series, Strike", bySeriesThenStrike}};
  // The choice at each place of the sort box, by the label the user reads there.
  for (int index = 0; index < 2; ++index) {
    // The expected rows are picked by the label the page shows at each place, so a reordering of
    // the labels is followed rather than assumed.
    const std::string label = CSymbolDisplayPage::kSortOrders[index];
    SCOPED_TRACE(label);
    const auto choice =
        std::find_if(std::begin(kChoices), std::end(kChoices), [&](const auto& c) { return label == c.label; });
    ASSERT_NE(choice, std::end(kChoices)) << "the first two places name type first";
    // The sort order is set before each new view is made, so each view lists its rows under that
    // order from the start.
    Doc().SetSortOptions(index);
    TestGridView& view = MakeView(kOptions, "Options", {"Strike"});
    StringArray shown;
    for (int row = CGridWnd::kHeaderRows; row < view.Grid().GetRowCount(); ++row) shown.push_back(Text(view, row, 0));
    EXPECT_EQ(shown, choice->rows);
  }
}

TEST_F(GridViewTest, PositionDescriptionWithoutASelectedPositionDoesNothing) {
  TestGridView& view = MakeView(kPositions, "Positions", {"Position ID"});
  bool bOpened = false;
  // A zero-delay timer runs in the next event loop turn: it closes and notes any modal dialog that
  // the command might have opened.
  QTimer::singleShot(0, [&bOpened] {
    if (QWidget* pModal = QApplication::activeModalWidget()) {
      bOpened = true;
      pModal->close();
    }
  });
  // The command counts as handled even though, with no position selected, it opens nothing.
  EXPECT_TRUE(view.RouteCommand(ID_POSITION_DESCRIPTION));
  QCoreApplication::processEvents();
  EXPECT_FALSE(bOpened);
}

// A view that handles one command, to nest a grid view in.
class HandlingView final : public CView {
 public:
  HandlingView(unsigned id, std::vector<std::string>* pLog, std::string name) {
    OnCommand(id, [pLog, name] { pLog->push_back(name); });
  }
};

TEST_F(GridViewTest, CommandsTheViewLeavesGoToTheEnclosingViewsNearestFirst) {
  constexpr unsigned kOuterCommand = 40001;
  std::vector<std::string> log;
  HandlingView outer(kOuterCommand, &log, "outer");
  // The inner view is owned by the outer one and the grid view by the inner one, so they are
  // deleted with outer. Because the inner handler is reached first, only "inner" is logged.
  auto* pInner = new HandlingView(kOuterCommand, &log, "inner");
  pInner->setParent(&outer);
  auto* pGridView = new TestGridView(kAsset, "Asset");
  pGridView->setParent(pInner);
  pGridView->SetDocument(&Doc());
  EXPECT_TRUE(pGridView->RouteCommand(kOuterCommand));
  EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
  // A command nobody handles reports false.
  EXPECT_FALSE(pGridView->RouteCommand(kOuterCommand + 1)) << "a command nobody handles";
}

// Prints to a PDF file, noting the mode each job asked for; or fails to start.
class PdfPrintJob final : public IGridPrintJob {
 public:
  PdfPrintJob(QString path, std::vector<EPrintMode>* pModes, bool bStarts)
      : m_path(std::move(path)), m_pModes(pModes), m_bStarts(bStarts) {}
  // Each run notes its mode; a job that cannot start returns false before anything is printed.
  bool Run(EPrintMode mode, QWidget*, const std::function<bool(QPagedPaintDevice&)>& print) override {
    m_pModes->push_back(mode);
    if (!m_bStarts) return false;
    QPdfWriter writer(m_path);
    return print(writer);
  }

 private:
  QString m_path;
  std::vector<EPrintMode>* m_pModes;
  bool m_bStarts;
};

TEST_F(GridViewTest, ThePrintCommandsPrintTheGridAndAPrintThatCannotStartIsReported) {
  TestGridView& view = MakeView(kOptions, "Options", {"Last", "Strike", "Expiration Date"});
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("options.pdf"));
  std::vector<EPrintMode> modes;
  SetGridPrintJob(std::make_unique<PdfPrintJob>(path, &modes, true));
  // The three print commands map in order to the Dialog, Direct and Preview modes.
  EXPECT_TRUE(view.RouteCommand(ID_FILE_PRINT_FRAMEWORK));
  EXPECT_TRUE(view.RouteCommand(ID_FILE_PRINT_DIRECT));
  EXPECT_TRUE(view.RouteCommand(ID_FILE_PRINT));
  EXPECT_EQ(modes, (std::vector<EPrintMode>{EPrintMode::Dialog, EPrintMode::Direct, EPrintMode::Preview}));
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // The PDF must hold at least one page object, and no message may have been shown.
  EXPECT_TRUE(pdf.readAll().contains("/Type /Page")) << "a page was printed";
  EXPECT_TRUE(app_.Texts().empty());

  SetGridPrintJob(std::make_unique<PdfPrintJob>(path, &modes, false));
  // A job that cannot start must produce exactly the view's print-failed message.
  view.RouteCommand(ID_FILE_PRINT_DIRECT);
  EXPECT_EQ(app_.Texts(), (std::vector<std::string>{CSingleGridView::kPrintFailed}));
  // Cleared because the job keeps a pointer to the local modes vector, which ends with this test.
  SetGridPrintJob(nullptr);
}

// A grid printed to a file through the application's printer lands as a save would, from the print
// dialog, directly and from the preview: never through another user's link, and over another user's
// file as a new file of this user's own; another user's FIFO or dangling link is refused before
// anything opens it. The options of two expirations fit on one page.
TEST_F(GridViewTest, APrintToAFileIsWrittenAsASaveIs) {
  // Skipped with the reason given whenever a folder owned by another user cannot be prepared.
  if (const std::string why = ForeignPrintFolder().whyNot; !why.empty()) GTEST_SKIP() << why;
  TestGridView& view = MakeView(kOptions, "Options", {"Last", "Strike", "Expiration Date"});
  for (const PrintToFileCase& c : EveryPrintToAFile())
    ExpectPrintedAsASaveWould(c, app_, [&](unsigned command) { return view.RouteCommand(command); }, 1);
}

// The print dialog, of File > Print and of the preview, refuses a folder this user may not write and
// no name at all while it is up, and stays open for another name.
TEST_F(GridViewTest, ThePrintDialogRefusesAFolderNotWritableAndNoNameStayingOpen) {
  TestGridView& view = MakeView(kOptions, "Options", {"Last", "Strike", "Expiration Date"});
  for (const RefusedNameCase& c : EveryNameThePrintDialogRefuses())
    ExpectRefusedWithTheDialogUp(c, app_, [&](unsigned command) { return view.RouteCommand(command); }, 1);
}

}  // namespace
