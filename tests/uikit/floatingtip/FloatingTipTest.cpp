// The floating tip over a parent window: its size from the status-bar font's metrics, where it goes
// when its text changes, and dragging it with the mouse.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QTest>

#include "uikit/floatingtip/FloatingTip.h"

namespace {

// Each test starts from a shown 400 by 300 parent, so a centred tip sits at (200 - width / 2, 150
// - height / 2), and from a tip created in it at the given rectangle.
class FloatingTipTest : public ::testing::Test {
 protected:
  FloatingTipTest() {
    parent.resize(400, 300);
    parent.show();
    tip.Create(QStringLiteral("Floating Tip"), QRect(10, 10, 230, 20), &parent, false);
  }
  static QFontMetrics StatusBarMetrics() { return QFontMetrics(QApplication::font("QStatusBar")); }
  // The tip's top-left in its parent after the queued placing ran.
  QPoint SettledPos() {
    QCoreApplication::processEvents();
    return tip.pos();
  }

  QWidget parent;
  CFloatingTip tip;
};

TEST_F(FloatingTipTest, ThreeLinesGiveTheWidestLineAndThreeLineHeightsPlusFourOnEverySide) {
  const QString lines[] = {QStringLiteral("Please wait,"), QStringLiteral("calculation in process..."),
                           QStringLiteral("ok")};
  ASSERT_TRUE(tip.SetText(lines[0] + "\n" + lines[1] + "\n" + lines[2], 0));
  const QFontMetrics metrics = StatusBarMetrics();
  int nWidest = 0;
  for (const QString& line : lines) nWidest = std::max(nWidest, metrics.horizontalAdvance(line));
  // Eight is four pixels of margin on each side, added to the widest line's advance and to three
  // line heights. Here the widest line is "calculation in process...".
  EXPECT_EQ(tip.size(), QSize(nWidest + 8, 3 * metrics.height() + 8));
}

TEST_F(FloatingTipTest, ATipLargerThanItsParentSitsAtTheParentsTopLeft) {
  parent.resize(60, 20);
  tip.move(30, 10);
  tip.m_bNoAutoPlace = true;
  ASSERT_TRUE(tip.SetText(QStringLiteral("a text far wider than the parent\nand\ntaller"), 2));
  ASSERT_GT(tip.width(), parent.width());
  ASSERT_GT(tip.height(), parent.height());
  // The tip starts at (30, 10) with auto placing off and is wider and taller than its 60 by 20
  // parent, so no position keeps it inside. It is expected at (0, 0), not at negative coordinates.
  EXPECT_EQ(SettledPos(), QPoint(0, 0));
}

TEST_F(FloatingTipTest, ATextSetWhileHiddenShowsTheTipCentredUnlessAutoPlacingIsOff) {
  ASSERT_FALSE(tip.isVisible());
  ASSERT_TRUE(tip.SetText(QStringLiteral("Loading data, please wait..."), 0));
  EXPECT_TRUE(tip.isVisible());
  // Integer division: a tip 181 pixels wide would sit at x = 200 - 90 = 110.
  EXPECT_EQ(SettledPos(), QPoint(200 - tip.width() / 2, 150 - tip.height() / 2));

  tip.hide();
  tip.move(10, 10);
  tip.m_bNoAutoPlace = true;
  ASSERT_TRUE(tip.SetText(QStringLiteral("Please wait, calculation in process..."), 0));
  EXPECT_TRUE(tip.isVisible());
  // With auto placing off, showing a hidden tip keeps the position it was moved to.
  EXPECT_EQ(SettledPos(), QPoint(10, 10));
}

TEST_F(FloatingTipTest, AnEmptyTextOrASeverityOutsideZeroToTwoIsRefusedAndChangesNothing) {
  ASSERT_TRUE(tip.SetText(QStringLiteral("first"), 1));
  const QSize size = tip.size();
  struct Case {
    QString text;
    int nSeverity;
  };
  // An empty text, severity 3 and severity -1 are each refused. After each one, the text, severity
  // and size set by "first" at severity 1 must still hold.
  for (const Case& refused : {Case{QString(), 0}, Case{QStringLiteral("second"), 3}, Case{QStringLiteral("x"), -1}}) {
    EXPECT_FALSE(tip.SetText(refused.text, refused.nSeverity)) << refused.text.toStdString();
    EXPECT_EQ(tip.Text(), QStringLiteral("first"));
    EXPECT_EQ(tip.Severity(), 1);
    EXPECT_EQ(tip.size(), size);
  }
}

TEST_F(FloatingTipTest, ADragPastTheRightEdgeKeepsTheTipAgainstItWhileThePointerMovesOn) {
  tip.m_bNoAutoPlace = true;
  ASSERT_TRUE(tip.SetText(QStringLiteral("drag me"), 0));
  tip.move(20, 40);
  const QPoint grip(5, 5);
  QTest::mousePress(&tip, Qt::LeftButton, {}, grip);
  // Thirty pixels right: the tip follows the pointer exactly.
  QTest::mouseMove(&tip, grip + QPoint(30, 0));
  // The press at (5, 5) is the grip, so moving it 30 pixels right takes the tip from (20, 40) to
  // (50, 40).
  EXPECT_EQ(tip.pos(), QPoint(50, 40));
  // Far beyond the right edge, twice: the tip stays against the edge.
  for (int nStep = 0; nStep < 2; ++nStep) {
    QTest::mouseMove(&tip, grip + QPoint(500, 0));
    // The second, identical move must not move the tip off the edge either.
    EXPECT_EQ(tip.pos(), QPoint(parent.width() - tip.width(), 40)) << "step " << nStep;
  }
  QTest::mouseRelease(&tip, Qt::LeftButton, {}, grip + QPoint(500, 0));
  const QPoint dropped = tip.pos();
  QTest::mouseMove(&tip, grip + QPoint(-40, 0));
  EXPECT_EQ(tip.pos(), dropped) << "after the release the pointer no longer drags";
}

TEST_F(FloatingTipTest, ATipDraggedJustAfterANewTextStaysWhereItWasDroppedUntilTheNextText) {
  ASSERT_TRUE(tip.SetText(QStringLiteral("Loading data, please wait..."), 0));
  const QPoint before = tip.pos();
  const QPoint centred(200 - tip.width() / 2, 150 - tip.height() / 2);
  // SetText only queues the centring, so until events run the tip is still where it was created.
  // If this already equalled the centre, the drag below would prove nothing.
  ASSERT_NE(before, centred) << "the text's placing is still to come";
  const QPoint grip(5, 5);
  QTest::mousePress(&tip, Qt::LeftButton, {}, grip);
  QTest::mouseMove(&tip, grip + QPoint(30, 20));
  QTest::mouseRelease(&tip, Qt::LeftButton, {}, grip + QPoint(30, 20));
  // Processing events after the drop must not apply the centring that was queued before the drag.
  EXPECT_EQ(SettledPos(), before + QPoint(30, 20)) << "the user's drag wins over the pending placing";

  ASSERT_TRUE(tip.SetText(QStringLiteral("Please wait, calculation in process..."), 0));
  EXPECT_EQ(SettledPos(), QPoint(200 - tip.width() / 2, 150 - tip.height() / 2)) << "a later text centres it again";
}

TEST_F(FloatingTipTest, ANewStatusBarFontTakesEffectWithTheSettingChange) {
  ASSERT_TRUE(tip.SetText(QStringLiteral("Loading data, please wait..."), 0));
  const QFont original = QApplication::font("QStatusBar");
  QFont larger = original;
  larger.setPointSizeF(original.pointSizeF() * 2.0);
  QApplication::setFont(larger, "QStatusBar");
  // What the platform sends every widget when the system's fonts change.
  QEvent change(QEvent::ApplicationFontChange);
  // Sent synchronously, so the tip's size is checked right after the change, with no event loop
  // run.
  QCoreApplication::sendEvent(&tip, &change);
  const QFontMetrics metrics(larger);
  EXPECT_EQ(tip.size(), QSize(metrics.horizontalAdvance(QStringLiteral("Loading data, please wait...")) + 8,
                              metrics.height() + 8));
  // The font is restored so later tests in the same process measure with the original status-bar
  // font.
  QApplication::setFont(original, "QStatusBar");
}

TEST_F(FloatingTipTest, TheCloseBoxAndIconTakeTheirRoomAndAClickOnTheBoxHidesTheTip) {
  tip.m_bShowCloseBox = true;
  tip.m_bShowIcon = true;
  tip.m_bNoAutoPlace = true;
  const QString text = QStringLiteral("The chart cannot be plotted.");
  ASSERT_TRUE(tip.SetText(text, 2));
  const int nBox = tip.style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, &tip);
  const int nIcon = tip.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tip);
  const QFontMetrics metrics = StatusBarMetrics();
  // With a box and an icon of 16 pixels, say, the width is the text's advance plus 8 + 16 + 16 +
  // 16 + 4 + 8, which is the text plus 68.
  EXPECT_EQ(tip.width(), metrics.horizontalAdvance(text) + 8 + nBox + nBox + nIcon + 4 + nBox / 2);
  EXPECT_EQ(tip.height(), metrics.height() + 8 + nBox);
  const QRect box = tip.CloseBoxRect();
  // The box sits four pixels in from the top and the right edges.
  EXPECT_EQ(box, QRect(tip.width() - 4 - nBox, 4, nBox, nBox));

  // Pressed on the box but released elsewhere: nothing.
  QTest::mousePress(&tip, Qt::LeftButton, {}, box.center());
  // A press on the box released at (2, 2), outside it, must leave the tip shown. Only a press and
  // a release both on the box hide it.
  QTest::mouseRelease(&tip, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(tip.isVisible());
  QTest::mouseClick(&tip, Qt::LeftButton, {}, box.center());
  EXPECT_FALSE(tip.isVisible());
}

}  // namespace
