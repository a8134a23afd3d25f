// The data window and the value bar as drawn: sizes from the font's metrics, value colours, the
// value bar's labels on short charts and its blended rows against hand-computed colours.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include "charts/datawindow/ChartDataWindow.h"
#include "charts/datawindow/ValueBar.h"

namespace {

// Both windows write in the status-bar font at medium weight.
QFontMetrics WindowMetrics() {
  // The application's status-bar font at medium weight; every expected width and height below
  // comes from these metrics, so a change to the font or weight moves all of them.
  QFont font = QApplication::font("QStatusBar");
  font.setWeight(QFont::Medium);
  return QFontMetrics(font);
}

// Content starts inside the one-pixel edge and a two-pixel margin.
constexpr int kContentInset = 3;

// Counts the pixels of the band that equal the colour exactly. QRect's right() and bottom() are
// inclusive, hence the <= bounds; a 10 by 3 band can count at most 30.
int CountPixels(const QImage& image, const QRect& band, const QColor& colour) {
  int nCount = 0;
  for (int y = band.top(); y <= band.bottom(); ++y) {
    for (int x = band.left(); x <= band.right(); ++x) nCount += image.pixelColor(x, y) == colour ? 1 : 0;
  }
  return nCount;
}

class DataWindowTest : public ::testing::Test {
 protected:
  // The chart is sized and shown before Create; the origin given to Create does not last, since a
  // later test finds the window at (0, 0) after its first SetValues.
  DataWindowTest() {
    chart.resize(500, 400);
    chart.show();
    window.Create(QStringLiteral("Cursor Values"), QRect(10, 10, 220, 20), &chart, false);
  }
  QWidget chart;
  CChartDataWindow window;
};

TEST_F(DataWindowTest, NegativeValuesAreRedAndZeroOrMoreGreen) {
  window.Show(true);
  struct Case {
    double dX;
    double dY;
  };
  // One case has a negative X and a positive Y, the other a zero X and a negative Y, so each
  // colour appears on each row and zero is checked as non-negative.
  for (const Case& values : {Case{-1.5, 2.25}, Case{0.0, -0.75}}) {
    window.SetValues(values.dX, values.dY);
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    const int nLine = WindowMetrics().height();
    // The Y row lies one line and a 4-pixel gap below the top inset, and the X row one more line
    // and gap below it. With a 16-pixel line, Y spans 23 to 38 and X starts at 43.
    const int nYTop = kContentInset + nLine + 4;
    const QRect yRow(0, nYTop, image.width(), nLine);
    const QRect xRow(0, nYTop + nLine + 4, image.width(), nLine);
    for (const auto& [row, dValue] : {std::pair{yRow, values.dY}, std::pair{xRow, values.dX}}) {
      // Each row must hold some pixels of its value's colour and none of the other one, which
      // catches a row painted in the wrong colour as well as one left blank.
      const QColor shown = dValue < 0 ? QColor(200, 20, 20) : QColor(20, 200, 20);
      const QColor other = dValue < 0 ? QColor(20, 200, 20) : QColor(200, 20, 20);
      EXPECT_GT(CountPixels(image, row, shown), 0) << dValue;
      EXPECT_EQ(CountPixels(image, row, other), 0) << dValue;
    }
  }
  // The texts left over are from the last case, formatted with three decimals; zero shows without
  // a sign.
  EXPECT_EQ(window.XValueText(), QStringLiteral("0.000"));
  EXPECT_EQ(window.YValueText(), QStringLiteral("-0.750"));
}

TEST_F(DataWindowTest, ShortCaptionsLeaveRoomForTheWidestValueAndLongOnesWidenTheWindow) {
  const QFontMetrics metrics = WindowMetrics();
  const int nTitle = metrics.horizontalAdvance(QStringLiteral("Data Window"));
  window.Show(true);
  window.SetValues(1.0, 2.0);
  // Width is the wider of the title and the widest sample value plus 12; height is three lines
  // plus 8 and 8. With a 16-pixel line the height is 64.
  EXPECT_EQ(window.width(), std::max(nTitle, metrics.horizontalAdvance(QStringLiteral("X:-000.000"))) + 12);
  EXPECT_EQ(window.height(), 3 * metrics.height() + 8 + 8);

  const QString longCaption = QStringLiteral("Underlying Price ($), far longer than the title");
  window.SetXCaption(longCaption);
  window.SetValues(1.0, 2.0);
  // The caption takes the place of "X", so once the caption is wider than the title, the window
  // grows to the caption plus the widest sample value.
  EXPECT_EQ(window.width(), metrics.horizontalAdvance(longCaption + QStringLiteral(":-000.000")) + 12);
}

TEST_F(DataWindowTest, TheWindowGoesToTheChartsTopLeftOnceAndStaysWhereTheUserDraggedIt) {
  window.Show(true);
  window.SetValues(1.0, 1.0);
  EXPECT_EQ(window.pos(), QPoint(0, 0));
  // Pressing at (4, 4) and releasing at (64, 44) drags the window from (0, 0) by (60, 40).
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseMove(&window, QPoint(64, 44));
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(64, 44));
  EXPECT_EQ(window.pos(), QPoint(60, 40));
  // New values and the events they post must not put the window back at the chart's corner.
  window.SetValues(-3.0, 2.0);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), QPoint(60, 40));
  window.Show(false);
  EXPECT_FALSE(window.isVisible());
}

class ValueBarTest : public ::testing::Test {
 protected:
  // The chart is sized and shown before the bar is created, since the bar's size and place follow
  // the chart's height and width.
  void Make(int nChartHeight) {
    chart.resize(400, nChartHeight);
    chart.show();
    bar.Create(QStringLiteral("Value Bar"), QRect(10, 10, 220, 20), &chart, false);
    bar.Show(true);
  }
  QWidget chart;
  CValueBar bar;
};

TEST_F(ValueBarTest, AShortChartGetsFewerLabelsButAtLeastOne) {
  const int nTitle = WindowMetrics().height();
  struct Case {
    int nChartHeight;
    int nLabels;
  };
  // 500: the full 300-pixel bar; 150: a bar of 150 - title - 14; 10: a bar one title high.
  const Case cases[] = {{500, (300 + 4) / (nTitle + 4)}, {150, (150 - nTitle - 14 + 4) / (nTitle + 4)}, {10, 1}};
  for (const Case& c : cases) {
    chart.resize(400, c.nChartHeight);
    Make(c.nChartHeight);
    bar.SetRange(-1.0, 2.0);
    // Each label takes a line plus a 4-pixel gap, and the last needs no gap, hence the +4. With a
    // 16-pixel title, 500 gives 304 / 20 = 15 labels and 150 gives 124 / 20 = 6; a bar too short
    // for the formula still gets one label.
    ASSERT_EQ(static_cast<int>(bar.Labels().size()), std::max(1, c.nLabels)) << c.nChartHeight;
    // Labels run from top to bottom, so the first holds the higher (second) value and the last the
    // lower (first).
    EXPECT_EQ(bar.Labels().front(), QStringLiteral("2.000")) << "the second value stands at the top";
    if (bar.Labels().size() > 1) {
      EXPECT_EQ(bar.Labels().back(), QStringLiteral("-1.000"));
    }
    // Even the 10-pixel chart does not get a bar taller than itself.
    EXPECT_LE(bar.height(), c.nChartHeight);
  }
}

TEST_F(ValueBarTest, AFirstValueNotBelowTheSecondGivesOneColour) {
  Make(500);
  // The colours are read as 0xBBGGRR, so 0x0000FF is pure red and 0xFF0000 is pure blue, as the
  // pixel checks below expect.
  bar.SetColors(0x0000FF, 0xFF0000);  // first red, second blue
  // The first value, 5, is above the second, 1, so no blend is drawn and the whole bar takes the
  // first colour.
  bar.SetRange(5.0, 1.0);
  QCoreApplication::processEvents();
  const QImage image = bar.grab().toImage();
  // The bar starts 6 pixels below the title line and 2 pixels inside the content inset.
  const int nTop = kContentInset + WindowMetrics().height() + 6;
  const QRect barRect(kContentInset + 2, nTop, CValueBar::kBarWidth, CValueBar::kBarHeight);
  EXPECT_EQ(CountPixels(image, barRect, QColor(255, 0, 0)), barRect.width() * barRect.height());
  // The bar sits flush with the chart's right edge and is centred vertically; a bar 340 high on
  // the 500-pixel chart has its top at 80.
  EXPECT_EQ(bar.pos(), QPoint(400 - bar.width(), (500 - bar.height()) / 2)) << "at the chart's right edge";
}

TEST_F(ValueBarTest, BlendedRowsMatchHandComputedColours) {
  Make(500);
  bar.SetColors(0x0000FF, 0xFF0000);  // first red (bottom), second blue (top)
  bar.SetRange(0.0, 1.0);
  QCoreApplication::processEvents();
  const QImage image = bar.grab().toImage();
  const int nTop = kContentInset + WindowMetrics().height() + 6;
  const int nLeft = kContentInset + 2;
  // Row i of 300: t = i / 299, red 0 + t * 255 and blue 255 - t * 255, each truncated.
  struct Row {
    int nRow;
    QColor colour;
  };
  // Worked values: row 100 gives t = 0.3344, so red is 85.28, truncated to 85, and blue 169.72,
  // truncated to 169; row 200 gives t = 0.6689, so red 170 and blue 84.
  for (const Row& row : {Row{0, QColor(0, 0, 255)}, Row{100, QColor(85, 0, 169)}, Row{200, QColor(170, 0, 84)},
                         Row{299, QColor(255, 0, 0)}}) {
    // The sample is taken 10 pixels into the bar, clear of its left edge.
    EXPECT_EQ(image.pixelColor(nLeft + 10, nTop + row.nRow), row.colour) << row.nRow;
  }
}

}  // namespace
