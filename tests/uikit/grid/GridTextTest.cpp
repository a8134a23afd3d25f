// The grid's cell texts on the offscreen platform: the pixels it keeps of drawn texts, driven past
// their budget by prices that change and come back, and a font change; texts wider than their cells,
// on screen and on paper.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <random>
#include <vector>

#include "tests/uikit/grid/FilledGrid.h"
#include "tests/uikit/grid/PrintedText.h"
#include "tests/uikit/grid/RecordingGridOwner.h"
#include "uikit/grid/SingleGridWnd.h"

namespace {

class GridTextTest : public ::testing::Test {
 protected:
  void Build(QSize size, int nDataRows, int nDataCols) {
    grid_.resize(size);
    FillGrid(grid_, nDataRows, nDataCols, QStringLiteral("Gross Out Actual %1"));
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
  }
  QImage Grab() { return grid_.viewport()->grab().toImage(); }
  QImage GrabDrawnAnew() {
    grid_.SetKeepPixels(false);
    const QImage drawn = Grab();
    grid_.SetKeepPixels(true);
    return drawn;
  }
  void SetPrice(int nRow, int nCol, const QString& text, const QFont* pFont = nullptr,
                Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter, const QColor& colour = Qt::black) {
    CGridStyle style;
    style.SetText(text).SetAlignment(alignment).SetTextColor(colour);
    if (pFont != nullptr) style.SetFont(*pFont);
    grid_.SetStyleRowCol(nRow, nCol, style);
  }

  RecordingGridOwner owner_;
  CSingleGridWnd grid_{&owner_, nullptr};
};

TEST_F(GridTextTest, PricesComingBackAfterTheKeptPixelsTurnOverAreCopiedWithinTheBudget) {
  // Large numbers, so that a few paints of new prices fill a generation of kept pixels.
  constexpr int kRows = 7;
  constexpr int kCols = 3;
  constexpr int kCells = kRows * kCols;
  QFont large = grid_.font();
  large.setPixelSize(60);
  Build(QSize(1800, 860), kRows, kCols);
  for (int col = 1; col <= kCols; ++col) grid_.SetColWidth(col, 560);
  for (int row = 2; row < 2 + kRows; ++row) grid_.SetRowHeight(row, 100);
  // Half the cells show a new price each paint; the others one of the last prices shown, by then
  // kept in the newer generation of pixels, in the older one or in neither.
  const auto price = [](int nId) { return QString::number(100.0 + nId * 0.013, 'f', 2 + nId % 5); };
  std::mt19937 random(7);
  std::vector<int> shown;
  constexpr int kPaints = 300;
  constexpr std::size_t kRecent = 600;
  qsizetype mostKept = 0;
  for (int paint = 0; paint < kPaints; ++paint) {
    for (int cell = 0; cell < kCells; ++cell) {
      const bool bNew = shown.size() < kRecent || random() % 2 == 0;
      shown.push_back(bNew ? static_cast<int>(shown.size()) : shown[shown.size() - 1 - random() % kRecent]);
      SetPrice(2 + cell / kCols, 1 + cell % kCols, price(shown.back()), &large);
    }
    grid_.viewport()->repaint();
    mostKept = std::max(mostKept, grid_.KeptTextStats().nBytes);
  }
  EXPECT_LE(mostKept, CGlyphText::kKeptBytesLimit);
  const CGlyphText::KeptStats kept = grid_.KeptTextStats();
  EXPECT_GE(kept.nTurns, 4) << "the kept pixels turned over several times";
  EXPECT_GE(kept.nCopied, kPaints * kCells / 8) << "returning prices were copied, not drawn again";
  const QImage copied = Grab();
  EXPECT_TRUE(copied == GrabDrawnAnew()) << "the last prices look as drawn anew";
}

TEST_F(GridTextTest, APaintAfterTheGridsFontChangedLooksAsDrawnAnew) {
  Build(QSize(420, 200), 5, 4);
  // Header texts and a text with a character the cells' font may lack are drawn in the grid's font.
  for (int row = 2; row < 7; ++row) {
    SetPrice(row, 1, QStringLiteral("%1.25").arg(row));
    grid_.SetValueRowCol(row, 2, QStringLiteral("Call \u4e2d\u2603 %1").arg(row));
  }
  const long nCopiedBefore = grid_.KeptTextStats().nCopied;
  const QImage before = Grab();
  ASSERT_TRUE(Grab() == before);
  ASSERT_GT(grid_.KeptTextStats().nCopied, nCopiedBefore) << "the second paint copied kept pixels";

  QFont larger = grid_.font();
  larger.setPointSize(larger.pointSize() + 3);
  larger.setBold(true);
  grid_.setFont(larger);
  const QImage after = Grab();
  EXPECT_FALSE(after == before);
  EXPECT_TRUE(after == GrabDrawnAnew()) << "no text kept in the former font is copied";
}

TEST_F(GridTextTest, ATextWiderThanItsCellShowsItsStartAndAnEllipsis) {
  Build(QSize(700, 200), 3, 6);
  const QRect anyCell = grid_.CellRect(2, 1);
  grid_.SetColWidth(6, 2 * anyCell.width());
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  struct Case {
    QString value;
    Qt::Alignment alignment;
    QColor colour;
    bool bCut;
  };
  // In cells of the grid's default width, with 12 and 3 decimals.
  const Case cases[] = {{QStringLiteral("153.760000000000"), right, QColor(0, 180, 0), true},   // a Last
                        {QStringLiteral("2647.000000000000"), right, Qt::black, true},         // a Gross Out Actual
                        {QStringLiteral("($536870911750.000)"), right, QColor(255, 0, 0), true},  // a Gross In Actual
                        {QStringLiteral("Jan 2027 150.00 Call"), left, Qt::black, true},
                        {QStringLiteral("153.76"), right, Qt::black, false}};
  int col = 1;
  for (const Case& c : cases) SetPrice(2, col++, c.value, nullptr, c.alignment, c.colour);
  SetPrice(2, 6, QStringLiteral("153.76"));  // the same short number with room to spare
  const QChar ellipsis(0x2026);
  col = 1;
  for (const Case& c : cases) {
    const QString shown = grid_.ShownText(2, col);
    if (c.bCut) {
      EXPECT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
      EXPECT_GE(shown.size(), 5) << "the sign and the first digits show: " << shown.toStdString();
      EXPECT_TRUE(c.value.startsWith(shown.chopped(1))) << shown.toStdString();
    } else {
      EXPECT_EQ(shown, c.value);
    }
    // The row below shows what was read back, as a text of its own, which fits.
    SetPrice(3, col++, shown, nullptr, c.alignment, c.colour);
  }

  const QImage picture = GrabDrawnAnew();
  const long nCopiedBefore = grid_.KeptTextStats().nCopied;
  EXPECT_TRUE(Grab() == picture) << "cut texts copied from kept pixels look as drawn anew";
  EXPECT_GE(grid_.KeptTextStats().nCopied - nCopiedBefore, 12) << "cut and whole texts are served by the kept pixels";
  for (col = 1; col <= 5; ++col) {
    EXPECT_TRUE(picture.copy(grid_.CellRect(2, col)) == picture.copy(grid_.CellRect(3, col)))
        << "the cell shows what was read back: " << grid_.ShownText(2, col).toStdString();
  }
  const QRect narrow = grid_.CellRect(2, 5);
  const QRect wide = grid_.CellRect(2, 6);
  EXPECT_TRUE(picture.copy(narrow) == picture.copy(wide.adjusted(wide.width() - narrow.width(), 0, 0, 0)))
      << "a number that fits looks as it does with room to spare";

  // The whole text, as plain text, is the tooltip of a cell that shows it cut, and only of such a cell.
  QHelpEvent overCut(QEvent::ToolTip, grid_.CellRect(2, 3).center(), grid_.viewport()->mapToGlobal(grid_.CellRect(2, 3).center()));
  QCoreApplication::sendEvent(grid_.viewport(), &overCut);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("($536870911750.000)"))) << QToolTip::text().toStdString();
  QHelpEvent overWhole(QEvent::ToolTip, grid_.CellRect(2, 5).center(), grid_.viewport()->mapToGlobal(grid_.CellRect(2, 5).center()));
  QCoreApplication::sendEvent(grid_.viewport(), &overWhole);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000));
}

TEST_F(GridTextTest, ATextWiderThanItsCellPrintsItsStartAndAnEllipsis) {
  Build(QSize(700, 200), 1, 6);
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  struct Case {
    QString value;
    Qt::Alignment alignment;
    bool bCut;
  };
  // In cells of the grid's default width; a text of two lines is printed as it is, its first line whole.
  const Case cases[] = {{QStringLiteral("($536870911750.000)"), right, true},
                        {QStringLiteral("2647.000000000000"), right, true},
                        {QStringLiteral("Jan 2027 150.00 Call"), left, true},
                        {QStringLiteral("153.76"), right, false},
                        {QStringLiteral("-0.25"), left, false},
                        {QStringLiteral("Wide first line of two\nB"), left, false}};
  int col = 1;
  for (const Case& c : cases) SetPrice(2, col++, c.value, nullptr, c.alignment);
  const QChar ellipsis(0x2026);
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("grid.pdf"));
  {
    QPdfWriter writer(path);
    writer.setResolution(96);  // the program's printer prints at the screen's resolution
    ASSERT_TRUE(grid_.Print(writer));
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList printed = PrintedTexts(file.readAll());
  const std::string all = printed.join(QStringLiteral(" | ")).toStdString();
  ASSERT_TRUE(printed.contains(QStringLiteral("S2"))) << "the page reads back: " << all;
  for (const Case& c : cases) {
    if (!c.bCut) {
      EXPECT_TRUE(printed.contains(c.value.section(QLatin1Char('\n'), 0, 0)))
          << c.value.toStdString() << " printed unchanged: " << all;
      continue;
    }
    EXPECT_FALSE(printed.contains(c.value)) << all;
    EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [&](const QString& text) {
      return text.endsWith(ellipsis) && text.size() >= 5 && c.value.startsWith(text.chopped(1));
    })) << c.value.toStdString() << " printed as its start and the mark: " << all;
  }
  EXPECT_EQ(printed.filter(ellipsis).size(), 3) << "only the three one-line data texts are cut: " << all;
}

}  // namespace
