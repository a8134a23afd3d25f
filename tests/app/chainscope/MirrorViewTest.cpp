// Mirror mode in the Chainscope of a real document window on the real engine: the options section
// swapped both ways with its check mark, one row per strike with the call left and the put right,
// rows and horizontal scrolling in step, widths and row selections across the sides, the trade
// pairs next to the strike column, and what the engine is told is on screen.

#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <algorithm>

#include "app/chainscope/MirrorGridPane.h"
#include "app/document/CommandIds.h"
#include "tests/app/chainscope/ChainscopeWindow.h"

namespace {

class MirrorView : public ChainscopeWindow {
 protected:
  void SetUp() override {
    ChainscopeWindow::SetUp();
    Doc().SetColumns(kOptions, {"Last", "Bid", "Ask", "Delta", "Volume"});
  }
  void OpenMirror(int width = 1100) {
    Open();
    frame_->resize(width, 760);
    Command(ID_VIEW_MIRROR_MODE);
    ASSERT_NE(Mirror(), nullptr);
    MirrorSettle();
  }
  void MirrorSettle() {
    QCoreApplication::processEvents();
    for (CGridWnd* grid : Grids()) grid->viewport()->repaint();
  }
  std::vector<CGridWnd*> Grids() { return {&Mirror()->Calls(), &Mirror()->Strikes(), &Mirror()->Puts()}; }
  // The symbol a side grid's row shows (its cell key).
  std::string SymbolAt(CGridWnd& grid, int row) {
    std::string symbol, column, output;
    return Mirror()->GetCellKeys(&grid, row, 1, symbol, column, output) ? symbol : std::string();
  }
  static std::vector<std::string> Headers(const CGridWnd& grid) {
    std::vector<std::string> headers;
    for (int col = 1; col < grid.GetColCount(); ++col) headers.push_back(Text(grid, 0, col) + "/" + Text(grid, 1, col));
    return headers;
  }
};

TEST_F(MirrorView, ToggledTwiceTheSingleGridComesBackWithItsRowsAndColumnsAndTheCheckFollows) {
  AddPosition("Pos A", chain_.OptionName(false, 100), 1);
  Open();
  CGridWnd& before = Single(kOptions).Grid();
  const std::vector<std::string> columns = Headers(before);
  std::vector<std::string> rows;
  for (int row = 2; row < before.GetRowCount(); ++row) rows.push_back(Text(before, row, 0));
  EXPECT_EQ(Check(ID_VIEW_MIRROR_MODE), 0);

  Command(ID_VIEW_MIRROR_MODE);
  ASSERT_NE(Mirror(), nullptr);
  EXPECT_TRUE(Doc().GetMirrorMode());
  EXPECT_EQ(Check(ID_VIEW_MIRROR_MODE), 1);
  EXPECT_EQ(Mirror()->CaptionBar()->text().toStdString(), "Options [Mirror Mode]");
  EXPECT_EQ(Mirror()->GetDocument(), &Doc());
  EXPECT_TRUE(Mirror()->isVisible());

  Command(ID_VIEW_MIRROR_MODE);
  EXPECT_EQ(Mirror(), nullptr);
  EXPECT_EQ(Check(ID_VIEW_MIRROR_MODE), 0);
  CGridWnd& after = Single(kOptions).Grid();
  EXPECT_EQ(Headers(after), columns);
  std::vector<std::string> rowsAfter;
  for (int row = 2; row < after.GetRowCount(); ++row) rowsAfter.push_back(Text(after, row, 0));
  // Mirror mode sorted the chain by expiration, strike and type; the same options are there.
  std::sort(rows.begin(), rows.end());
  std::sort(rowsAfter.begin(), rowsAfter.end());
  EXPECT_EQ(rowsAfter, rows);
}

TEST_F(MirrorView, FiveStrikesShowFiveRowsCallLeftStrikeInTheMiddlePutRight) {
  OpenMirror();
  CGridWnd& calls = Mirror()->Calls();
  CGridWnd& strikes = Mirror()->Strikes();
  CGridWnd& puts = Mirror()->Puts();
  for (CGridWnd* grid : Grids()) EXPECT_EQ(grid->GetRowCount(), 2 + 5);
  EXPECT_EQ(Text(strikes, 0, 1), "Strike");
  const int strikeValues[] = {90, 95, 100, 105, 110};
  for (int i = 0; i < 5; ++i) {
    const int row = 2 + i;
    EXPECT_EQ(Text(strikes, row, 1), std::to_string(strikeValues[i]) + ".00");
    EXPECT_EQ(SymbolAt(calls, row), chain_.OptionName(false, strikeValues[i]));
    EXPECT_EQ(SymbolAt(puts, row), chain_.OptionName(true, strikeValues[i]));
  }
  // The calls read outward from the strike column: the list reversed, its first name nearest.
  EXPECT_EQ(Text(calls, 0, calls.GetColCount() - 1), "Last");
  EXPECT_EQ(Text(calls, 0, 1), "Volume");
  EXPECT_EQ(Text(puts, 0, 1), "Last");
  // Values: the deltas of the 90 call and put, Black-Scholes at a zero rate, 45 days, 0.25 volatility:
  // d1 = (ln(100 / 90) + 0.25^2 / 2 * t) / (0.25 * sqrt(t)), call N(d1), put N(d1) - 1.
  const double t = 45.0 / 365.0;
  const double d1 = (std::log(100.0 / 90.0) + 0.5 * 0.0625 * t) / (0.25 * std::sqrt(t));
  const double callDeltaByHand = 0.5 * std::erfc(-d1 / std::sqrt(2.0));
  const int callDelta = ColumnOf(calls, "Delta");
  const int putDelta = ColumnOf(puts, "Delta");
  ASSERT_TRUE(WaitFor([&] { return ShowsValue(calls, 2, callDelta) && ShowsValue(puts, 2, putDelta); }));
  EXPECT_NEAR(std::stod(Shown(calls, 2, callDelta)), callDeltaByHand, 0.006);
  EXPECT_NEAR(std::stod(Shown(puts, 2, putDelta)), callDeltaByHand - 1.0, 0.006);
  EXPECT_EQ(Shown(puts, 2, putDelta).size(), std::string("-0.11").size()) << "the document's two digits";
  // Laid out as a mirror: calls pane, strike column, puts pane from left to right.
  EXPECT_LT(Mirror()->LeftPane().geometry().right(), strikes.geometry().left());
  EXPECT_LT(strikes.geometry().right(), Mirror()->RightPane().geometry().left());
}

TEST_F(MirrorView, ScrollingThePutsMovesTheCallsAndTheStrikes) {
  OpenMirror();
  // The options section made short enough that two rows show.
  Splitter().SetRowInfo(1, 20 + 2 * Mirror()->Puts().GetDefaultRowHeight() + 60, 0);
  Splitter().RecalcLayout();
  MirrorSettle();
  ASSERT_GT(Mirror()->SharedBar().maximum(), 0);
  Mirror()->SharedBar().triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Mirror()->SharedBar().triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Mirror()->Puts().GetTopRow(), 4);
  EXPECT_EQ(Mirror()->Calls().GetTopRow(), 4);
  EXPECT_EQ(Mirror()->Strikes().GetTopRow(), 4);
  // The wheel over the calls moves the others back.
  QWheelEvent wheel(QPointF(20, 50), Mirror()->Calls().viewport()->mapToGlobal(QPointF(20, 50)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Mirror()->Calls().viewport(), &wheel);
  EXPECT_LT(Mirror()->Calls().GetTopRow(), 4);
  EXPECT_EQ(Mirror()->Puts().GetTopRow(), Mirror()->Calls().GetTopRow());
  EXPECT_EQ(Mirror()->Strikes().GetTopRow(), Mirror()->Calls().GetTopRow());
  EXPECT_EQ(Mirror()->SharedBar().value(), Mirror()->Puts().GetTopRow() - 2);
}

TEST_F(MirrorView, OneStepRightOnThePutsIsOneStepLeftOnTheCalls) {
  OpenMirror(700);
  QScrollBar* right = Mirror()->RightPane().horizontalScrollBar();
  QScrollBar* left = Mirror()->LeftPane().horizontalScrollBar();
  ASSERT_GT(right->maximum(), 40) << "the puts are wider than their pane";
  EXPECT_EQ(right->value(), 0);
  EXPECT_EQ(left->value(), left->maximum()) << "the calls show the columns next to the strike";
  right->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(right->value(), 40);
  EXPECT_EQ(left->value(), left->maximum() - 40);
  left->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(right->value(), 80);
}

TEST_F(MirrorView, WideningDeltaOnThePutsWidensItOnTheCalls) {
  OpenMirror();
  CGridWnd& puts = Mirror()->Puts();
  CGridWnd& calls = Mirror()->Calls();
  const int putDelta = ColumnOf(puts, "Delta");
  const int callDelta = ColumnOf(calls, "Delta");
  const int width = puts.GetColWidth(putDelta);
  ASSERT_EQ(calls.GetColWidth(callDelta), width);
  // The user drags the right border of the puts' "Delta" header 30 pixels to the right.
  const QRect header = puts.CellRect(0, putDelta);
  const QPoint border(header.right(), header.center().y());
  QTest::mousePress(puts.viewport(), Qt::LeftButton, {}, border);
  QTest::mouseMove(puts.viewport(), border + QPoint(30, 0));
  QTest::mouseRelease(puts.viewport(), Qt::LeftButton, {}, border + QPoint(30, 0));
  QCoreApplication::processEvents();
  EXPECT_EQ(puts.GetColWidth(putDelta), width + 30);
  EXPECT_EQ(calls.GetColWidth(callDelta), width + 30);
  EXPECT_EQ(calls.GetColWidth(ColumnOf(calls, "Last")), puts.GetColWidth(ColumnOf(puts, "Last"))) << "no other";
  int stored = 0;
  ASSERT_TRUE(Doc().GetColumnWidth(kOptions, "Delta", "Delta", &stored));
  EXPECT_EQ(stored, width + 30);
  EXPECT_EQ(puts.width(), calls.width()) << "the grids were laid out again";
}

TEST_F(MirrorView, AColumnMovedOnTheReversedCallsGridLandsWhereItWasDropped) {
  OpenMirror();
  CGridWnd& calls = Mirror()->Calls();
  // The calls show the list reversed: Volume, Delta, Ask, Bid, Last from the left.
  ASSERT_EQ(Headers(calls), (std::vector<std::string>{"Volume/Volume", "Delta/Delta", "Ask/Ask", "Bid/Bid", "Last/Last"}));
  // "Volume" dragged to just before "Bid": Delta, Ask, Volume, Bid, Last on screen.
  const int volume = ColumnOf(calls, "Volume");
  EXPECT_FALSE(Mirror()->OnGridMoveCols(&calls, volume, volume, ColumnOf(calls, "Bid")));
  EXPECT_EQ(Doc().GetColumns(kOptions), (StringArray{"Last", "Bid", "Volume", "Ask", "Delta"}));
  ASSERT_TRUE(WaitFor([&] { return Text(calls, 0, 3) == "Volume"; }));
  EXPECT_EQ(Text(Mirror()->Puts(), 0, 3), "Volume") << "the puts read the same list outward";
}

TEST_F(MirrorView, AStrikeClickSelectsTheRowOnAllThreeGrids) {
  OpenMirror();
  CGridWnd& strikes = Mirror()->Strikes();
  QTest::mouseClick(strikes.viewport(), Qt::LeftButton, {}, strikes.CellRect(4, 1).center());
  for (CGridWnd* grid : Grids()) {
    EXPECT_TRUE(grid->IsRowWhollySelected(4));
    EXPECT_FALSE(grid->IsRowWhollySelected(3));
  }
  StringArray selected;
  Mirror()->GetSelectedSymbols(selected);
  EXPECT_EQ(selected, (StringArray{chain_.OptionName(true, 100), chain_.OptionName(false, 100)}))
      << "the puts, then the calls";
}

TEST_F(MirrorView, TwoPositionsSitNextToTheStrikeOnBothSidesTheFirstNearest) {
  AddPosition("First", chain_.OptionName(false, 95), 1);
  AddPosition("Second", chain_.OptionName(true, 105), -2);
  OpenMirror();
  CGridWnd& puts = Mirror()->Puts();
  CGridWnd& calls = Mirror()->Calls();
  const std::vector<std::string> putHeaders = Headers(puts);
  ASSERT_GE(putHeaders.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(putHeaders.begin(), putHeaders.begin() + 4),
            (std::vector<std::string>{"First/Units", "First/Price", "Second/Units", "Second/Price"}));
  const std::vector<std::string> callHeaders = Headers(calls);
  EXPECT_EQ(std::vector<std::string>(callHeaders.end() - 4, callHeaders.end()),
            (std::vector<std::string>{"Second/Units", "Second/Price", "First/Units", "First/Price"}));
  // The holdings in the trade columns: the 95 call on the left, the short 105 put on the right.
  EXPECT_EQ(Shown(calls, 3, ColumnOf(calls, "First", "Units")), "1");
  EXPECT_EQ(Shown(puts, 5, ColumnOf(puts, "Second", "Units")), "-2");
}

TEST_F(MirrorView, OwnedOptionsOnlyWithOneCallHeldShowsOneRowWithAnEmptyPutSide) {
  AddPosition("Held", chain_.OptionName(false, 100), 1);
  OpenMirror();
  Command(ID_DISPLAY_OWNED_OPTIONS);
  CGridWnd& puts = Mirror()->Puts();
  ASSERT_TRUE(WaitFor([&] { return puts.GetRowCount() == 3; }));
  EXPECT_EQ(SymbolAt(Mirror()->Calls(), 2), chain_.OptionName(false, 100));
  EXPECT_EQ(SymbolAt(puts, 2), "");
  EXPECT_EQ(Text(Mirror()->Strikes(), 2, 1), "100.00");
  EXPECT_EQ(Shown(puts, 2, ColumnOf(puts, "Last")), "") << "nothing asked for the missing put";
  EXPECT_EQ(ColumnOf(puts, "Held"), 1) << "the trade columns stay";
}

// A trade cell names its position and the option of its side; a side without an option names none.
TEST_F(MirrorView, ADoubleClickOnATradeCellOpensTheTradeDialogOnlyWhereTheSideHasAnOption) {
  AddPosition("Held", chain_.OptionName(false, 100), 1);
  OpenMirror();
  Command(ID_DISPLAY_OWNED_OPTIONS);
  CGridWnd& calls = Mirror()->Calls();
  CGridWnd& puts = Mirror()->Puts();
  ASSERT_TRUE(WaitFor([&] { return puts.GetRowCount() == 3; }));
  MirrorSettle();
  const auto doubleClick = [](CGridWnd& grid, int col) {
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.CellRect(2, col).center());
  };

  std::string title, symbol;
  testmodal::RunModal(
      [&] {
        doubleClick(calls, ColumnOf(calls, "Held", "Units"));
        return 0;
      },
      [&](QDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        for (QComboBox* pCombo : dialog.findChildren<QComboBox*>())
          if (pCombo->currentText().toStdString() == chain_.OptionName(false, 100)) symbol = chain_.OptionName(false, 100);
      });
  EXPECT_EQ(title, "Insert Trade for Held");
  EXPECT_EQ(symbol, chain_.OptionName(false, 100)) << "the call of the row is chosen";

  ASSERT_EQ(SymbolAt(puts, 2), "");
  EXPECT_EQ(testmodal::ModalTitleDuring([&] { doubleClick(puts, ColumnOf(puts, "Held", "Units")); }), "")
      << "the missing put has no symbol to trade";
}

TEST_F(MirrorView, TheEngineIsToldTheCallsAndPutsOnScreenWhicheverGridPaintedLast) {
  OpenMirror();
  StringArray expected = chain_.Options();
  std::sort(expected.begin(), expected.end());
  for (CGridWnd* grid : Grids()) {
    grid->viewport()->repaint();
    StringArray active = Mirror()->ActiveSymbols();
    std::sort(active.begin(), active.end());
    EXPECT_EQ(active, expected) << "after a paint of grid " << grid->GetDlgCtrlID();
  }
  StringArray columns = Mirror()->ActiveColumns();
  EXPECT_NE(std::find(columns.begin(), columns.end(), "Delta"), columns.end());
  EXPECT_EQ(std::find(columns.begin(), columns.end(), "Strike"), columns.end());
  // And the engine calculates them: every put on screen has a current delta.
  for (int strike : {90, 95, 100, 105, 110})
    EXPECT_TRUE(WaitFor([&] { return !std::isnan(chain_.Value(kOptions, chain_.OptionName(true, strike), "Delta")); }));
}

}  // namespace
