// The flat tab strip as a user drives it: clicks on tabs and buttons, with the owner's answers, and
// its geometry checked against the font's own metrics and the style's scroll bar extent.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "tests/uikit/flattab/LabelPixels.h"

namespace {

using Ctrl = CCustXTFlatTabCtrl;

// Each test builds its control through Make, which replaces parent_, so a test may call Make again
// inside a loop and get a fresh strip. codes_ records the owner's notifications in order, and
// veto_ is the owner's answer to a pending change of tab.
class FlatTabs : public ::testing::Test {
 protected:
  // The parent is 20 pixels larger than the control placed at (10, 10), so the control sits with a
  // 10-pixel margin on each side: 600 by 120 gives a 620 by 140 parent. The handler returns veto_
  // only for TCN_SELCHANGING and 0 for any other code. The id 116 comes back later as the
  // owner-drawn item's controlId.
  void Make(unsigned style, int width = 600, int height = 120) {
    parent_ = std::make_unique<QWidget>();
    parent_->resize(width + 20, height + 20);
    tabs_ = new Ctrl;
    ASSERT_TRUE(tabs_->Create(style, QRect(10, 10, width, height), parent_.get(), 116));
    tabs_->SetNotifyHandler([this](Ctrl& control, int code) {
      EXPECT_EQ(&control, tabs_);
      codes_.push_back(code);
      return code == Ctrl::TCN_SELCHANGING ? veto_ : 0;
    });
    parent_->show();
  }
  // Each label is inserted at the current count, which appends it. Because an insert makes the new
  // tab current, the last label added ends up current.
  void AddTabs(std::initializer_list<const char*> labels) {
    for (const char* label : labels) tabs_->InsertItem(tabs_->GetItemCount(), QString::fromUtf8(label));
  }
  // What the style and the font say, worked out apart from the control.
  int Extent() const { return tabs_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tabs_); }
  // As tall as a scroll bar, or as the labels' line with three clear rows above and below it.
  int TabHeight() const {
    QFont bold = tabs_->font();
    bold.setBold(true);
    return std::max(Extent(), std::max(QFontMetrics(tabs_->font()).height(), QFontMetrics(bold).height()) + 6);
  }
  // The current tab is measured in bold. Its width is the text's advance plus one and a half tab
  // heights, rounded down: an advance of 40 with a height of 23 gives 40 + 34 = 74.
  int ExpectedWidth(int index) const {
    QFont font = tabs_->font();
    font.setBold(index == tabs_->GetCurSel());
    return QFontMetrics(font).horizontalAdvance(tabs_->GetItemText(index)) + TabHeight() * 3 / 2;
  }
  // With a tab height of 23, the overlap is 11 + 2 = 13.
  int ExpectedOverlap() const { return TabHeight() / 2 + 2; }
  // The point is overlap + 2 pixels past the tab's left edge, at its vertical centre. A failed
  // lookup is recorded, but an empty rectangle's point is still returned.
  QPoint CentreOf(int index) const {
    QRect rect;
    EXPECT_TRUE(tabs_->GetItemRect(index, rect));
    return QPoint(rect.left() + ExpectedOverlap() + 2, rect.center().y());
  }
  void Click(const QPoint& point) { QTest::mouseClick(tabs_, Qt::LeftButton, Qt::NoModifier, point); }

  std::unique_ptr<QWidget> parent_;
  Ctrl* tabs_ = nullptr;
  std::vector<int> codes_;
  int veto_ = 0;
};

TEST_F(FlatTabs, InsertingMakesTheNewTabCurrentWithoutTellingTheOwner) {
  Make(Ctrl::kTabsAtBottom);
  AddTabs({"Price", "Days"});
  EXPECT_EQ(tabs_->GetCurSel(), 1);
  EXPECT_EQ(tabs_->InsertItem(0, QStringLiteral("Volatility")), 0);
  EXPECT_EQ(tabs_->GetCurSel(), 0);
  EXPECT_EQ(tabs_->GetItemText(2).toStdString(), "Days");
  EXPECT_EQ(tabs_->GetTipText(2).toStdString(), "Days");
  // The strip holds three tabs at this point, so 4 lies past the end. Both this index and -1 are
  // refused with -1, and the count stays at 3.
  EXPECT_EQ(tabs_->InsertItem(4, QStringLiteral("Bad")), -1);
  EXPECT_EQ(tabs_->InsertItem(-1, QStringLiteral("Bad")), -1);
  EXPECT_EQ(tabs_->GetItemCount(), 3);
  EXPECT_TRUE(codes_.empty());
  // Tabs at the bottom only: no buttons, the first tab starts at the left edge, on the bottom strip.
  QRect first;
  ASSERT_TRUE(tabs_->GetItemRect(0, first));
  EXPECT_EQ(tabs_->ButtonCount(), 0);
  EXPECT_EQ(first.left(), 0);
  EXPECT_EQ(first.bottom(), tabs_->height() - 1);
  EXPECT_EQ(first.height(), TabHeight());
}

TEST_F(FlatTabs, AClickOnAnotherTabAsksTheOwnerThenTellsIt) {
  struct Case {
    int veto;
    int expectedCurrent;
    std::vector<int> expectedCodes;
  };
  // With veto 0 the owner is asked and then told, and tab 0 becomes current. With veto 1 only the
  // question is sent, and the last tab added (2) stays current.
  const Case cases[] = {
      {0, 0, {Ctrl::TCN_SELCHANGING, Ctrl::TCN_SELCHANGE}},
      {1, 2, {Ctrl::TCN_SELCHANGING}},
  };
  for (const Case& c : cases) {
    Make(Ctrl::kTabsAtBottom);
    AddTabs({"Price", "Days", "Volatility"});
    // Inserting sends no codes, so clearing here leaves only what the click produces.
    codes_.clear();
    veto_ = c.veto;
    Click(CentreOf(0));
    EXPECT_EQ(tabs_->GetCurSel(), c.expectedCurrent) << "veto " << c.veto;
    EXPECT_EQ(codes_, c.expectedCodes) << "veto " << c.veto;
  }
}

TEST_F(FlatTabs, TheCurrentTabAndDisabledTabsIgnoreClicks) {
  Make(Ctrl::kTabsAtBottom);
  AddTabs({"Price", "Days", "Volatility"});
  ASSERT_TRUE(tabs_->EnableTab(0, false));
  EXPECT_FALSE(tabs_->IsTabEnabled(0));
  // Index 7 is out of range: it reads as not enabled, and enabling it fails.
  EXPECT_FALSE(tabs_->IsTabEnabled(7));
  EXPECT_FALSE(tabs_->EnableTab(7, false));
  codes_.clear();
  for (int index : {2, 0}) {
    Click(CentreOf(index));
    EXPECT_EQ(tabs_->GetCurSel(), 2) << "click on tab " << index;
  }
  EXPECT_TRUE(codes_.empty());
  // Disabling the current tab leaves it current.
  ASSERT_TRUE(tabs_->EnableTab(2, false));
  EXPECT_EQ(tabs_->GetCurSel(), 2);
  Click(CentreOf(1));
  EXPECT_EQ(tabs_->GetCurSel(), 1);
}

// Windows handed to InsertItem are shown in WindowArea while their tab is current. The test
// deletes them itself at the end, because the control gives them back with no parent when their
// tab goes.
TEST_F(FlatTabs, DeletingTheCurrentTabMakesTheFirstCurrentAndAnEarlierTabKeepsTheCurrentOne) {
  Make(Ctrl::kTabsAtBottom);
  auto* priceList = new QListWidget;
  auto* daysList = new QListWidget;
  tabs_->InsertItem(0, QStringLiteral("Price"), priceList);
  tabs_->InsertItem(1, QStringLiteral("Days"), daysList);
  AddTabs({"Volatility"});
  tabs_->SetCurSel(1);
  EXPECT_TRUE(daysList->isVisible());
  EXPECT_FALSE(priceList->isVisible());
  EXPECT_EQ(daysList->geometry(), tabs_->WindowArea());

  ASSERT_TRUE(tabs_->DeleteItem(0));  // before the current tab
  // Deleting the tab before the current one shifts the current index from 1 to 0, so Days stays
  // current.
  EXPECT_EQ(tabs_->GetCurSel(), 0);
  EXPECT_EQ(tabs_->GetItemText(0).toStdString(), "Days");
  EXPECT_EQ(priceList->parent(), nullptr);  // handed back, not destroyed
  EXPECT_FALSE(priceList->isVisible());

  tabs_->SetCurSel(1);
  ASSERT_TRUE(tabs_->DeleteItem(1));  // the current tab
  // Deleting the current tab makes the first tab current and shows its window. With one tab left,
  // index 1 no longer exists, so its delete fails.
  EXPECT_EQ(tabs_->GetCurSel(), 0);
  EXPECT_TRUE(daysList->isVisible());
  EXPECT_FALSE(tabs_->DeleteItem(1));
  EXPECT_TRUE(tabs_->DeleteAllItems());
  EXPECT_EQ(tabs_->GetCurSel(), -1);
  EXPECT_EQ(daysList->parent(), nullptr);
  delete priceList;
  delete daysList;
  EXPECT_TRUE(codes_.empty());
}

TEST_F(FlatTabs, ItemRectanglesAndHitTestsFollowTheFontMetrics) {
  Make(Ctrl::kTabsAtBottom | Ctrl::kArrowButtons | Ctrl::kHomeEndButtons);
  AddTabs({"Underlying Price", "Days", "Implied Volatility"});
  tabs_->SetCurSel(1);
  ASSERT_EQ(tabs_->ButtonCount(), 4);
  // Each of the four buttons is one pixel narrower than the scroll bar extent, so the tabs start
  // at 4 * (Extent - 1).
  EXPECT_EQ(tabs_->ButtonWidth(), Extent() - 1);
  EXPECT_EQ(tabs_->TabOverlap(), ExpectedOverlap());

  // Each later tab starts at the previous tab's left edge plus its width minus the overlap. With
  // an extent of 15 the first tab starts at 56, and a first tab 100 wide with an overlap of 13
  // puts the second at 143.
  int left = 4 * (Extent() - 1);
  for (int i = 0; i < 3; ++i) {
    QRect rect;
    ASSERT_TRUE(tabs_->GetItemRect(i, rect));
    EXPECT_EQ(rect.left(), left) << "tab " << i;
    EXPECT_EQ(rect.width(), ExpectedWidth(i)) << "tab " << i;
    // The tab covers from its left edge to the next tab's start; the last one its full width.
    const int covered = i == 2 ? ExpectedWidth(i) : ExpectedWidth(i) - ExpectedOverlap();
    const int y = rect.center().y();
    EXPECT_EQ(tabs_->HitTest(QPoint(left, y)), i);
    EXPECT_EQ(tabs_->HitTest(QPoint(left + covered - 1, y)), i);
    EXPECT_EQ(tabs_->HitTest(QPoint(left + covered, y)), i == 2 ? -1 : i + 1);
    left += ExpectedWidth(i) - ExpectedOverlap();
  }
  // A point one pixel left of the first tab lies over the buttons, and it hits no tab.
  EXPECT_EQ(tabs_->HitTest(QPoint(4 * (Extent() - 1) - 1, tabs_->StripRect().center().y())), -1);
  QRect none;
  EXPECT_FALSE(tabs_->GetItemRect(3, none));
}

TEST_F(FlatTabs, EachLabelShowsWholeInsideItsStripAtEitherEdgeAndInALargerFont) {
  const struct {
    const char* name;
    unsigned style;
    int pointSize;  // 0: the application's font
    std::initializer_list<const char*> labels;
  } cases[] = {
      {"tabs standing up", 0, 0, {"Put", "Call"}},
      {"tabs hanging down", Ctrl::kTabsAtBottom, 0, {"Profit/Loss", "Delta", "Gamma", "Theta", "Vega"}},
      {"a larger font, standing up", 0, 16, {"Profit/Loss", "Delta"}},
      {"a larger font, hanging down", Ctrl::kTabsAtBottom, 16, {"Und. Price", "Days", "Volatility"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At a height of 80 the strip is lower than in the other tests. A point size of 0 keeps the
    // control's own font.
    Make(c.style, 600, 80);
    if (c.pointSize > 0) {
      QFont font = tabs_->font();
      font.setPointSize(c.pointSize);
      tabs_->setFont(font);
    }
    AddTabs(c.labels);
    for (int i = 0; i < tabs_->GetItemCount(); ++i) {
      tabs_->SetCurSel(i);
      labelpixels::ExpectCurrentLabelWhole(*tabs_);
    }
  }
}

TEST_F(FlatTabs, TheRightButtonIsDisabledExactlyWhenTheLastTabEndsInsideTheTabArea) {
  Make(Ctrl::kTabsAtBottom | Ctrl::kArrowButtons);
  AddTabs({"Price", "Days", "Volatility"});
  tabs_->SetCurSel(0);
  // The strip of tabs is the sum of the three widths less the two overlaps between them. The
  // buttons are two widths of Extent - 1 each.
  const int total = ExpectedWidth(0) + ExpectedWidth(1) + ExpectedWidth(2) - 2 * ExpectedOverlap();
  const int buttons = 2 * (Extent() - 1);
  struct Case {
    int width;
    bool rightEnabled;
  };
  // The last tab ends one pixel inside the area's end, or exactly at it.
  for (const Case& c : {Case{buttons + total + 1, false}, Case{buttons + total, true}, Case{buttons + total + 40, false}}) {
    tabs_->resize(c.width, tabs_->height());
    // enabled starts at the opposite of the expected answer, so the check fails if ButtonState
    // does not write it.
    bool enabled = !c.rightEnabled;
    ASSERT_TRUE(tabs_->ButtonState(Ctrl::kCommandRight, nullptr, &enabled));
    EXPECT_EQ(enabled, c.rightEnabled) << "width " << c.width;
    ASSERT_TRUE(tabs_->ButtonState(Ctrl::kCommandLeft, nullptr, &enabled));
    // Tab 0 is current and nothing has been scrolled, so the left button stays disabled at every
    // width.
    EXPECT_FALSE(enabled);
  }
}

TEST_F(FlatTabs, ArrowButtonsScrollOneTabAtATimeAndTheEndButtonsToEitherEnd) {
  Make(Ctrl::kTabsAtBottom | Ctrl::kHomeEndButtons, 200);
  AddTabs({"Underlying Price", "Days To Expiration", "Implied Volatility", "Theoretical P&L"});
  tabs_->SetCurSel(0);
  ASSERT_EQ(tabs_->ScrollOffset(), 0);
  // The ASSERT inside the lambda only leaves the lambda. processEvents lets any work queued by the
  // click run before the offset is read.
  const auto press = [this](int command) {
    QRect rect;
    ASSERT_TRUE(tabs_->ButtonState(command, &rect, nullptr));
    Click(rect.center());
    QCoreApplication::processEvents();
  };
  press(Ctrl::kCommandRight);
  // One step right scrolls by exactly the first tab's advance, its width less the overlap.
  EXPECT_EQ(tabs_->ScrollOffset(), ExpectedWidth(0) - ExpectedOverlap());
  press(Ctrl::kCommandLeft);
  EXPECT_EQ(tabs_->ScrollOffset(), 0);
  press(Ctrl::kCommandLast);
  const int total = ExpectedWidth(0) + ExpectedWidth(1) + ExpectedWidth(2) + ExpectedWidth(3) - 3 * ExpectedOverlap();
  const int area = 200 - 4 * (Extent() - 1);
  // The end button scrolls until the last tab ends one pixel before the area's end. With a total
  // of 600 and an area of 144, the offset is 600 - 144 + 1 = 457.
  EXPECT_EQ(tabs_->ScrollOffset(), total - area + 1);
  bool enabled = true;
  tabs_->ButtonState(Ctrl::kCommandLast, nullptr, &enabled);
  EXPECT_FALSE(enabled);
  press(Ctrl::kCommandFirst);
  EXPECT_EQ(tabs_->ScrollOffset(), 0);
  // A current tab beyond the right edge is scrolled into view by its excess.
  tabs_->SetCurSel(3);
  QRect last;
  tabs_->GetItemRect(3, last);
  // Here the tab's right edge lands exactly on the control's right edge, at width 200.
  EXPECT_EQ(last.right() + 1, 200);
  // Selecting tabs in code and pressing buttons send the owner no codes.
  EXPECT_TRUE(codes_.empty());
}

TEST_F(FlatTabs, ASelectionBeforeLayoutScrollsNothingAndTheFirstTabShowsOnceTheStripHasItsWidth) {
  // A width of 0 means the strip has no room when the tabs are first selected, so selecting them
  // must not scroll.
  Make(Ctrl::kTabsAtBottom, 0);
  AddTabs({"Und. Price", "Exp. Date", "Volatility"});
  tabs_->SetCurSel(0);
  tabs_->SetCurSel(1);
  EXPECT_EQ(tabs_->ScrollOffset(), 0);
  tabs_->resize(495, tabs_->height());
  for (int i = 0; i < tabs_->GetItemCount(); ++i) {
    QRect rect;
    ASSERT_TRUE(tabs_->GetItemRect(i, rect));
    EXPECT_GE(rect.left(), 0) << i;
    EXPECT_LE(rect.right(), 494) << i;
  }
  Click(CentreOf(0));
  EXPECT_EQ(tabs_->GetCurSel(), 0);
}

TEST_F(FlatTabs, AWiderStripTakesBackTheScrollItNoLongerNeeds) {
  Make(Ctrl::kTabsAtBottom | Ctrl::kHomeEndButtons, 200);
  AddTabs({"Underlying Price", "Days To Expiration", "Implied Volatility", "Theoretical P&L"});
  tabs_->SetCurSel(3);
  // The offset must exceed 31, so that the first narrower width has to pull the scroll back.
  ASSERT_GT(tabs_->ScrollOffset(), 31) << "the first case narrows the scroll";
  const int total = ExpectedWidth(0) + ExpectedWidth(1) + ExpectedWidth(2) + ExpectedWidth(3) - 3 * ExpectedOverlap();
  const int buttons = 4 * (Extent() - 1);
  struct Case {
    int width;
    int offset;  // at most what lets the last tab end one pixel before the area's end; a resize never scrolls on
  };
  // The offset is clamped to total - area + 1 and never below 0: an area 30 pixels short of the
  // total gives 30 + 1 = 31, and one 10 short gives 11. Narrowing back to 200 leaves 0, because a
  // resize never scrolls forward.
  for (const Case& c : {Case{buttons + total - 30, 31}, Case{buttons + total - 10, 11}, Case{buttons + total + 40, 0},
                        Case{200, 0}}) {
    tabs_->resize(c.width, tabs_->height());
    EXPECT_EQ(tabs_->ScrollOffset(), c.offset) << "width " << c.width;
  }
  bool enabled = true;
  tabs_->ButtonState(Ctrl::kCommandLeft, nullptr, &enabled);
  EXPECT_FALSE(enabled) << "nothing is left to scroll back to";
}

TEST_F(FlatTabs, TheGripperStaysWithinItsLimitsAndEscapeEndsItsDrag) {
  Make(Ctrl::kTabsAtBottom | Ctrl::kArrowButtons | Ctrl::kScrollBar, 400);
  AddTabs({"Price", "Days"});
  // The gripper starts at 60 percent of the width: 400 * 60 / 100 = 240.
  EXPECT_EQ(tabs_->GripperPosition(), 400 * 60 / 100);
  ASSERT_NE(tabs_->ScrollBar(), nullptr);
  EXPECT_EQ(tabs_->ScrollBar()->geometry().left(), tabs_->GripperRect().right() + 1);
  // The scroll bar fills the space from just right of the gripper to one tab height before the
  // right edge.
  EXPECT_EQ(tabs_->ScrollBar()->geometry().right(), 400 - 1 - TabHeight());

  const QPoint grip = tabs_->GripperRect().center();
  QTest::mousePress(tabs_, Qt::LeftButton, Qt::NoModifier, grip);
  EXPECT_TRUE(tabs_->IsDraggingGripper());
  // The move is sent with the left button still held, so the control treats it as a drag. The
  // large offset checks that the gripper is clamped at its right limit.
  QMouseEvent move(QEvent::MouseMove, QPointF(grip.x() + 1000, grip.y()), tabs_->mapToGlobal(QPointF(grip.x() + 1000, grip.y())),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tabs_, &move);
  EXPECT_EQ(tabs_->GripperPosition(), 400 - 4 * (Extent() - 1) - TabHeight());
  // Dragged to the far left, the gripper leaves the tabs no room.
  const QPoint daysCentre = CentreOf(1);
  QMouseEvent back(QEvent::MouseMove, QPointF(-1000, grip.y()), tabs_->mapToGlobal(QPointF(-1000, grip.y())),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tabs_, &back);
  EXPECT_EQ(tabs_->GripperPosition(), 0);
  EXPECT_EQ(tabs_->HitTest(daysCentre), -1);
  QTest::keyClick(tabs_, Qt::Key_Escape);
  EXPECT_FALSE(tabs_->IsDraggingGripper());
}

TEST_F(FlatTabs, AWindowsScrollBarMovesToTheStrip) {
  Make(Ctrl::kTabsAtBottom | Ctrl::kScrollBar, 300, 200);
  auto* list = new QScrollArea;
  auto* wide = new QWidget;
  wide->setFixedSize(1000, 50);
  list->setWidget(wide);
  tabs_->InsertItem(0, QStringLiteral("Wide"), list);
  (void)QTest::qWaitFor([&] { return list->horizontalScrollBar()->maximum() != 0; }, 30000);
  EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  ASSERT_GT(list->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(tabs_->ScrollBar()->isEnabled());
  // The control turns the list's own horizontal bar off and gives its range to the strip's bar.
  // Moving the strip's bar moves the list.
  EXPECT_EQ(tabs_->ScrollBar()->maximum(), list->horizontalScrollBar()->maximum());
  tabs_->ScrollBar()->setValue(25);
  EXPECT_EQ(list->horizontalScrollBar()->value(), 25);
  // Clearing the tabs hands the list back, so it has to be deleted here.
  tabs_->DeleteAllItems();
  delete list;
}

TEST_F(FlatTabs, OwnerDrawnLabelsTakeTheOwnersSizeAndState) {
  Make(Ctrl::kTabsAtBottom | Ctrl::kOwnerDrawn);
  std::vector<Ctrl::DrawItem> drawn;
  // Tab 0 is measured at 50 by 10. Tab 1 gets an empty size, and the test expects its plain font
  // width, as for a tab that is not owner-drawn.
  tabs_->SetMeasureItemHandler([](int item) { return item == 0 ? QSize(50, 10) : QSize(); });
  tabs_->SetDrawItemHandler([&](QPainter&, const Ctrl::DrawItem& item) { drawn.push_back(item); });
  AddTabs({"Price", "Days"});
  tabs_->EnableTab(0, false);
  QRect rect;
  tabs_->GetItemRect(0, rect);
  EXPECT_EQ(rect.width(), 50 + TabHeight() * 3 / 2);
  tabs_->GetItemRect(1, rect);
  EXPECT_EQ(rect.width(), ExpectedWidth(1));
  // Grabbing the control paints it, which calls the draw handler once for each tab. Tab 0 is
  // disabled, and tab 1 is current because it was added last.
  tabs_->grab();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].item, 0);
  EXPECT_EQ(drawn[0].state, Ctrl::ODS_DISABLED);
  EXPECT_EQ(drawn[1].item, 1);
  EXPECT_EQ(drawn[1].state, Ctrl::ODS_SELECTED);
  EXPECT_EQ(drawn[1].controlId, 116);
  EXPECT_EQ(drawn[1].controlType, 101);
}

TEST_F(FlatTabs, TheToolTipNamesTheTabUnderThePointer) {
  Make(Ctrl::kTabsAtBottom | Ctrl::kToolTips);
  AddTabs({"Price", "Days"});
  tabs_->SetTipText(1, QStringLiteral("Days to expiration"));
  // Before any tooltip event, the tool text holds its starting value.
  EXPECT_EQ(tabs_->ToolText().toStdString(), "Tip Text");
  const QPoint over = CentreOf(1);
  QHelpEvent help(QEvent::ToolTip, over, tabs_->mapToGlobal(over));
  QCoreApplication::sendEvent(tabs_, &help);
  EXPECT_EQ(tabs_->ToolText().toStdString(), "Days to expiration");
  // An index out of range gives an empty tip.
  EXPECT_EQ(tabs_->GetTipText(5).toStdString(), "");
}

}  // namespace
