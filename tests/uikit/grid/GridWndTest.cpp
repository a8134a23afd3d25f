// The grid widget on the offscreen platform: what stays in place when it scrolls, what a paint
// composes and reports, selections by header clicks, width drags, column drags and printing.

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "uikit/grid/MultipleGridWnd.h"
#include "uikit/grid/SingleGridWnd.h"
#include "tests/uikit/grid/FilledGrid.h"
#include "tests/uikit/grid/RecordingGridOwner.h"

namespace {

// The grid's default row height in pixels; the hit and rectangle checks below assume no row height
// has been changed.
constexpr int kRowHeight = 20;    // the grid's default row height
constexpr int kColWidth = 80;     // the grid's default column width
constexpr int kSymbolWidth = 70;  // column 0, as the grid views set it
// Two header rows of default height, so 40 pixels; data rows start at row 2 and at y = 40.
constexpr int kHeaderHeight = 2 * kRowHeight;

// Each test gets one single-pane grid that reports to a recording owner; a test calls Build before
// touching grid_.
class GridWndTest : public ::testing::Test {
 protected:
  // Sizes, fills and shows the grid, then waits until it is exposed, so that grabs and repaints
  // draw on a real surface.
  void Build(int nDataRows, int nDataCols) {
    grid_.resize(420, 320);
    FillGrid(grid_, nDataRows, nDataCols, QStringLiteral("Col%1"));
    grid_.SetColWidth(0, kSymbolWidth);
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
  }
  QWidget* Viewport() { return grid_.viewport(); }
  // Data rows and columns that the viewport shows, counted from its size alone.
  int ShownDataRows() { return static_cast<int>(std::ceil((Viewport()->height() - kHeaderHeight) / double(kRowHeight))); }
  // The last column may be only partly shown and still counts: a viewport 400 wide would give
  // ceil((400 - 70) / 80) = 5 columns.
  int ShownDataCols() { return static_cast<int>(std::ceil((Viewport()->width() - kSymbolWidth) / double(kColWidth))); }
  // Centre of the cell in header row `row` and data column `col` (1 or more) while unscrolled with
  // default widths; for example, (1, 2) gives (70 + 80 + 40, 20 + 10) = (190, 30).
  QPoint HeaderPoint(int row, int col) {
    return QPoint(kSymbolWidth + (col - 1) * kColWidth + kColWidth / 2, row * kRowHeight + kRowHeight / 2);
  }

  // Declared before grid_, so the owner is built before the grid that points at it and is
  // destroyed after it.
  RecordingGridOwner owner_;
  CSingleGridWnd grid_{&owner_, nullptr};
};

TEST_F(GridWndTest, HeaderRowsAndTheSymbolColumnStayInPlaceWhenTheGridScrolls) {
  Build(100, 8);
  const QImage before = Viewport()->grab().toImage();
  // Data row 12 becomes the first row under the headers and column 3 the first column right of
  // column 0.
  grid_.SetTopRow(12);
  grid_.SetLeftCol(3);
  const QImage after = Viewport()->grab().toImage();

  EXPECT_EQ(before.copy(0, 0, kSymbolWidth, kHeaderHeight), after.copy(0, 0, kSymbolWidth, kHeaderHeight))
      << "the top-left header cell is untouched";
  int row = -1, col = -1;
  // A point 5 pixels below the headers in column 0 must hit the top scrolled row and column 0.
  ASSERT_TRUE(grid_.HitTest(QPoint(5, kHeaderHeight + 5), row, col));
  EXPECT_EQ(row, 12);
  EXPECT_EQ(col, 0) << "column 0 is still at the left edge";
  ASSERT_TRUE(grid_.HitTest(QPoint(kSymbolWidth + 5, 5), row, col));
  EXPECT_EQ(row, 0) << "header row 0 is still at the top";
  EXPECT_EQ(col, 3) << "showing the column scrolled to";
  // The scrolled-to cell now starts where the first scrollable cell sits, right of column 0 and
  // below the headers.
  EXPECT_EQ(grid_.CellRect(12, 3).topLeft(), QPoint(kSymbolWidth, kHeaderHeight));
  EXPECT_NE(before.copy(0, kHeaderHeight, kSymbolWidth, 100), after.copy(0, kHeaderHeight, kSymbolWidth, 100))
      << "column 0 shows the names of the rows now visible";
  EXPECT_NE(before.copy(kSymbolWidth, 0, 200, kHeaderHeight), after.copy(kSymbolWidth, 0, 200, kHeaderHeight))
      << "the header rows show the columns now visible";
}

TEST_F(GridWndTest, APaintComposesOnlyTheCellsOnScreenOfTenThousandRows) {
  Build(10000, 20);
  // Clears the requests made by Build's own paints, so only the repaint below is counted.
  owner_.styleRequests = 0;
  Viewport()->repaint();
  // Both header rows and column 0 are composed too; with 14 data rows and 5 data columns shown
  // this would be (2 + 14) * (1 + 5) = 96 requests, whatever the number of rows.
  EXPECT_EQ(owner_.styleRequests, (2 + ShownDataRows()) * (1 + ShownDataCols()));
  // Each composed cell is painted exactly once.
  EXPECT_EQ(owner_.paintedCells, static_cast<std::size_t>(owner_.styleRequests));
}

TEST_F(GridWndTest, TextsAndRulesCopiedFromKeptPixelsLookExactlyAsDrawnAnew) {
  Build(12, 4);
  grid_.SetColWidth(1, 34);  // too narrow for its texts: they reach into the margins and are clipped
  grid_.SetRowHeight(8, 75);  // more lines between two rules than one copy of ruled lines holds
  QFont symbol(QStringLiteral("Symbol"));
  symbol.setPointSize(7);
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  struct Cell {
    QString text;
    Qt::Alignment alignment;
    QColor colour;
  };
  // Glyphs that reach left of their origin, wide and narrow texts, colours, and a character that
  // the grid's font may lack.
  const std::vector<Cell> cells = {{QStringLiteral("Jan 2027 50.00 Call"), left, Qt::black},
                                   {QStringLiteral("-12.75"), right, QColor(255, 0, 0)},
                                   {QStringLiteral("($1,234.50)"), right, QColor(0, 180, 0)},
                                   {QStringLiteral("jJ/\u00c5y\u4e2d"), left, QColor(180, 0, 0)}};
  // Data rows are numbered 2 to 13 under the two header rows; (row + col) % 4 picks the cell, so
  // neighbours differ, e.g. (2, 1) takes the fourth entry.
  for (int row = 2; row < 14; ++row) {
    for (int col = 1; col <= 4; ++col) {
      const Cell& cell = cells[static_cast<std::size_t>((row + col) % cells.size())];
      CGridStyle style;
      style.SetText(cell.text).SetAlignment(cell.alignment).SetTextColor(cell.colour);
      // Rows 5 and 10 show a single dash in a small Symbol font.
      if (row % 5 == 0) style.SetFont(symbol).SetText(QStringLiteral("-"));
      // Column 3 is coloured in every data row, to check that rules survive a background colour.
      if (col == 3) style.SetBackColor(QColor(67, 109, 169));
      grid_.SetStyleRowCol(row, col, style);
    }
  }
  // Header texts wrap within their cells, joined ones too.
  grid_.SetValueRowCol(0, 2, QStringLiteral("Implied Volatility Close"));
  // Joins header cells 3 and 4 of row 0, so the text set on (0, 3) wraps across both columns.
  grid_.JoinCells(0, 3, 0, 4);
  grid_.SetValueRowCol(0, 3, QStringLiteral("Black-Scholes Model"));
  // Rows 4 and 5 are selected and (6, 2) is current, so selected backgrounds and the current cell
  // are in the pictures too.
  grid_.SelectRange(CGridRange::Rows(4, 5));
  grid_.SetCurrentCell(6, 2);

  // The reference picture is drawn with nothing kept; the first grab with keeping on meets every
  // text anew, and the second can copy.
  grid_.SetKeepPixels(false);
  const QImage drawn = Viewport()->grab().toImage();
  grid_.SetKeepPixels(true);
  const QImage firstCopy = Viewport()->grab().toImage();
  // Taken between the two kept paints, so the difference counts only the second paint's copies.
  const long nCopiedBefore = grid_.KeptTextStats().nCopied;
  const QImage kept = Viewport()->grab().toImage();
  // Some 70 cells show texts; only the current cell's, spilling ones and those they spill on are
  // drawn anew.
  EXPECT_GE(grid_.KeptTextStats().nCopied - nCopiedBefore, 50) << "the second paint copied kept pixels";
  // Coloured and selected cells keep the rules on their right and bottom edges, as plain cells do.
  const QRect plain = grid_.CellRect(3, 2);
  // The rule colour is read on the right edge of plain cell (3, 2), halfway down.
  const QRgb rule = drawn.pixel(plain.right(), plain.center().y());
  // A coloured cell, a selected cell and a cell of the 75-pixel row in the coloured column.
  for (const QRect& cell : {grid_.CellRect(3, 3), grid_.CellRect(4, 2), grid_.CellRect(8, 3)}) {
    EXPECT_EQ(drawn.pixel(cell.right(), cell.center().y()), rule) << cell.x() << "," << cell.y();
    EXPECT_EQ(drawn.pixel(cell.center().x(), cell.bottom()), rule) << cell.x() << "," << cell.y();
    EXPECT_EQ(kept.pixel(cell.right(), cell.center().y()), rule) << cell.x() << "," << cell.y();
    EXPECT_EQ(kept.pixel(cell.center().x(), cell.bottom()), rule) << cell.x() << "," << cell.y();
  }
  // The pixel just above the bottom rule is not rule-coloured, so the sampled colour is not the
  // cell's background.
  EXPECT_NE(drawn.pixel(plain.center().x(), plain.bottom() - 1), rule);
  EXPECT_TRUE(firstCopy == drawn) << "texts met for the first time";
  EXPECT_TRUE(kept == drawn) << "texts copied from the pixels kept";
  grid_.ClearSelection();
  grid_.SetKeepPixels(false);
  const QImage drawnUnselected = Viewport()->grab().toImage();
  grid_.SetKeepPixels(true);
  EXPECT_TRUE(Viewport()->grab().toImage() == drawnUnselected) << "the same texts on their unselected background";
  // The pictures differ, so the selection really showed in drawn.
  EXPECT_FALSE(drawnUnselected == drawn);
  // A wider column and a narrower one, the band as wide as before: the rules move between them.
  grid_.SetColWidth(2, 95);
  grid_.SetColWidth(4, 65);
  grid_.SetKeepPixels(false);
  const QImage drawnWider = Viewport()->grab().toImage();
  grid_.SetKeepPixels(true);
  EXPECT_TRUE(Viewport()->grab().toImage() == drawnWider) << "the rules where the columns now end";
}

TEST_F(GridWndTest, EveryPaintReportsTheWholeViewportAfterAOneLineScroll) {
  Build(200, 20);
  // Scrolling by one moves the first data row under the headers from 2 to 3.
  grid_.verticalScrollBar()->setValue(1);
  Viewport()->repaint();
  ASSERT_FALSE(owner_.visibleRanges.empty());
  // The reported range holds only scrollable data cells: rows from 3 on and columns from 1 on,
  // without headers or column 0.
  const CGridRange whole = CGridRange::Cells(3, 1, 3 + ShownDataRows() - 1, ShownDataCols());
  EXPECT_EQ(owner_.visibleRanges.back(), whole);

  owner_.visibleRanges.clear();
  // Only one cell's rectangle is repainted, but one report still covers every row and column on
  // screen.
  Viewport()->repaint(grid_.CellRect(6, 2));
  ASSERT_EQ(owner_.visibleRanges.size(), 1u);
  EXPECT_EQ(owner_.visibleRanges.back(), whole) << "a repainted cell still reports every row on screen";

  owner_.visibleRanges.clear();
  // A paint event with an empty rectangle, sent straight to the viewport.
  QPaintEvent nothing{QRect()};
  QCoreApplication::sendEvent(Viewport(), &nothing);
  EXPECT_TRUE(owner_.visibleRanges.empty()) << "an empty paint area reports nothing";
}

TEST_F(GridWndTest, AClickOnAJoinedHeaderSelectsEveryColumnItCovers) {
  Build(10, 6);
  // Header cells 2 to 4 of row 0 become one cell.
  grid_.JoinCells(0, 2, 0, 4);
  // The click lands in column 3, the middle of the join; the owner hears of the clicked cell, not
  // the join's first one.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, HeaderPoint(0, 3));
  EXPECT_EQ(grid_.GetWhollySelectedCols(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(owner_.calls.back(), "Click(0, 3)");

  // Header row 1 is not joined, so a click there selects just its column.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, HeaderPoint(1, 3));
  EXPECT_EQ(grid_.GetWhollySelectedCols(), (std::vector<int>{3})) << "an output header selects its own column";
  // FillGrid put "Col2" in (0, 2); the joined cell gives that value at (0, 4) too.
  EXPECT_EQ(grid_.GetValueRowCol(0, 4), QStringLiteral("Col2")) << "a joined cell reads the same everywhere";
}

TEST_F(GridWndTest, AWidthDragReportsTheFinalWidthOnceAndPostsTheDeferredUpdate) {
  Build(10, 6);
  // 70 + 80 = 150 pixels from the left.
  const int border = kSymbolWidth + kColWidth;  // right edge of column 1
  // The press lands on the border inside header row 1 (y 20 to 39).
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(border, 30));
  QTest::mouseMove(Viewport(), QPoint(border + 15, 30));
  QTest::mouseMove(Viewport(), QPoint(border + 40, 30));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(border + 40, 30));
  // Two moves but only one width report, with the final 80 + 40 = 120, followed by the deferred
  // update.
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"Width(1, 120)", "Deferred"}));
  EXPECT_EQ(grid_.GetColWidth(1), kColWidth + 40);
}

TEST_F(GridWndTest, DraggingSelectedColumnsReportsTheDropBoundaryAndLeavesTheGridToItsOwner) {
  Build(10, 8);
  // A click and a shift-click on header row 1 select columns 2 and 3 wholly.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, HeaderPoint(1, 2));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ShiftModifier, HeaderPoint(1, 3));
  ASSERT_EQ(grid_.GetWhollySelectedCols(), (std::vector<int>{2, 3}));
  owner_.calls.clear();
  const QPoint start = HeaderPoint(1, 2);
  // x = 70 + 3 * 80 + 40 + 20 = 330, right of column 4's middle, so the drop boundary is after
  // column 4, reported as 5.
  const QPoint drop = HeaderPoint(1, 4) + QPoint(kColWidth / 4, 0);  // right half of column 4
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, start);
  // The first 10-pixel move starts the drag, which asks the owner about columns 2 to 3 at boundary
  // 2.
  QTest::mouseMove(Viewport(), start + QPoint(10, 0));
  QTest::mouseMove(Viewport(), drop);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, drop);
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"Click(1, 2)", "CanMove(2, 3, 2)", "Move(2, 3, 5)"}));
  // The header still reads as before: moving columns is left to the owner.
  EXPECT_EQ(grid_.GetValueRowCol(0, 2), QStringLiteral("Col2")) << "the owner rebuilds; the grid moved nothing";

  owner_.calls.clear();
  // The owner now refuses; the drag is asked about but never dropped.
  owner_.allowMove = false;
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(Viewport(), start + QPoint(10, 0));
  QTest::mouseMove(Viewport(), drop);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, drop);
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"Click(1, 2)", "CanMove(2, 3, 2)"})) << "a refused drag drops nothing";
}

TEST_F(GridWndTest, RemovingOrInsertingColumnsKeepsJoinsOverTheirCells) {
  struct Case {
    const char* what;
    bool insert;
    int first;
    int count;
    CGridRange expected;
  };
  // The join covers columns 2 to 5 of 8; removal takes columns first to first + count - 1,
  // insertion puts count columns before first.
  const Case cases[] = {
      {"remove inside", false, 3, 2, CGridRange::Cells(0, 2, 0, 3)},
      {"remove before", false, 1, 1, CGridRange::Cells(0, 1, 0, 4)},
      {"remove its last columns and more", false, 4, 3, CGridRange::Cells(0, 2, 0, 3)},
      {"remove after", false, 6, 1, CGridRange::Cells(0, 2, 0, 5)},
      {"insert before", true, 1, 2, CGridRange::Cells(0, 4, 0, 7)},
      {"insert inside", true, 3, 1, CGridRange::Cells(0, 2, 0, 6)},
  };
  for (const Case& c : cases) {
    // A fresh grid for each case, neither shown nor owned.
    CGridWnd grid;
    grid.SetRowCount(4);
    grid.SetColCount(8);
    grid.JoinCells(0, 2, 0, 5);
    grid.SetValueRowCol(0, 2, QStringLiteral("joined"));
    if (c.insert)
      grid.InsertCols(c.first, c.count);
    else
      grid.RemoveCols(c.first, c.first + c.count - 1);
    ASSERT_EQ(grid.Joins().size(), 1u) << c.what;
    EXPECT_EQ(grid.Joins().front(), c.expected) << c.what;
    // The join's value can still be read at its right-most column after the shift.
    EXPECT_EQ(grid.GetValueRowCol(0, c.expected.right), QStringLiteral("joined")) << c.what;
  }
  CGridWnd grid;
  grid.SetRowCount(4);
  grid.SetColCount(8);
  // Removing column 3 leaves the 2-to-3 join with column 2 only.
  grid.JoinCells(0, 2, 0, 3);
  grid.RemoveCols(3, 3);
  EXPECT_TRUE(grid.Joins().empty()) << "a join cut to one cell is no join";
}

// The mirror view's grids take their scroll bars from their view and tell it of selections.
class ScrollBarOwner final : public RecordingGridOwner {
 public:
  // Only a vertical bar is handed out; the horizontal one is refused with nullptr.
  QScrollBar bar{Qt::Vertical};
  std::vector<CGridRange> selections;
  QScrollBar* GetGridScrollBar(CGridWnd*, Qt::Orientation orientation) override {
    return orientation == Qt::Vertical ? &bar : nullptr;
  }
  // Records every selection range the grid reports.
  void OnGridSelectionChanged(CGridWnd*, const CGridRange& range, bool, bool) override { selections.push_back(range); }
};

TEST(MultipleGridWnd, AnOutsideBarScrollsTheGridAndARowIsSelectedAsTheUserWould) {
  ScrollBarOwner owner;
  CMultipleGridWnd grid(&owner, nullptr);
  grid.resize(300, 200);
  grid.SetRowCount(102);
  grid.SetColCount(3);
  // Takes the owner's vertical bar in place of the grid's own.
  grid.AttachScrollBars();
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  EXPECT_EQ(grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "the view's bar stands in for the grid's";
  EXPECT_GT(owner.bar.maximum(), 0);
  // Value 10 puts data row 12 on top, two past the value as with the two header rows.
  owner.bar.setValue(10);
  EXPECT_EQ(grid.GetTopRow(), 12);
  EXPECT_TRUE(owner.calls.empty()) << "the window's first top-row change is not passed on";
  // The second change is reported, with top row 20 + 2 = 22.
  owner.bar.setValue(20);
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"TopRow(22)"}));

  grid.SetCurrentCell(5, 1);
  // Selecting row 7 leaves no current cell and reports rows 7 to 7 to the owner.
  grid.SelectGridRow(7);
  int row = -1, col = -1;
  EXPECT_FALSE(grid.GetCurrentCell(row, col));
  EXPECT_EQ(grid.GetWhollySelectedRows(), (std::vector<int>{7}));
  ASSERT_FALSE(owner.selections.empty());
  EXPECT_EQ(owner.selections.back(), CGridRange::Rows(7, 7));
}

TEST_F(GridWndTest, FourHundredRowsPrintOnPagesThatRepeatTheHeaders) {
  Build(400, 3);
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("grid.pdf"));
  {
    // The writer lives only in this block; its destruction closes the PDF before the file is read
    // back.
    QPdfWriter writer(path);
    writer.setResolution(96);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QSizeF(8, 5), QPageSize::Inch));  // 768 x 480 pixels
    // 480 pixels hold the two header rows (40) and 22 rows of 20: 400 rows need 19 pages.
    EXPECT_EQ(grid_.PrintPageCount(writer), 19);
    ASSERT_TRUE(grid_.Print(writer));
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray pdf = file.readAll();
  // Page objects are counted by "/Type /Page" followed by a newline, carriage return or space, so
  // "/Type /Pages" is not counted.
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 19);
}

}  // namespace
