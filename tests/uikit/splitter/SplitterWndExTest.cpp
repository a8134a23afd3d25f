// The section splitter as the Chainscope window uses it (three rows of 100, 200 and the rest, the
// first bar locked), driven with QTest on the offscreen platform: hiding and showing rows, which
// bars drag, the drag itself, the background when no pane is left, and the sizes kept in the
// application's profile.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <climits>
#include <memory>

#include "uikit/docview/Application.h"
#include "uikit/splitter/SplitterWndEx.h"

namespace {

// The splitter bar's height. The pane positions below are built from it: the second row starts at
// 100 + 6 = 106.
constexpr int kBar = 6;
constexpr int kWidth = 300;
constexpr int kHeight = 500;
constexpr char kSection[] = "Splitter";

class ProfileApp final : public CApplication {
 public:
  // Each instance gets a new name from the static counter: the first is SplitterTest1, the third
  // SplitterTest3.
  ProfileApp() : CApplication(FreshName()) { SetRegistryKey("KorvaneTests"); }
  bool InitInstance() override { return true; }

 private:
  static std::string FreshName() {
    static int count = 0;
    return "SplitterTest" + std::to_string(++count);
  }
};

class SplitterWndExTest : public ::testing::Test {
 protected:
  // A splitter as the Chainscope makes it; loading the saved sizes as it does.
  std::unique_ptr<CSplitterWndEx> Make(bool bLoad = true) {
    auto splitter = std::make_unique<CSplitterWndEx>();
    EXPECT_TRUE(splitter->CreateStatic(3, 1));
    splitter->SetFlatStyle(true);
    const int heights[] = {100, 200, 0};
    // Ideal heights of 100, 200 and 0, the last row taking whatever height is left.
    for (int row = 0; row < 3; ++row) splitter->SetPane(row, 0, new QWidget, 0, heights[row]);
    splitter->LockRow(0, true);
    // With auto-save on, each layout writes the row sizes to the profile under kSection, which
    // Saved() and the later tests read back.
    splitter->EnableAutoSave(true, kSection);
    if (bLoad) splitter->LoadState({}, false);
    splitter->resize(kWidth, kHeight);
    splitter->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(splitter.get()));
    // Laid out again after show, so the panes are placed for the real 300 by 500 size.
    splitter->RecalcLayout();
    return splitter;
  }
  QRect Pane(const CSplitterWndEx& splitter, int row) { return splitter.GetPane(row, 0)->geometry(); }
  // INT_MIN is the answer when the entry is missing, so a test can tell a missing entry from a
  // stored 0.
  int Saved(const char* name) { return app_.Profile().GetProfileInt(kSection, name, INT_MIN); }

  ProfileApp app_;
};

TEST_F(SplitterWndExTest, RowsGetTheirIdealHeightsAndTheLastTheRest) {
  auto splitter = Make();
  EXPECT_EQ(Pane(*splitter, 0), QRect(0, 0, kWidth, 100));
  EXPECT_EQ(Pane(*splitter, 1), QRect(0, 100 + kBar, kWidth, 200));
  // 100 + 6 + 200 + 6 = 312, so the last row gets 500 - 312 = 188.
  EXPECT_EQ(Pane(*splitter, 2), QRect(0, 100 + kBar + 200 + kBar, kWidth, kHeight - 312));
  EXPECT_TRUE(splitter->PanesFillWindow());
}

TEST_F(SplitterWndExTest, HidingTheOptionsRowGivesItsSpaceToThePositionsAndShowingRestoresIt) {
  auto splitter = Make();
  splitter->HideRow(1, true);
  EXPECT_TRUE(splitter->IsRowHidden(1));
  EXPECT_FALSE(splitter->GetPane(1, 0)->isVisible());
  // With the middle row and its bar gone, the last row starts at 106 and gets 500 - 106 = 394.
  EXPECT_EQ(Pane(*splitter, 2), QRect(0, 100 + kBar, kWidth, kHeight - 106));

  splitter->HideRow(1, true);  // hiding a hidden row changes nothing
  // A hidden row keeps its height as a negative ideal size; hiding it a second time does not flip
  // the sign back to 200.
  EXPECT_EQ(splitter->GetRowInfo(1).nIdealSize, -200);

  splitter->HideRow(1, false);
  EXPECT_FALSE(splitter->IsRowHidden(1));
  EXPECT_TRUE(splitter->GetPane(1, 0)->isVisible());
  EXPECT_EQ(Pane(*splitter, 1), QRect(0, 106, kWidth, 200));
  splitter->HideRow(1, false);  // nor does showing a shown one
  EXPECT_EQ(splitter->GetRowInfo(1).nIdealSize, 200);
}

TEST_F(SplitterWndExTest, HidingTheLastRowLetsTheRowAboveTakeTheRest) {
  auto splitter = Make();
  splitter->HideRow(2, true);
  EXPECT_EQ(Pane(*splitter, 1), QRect(0, 106, kWidth, kHeight - 106));
  // The positions row had ideal size 0: it hides as -1 and shows as 1.
  EXPECT_EQ(splitter->GetRowInfo(2).nIdealSize, -1);
  splitter->HideRow(2, false);
  // The zero ideal size cannot carry a sign, so hiding stores -1 and showing stores 1, not the
  // original 0.
  EXPECT_EQ(splitter->GetRowInfo(2).nIdealSize, 1);
}

TEST_F(SplitterWndExTest, WithEveryRowHiddenTheWindowShowsTheButtonFace) {
  auto splitter = Make();
  for (int row = 0; row < 3; ++row) splitter->HideRow(row, true);
  EXPECT_FALSE(splitter->PanesFillWindow());
  const QImage image = splitter->grab().toImage();
  const QColor face = splitter->palette().color(QPalette::Button);
  // Both the centre and a point near the corner show the palette's button colour, so no stale pane
  // is painted anywhere.
  EXPECT_EQ(image.pixelColor(kWidth / 2, kHeight / 2), face);
  EXPECT_EQ(image.pixelColor(5, 5), face);
}

TEST_F(SplitterWndExTest, TheLockedAssetBarDoesNotDragTheOptionsBarDoes) {
  auto splitter = Make();
  // The first bar spans y 100 to 105, so its middle is at y 103; the second spans 306 to 311, so
  // its middle is at 309.
  const QPoint assetBar(kWidth / 2, 100 + kBar / 2);
  const QPoint optionsBar(kWidth / 2, 306 + kBar / 2);
  EXPECT_EQ(splitter->HitTest(assetBar), CSplitterWndEx::kHitNothing);
  // The hit code is kHitRowBar plus the bar's index, so 1 means the bar below row 1. The locked
  // bar answers kHitNothing, the same as a point inside a pane.
  EXPECT_EQ(splitter->HitTest(optionsBar), CSplitterWndEx::kHitRowBar + 1);
  EXPECT_EQ(splitter->HitTest(QPoint(kWidth / 2, 50)), CSplitterWndEx::kHitNothing) << "inside a pane";

  QTest::mouseMove(splitter.get(), optionsBar);
  EXPECT_EQ(splitter->cursor().shape(), Qt::SplitVCursor);
  QTest::mouseMove(splitter.get(), assetBar);
  EXPECT_NE(splitter->cursor().shape(), Qt::SplitVCursor) << "no sizing cursor over a locked bar";

  // Dragging the locked bar changes nothing.
  QTest::mousePress(splitter.get(), Qt::LeftButton, {}, assetBar);
  QTest::mouseMove(splitter.get(), assetBar + QPoint(0, 60));
  QTest::mouseRelease(splitter.get(), Qt::LeftButton, {}, assetBar + QPoint(0, 60));
  EXPECT_EQ(Pane(*splitter, 0).height(), 100);

  // The options bar dragged 50 pixels up: the options row ends where the bar was dropped.
  QTest::mousePress(splitter.get(), Qt::LeftButton, {}, optionsBar);
  QTest::mouseMove(splitter.get(), optionsBar - QPoint(0, 50));
  QTest::mouseRelease(splitter.get(), Qt::LeftButton, {}, optionsBar - QPoint(0, 50));
  // Dropped 50 pixels up, the row becomes 200 - 50 = 150. Row 2 then starts at 106 + 150 + 6 = 262
  // and is 500 - 262 = 238 high.
  EXPECT_EQ(splitter->GetRowInfo(1).nIdealSize, 150);
  EXPECT_EQ(Pane(*splitter, 1).height(), 150);
  EXPECT_EQ(Pane(*splitter, 2), QRect(0, 106 + 150 + kBar, kWidth, kHeight - 262));
  EXPECT_EQ(Saved("RowCur1"), 150) << "the drag's layout saved the new height";
}

TEST_F(SplitterWndExTest, AHiddenSectionComesBackHiddenInTheNextSplitter) {
  {
    auto splitter = Make();
    // The hide's layout saves the sizes at once, before the splitter is destroyed at the end of
    // the block.
    splitter->HideRow(1, true);
  }
  EXPECT_EQ(Saved("RowCount"), 3);
  EXPECT_EQ(Saved("ColumnCount"), 1);
  EXPECT_EQ(Saved("RowCur1"), -200);
  EXPECT_EQ(Saved("RowMin1"), 0);

  // The next splitter loads the saved -200 through Make and so starts with row 1 hidden; showing
  // it restores the 200.
  auto next = Make();
  EXPECT_TRUE(next->IsRowHidden(1));
  EXPECT_FALSE(next->GetPane(1, 0)->isVisible());
  next->HideRow(1, false);
  EXPECT_EQ(Pane(*next, 1).height(), 200);
}

TEST_F(SplitterWndExTest, SavedCountsOtherThanThreeRowsAndOneColumnAreIgnored) {
  struct Counts {
    int rows;
    int columns;
  };
  // A saved layout of 2 by 1 or 3 by 2 does not match a 3 by 1 splitter, so its values, including
  // the hidden row 1, must be ignored.
  for (const Counts counts : {Counts{2, 1}, Counts{3, 2}}) {
    app_.Profile().WriteProfileInt(kSection, "RowCount", counts.rows);
    app_.Profile().WriteProfileInt(kSection, "ColumnCount", counts.columns);
    app_.Profile().WriteProfileInt(kSection, "RowCur1", -200);
    app_.Profile().WriteProfileInt(kSection, "RowMin1", 0);
    app_.Profile().WriteProfileInt(kSection, "RowCur0", 100);
    app_.Profile().WriteProfileInt(kSection, "RowMin0", 0);
    CSplitterWndEx splitter;
    splitter.CreateStatic(3, 1);
    splitter.SetPane(1, 0, new QWidget, 0, 200);
    // LoadState answers FALSE for a profile that does not match, and row 1 stays as SetPane made
    // it.
    EXPECT_FALSE(splitter.LoadState(kSection, false)) << counts.rows << " rows, " << counts.columns << " columns";
    EXPECT_FALSE(splitter.IsRowHidden(1));
  }
}

TEST_F(SplitterWndExTest, AnEntryWithAMissingNegativeOrHugeValueStaysAsCreated) {
  app_.Profile().WriteProfileInt(kSection, "RowCount", 3);
  app_.Profile().WriteProfileInt(kSection, "ColumnCount", 1);
  app_.Profile().WriteProfileInt(kSection, "RowCur0", 150);  // RowMin0 missing
  app_.Profile().WriteProfileInt(kSection, "RowCur1", 250);
  app_.Profile().WriteProfileInt(kSection, "RowMin1", -5);
  app_.Profile().WriteProfileInt(kSection, "RowCur2", 200001);
  app_.Profile().WriteProfileInt(kSection, "RowMin2", 0);
  app_.Profile().WriteProfileInt(kSection, "ColumnCur0", 40);
  app_.Profile().WriteProfileInt(kSection, "ColumnMin0", 3);
  auto splitter = Make();
  // Row 0 lacks RowMin0, row 1 has a negative minimum and row 2 a height of 200001, so each keeps
  // its created height (100, 200, 0). The sound column entry of 40 and 3 is taken.
  EXPECT_EQ(splitter->GetRowInfo(0).nIdealSize, 100);
  EXPECT_EQ(splitter->GetRowInfo(1).nIdealSize, 200);
  EXPECT_EQ(splitter->GetRowInfo(2).nIdealSize, 0);
  EXPECT_EQ(splitter->GetColumnInfo(0).nIdealSize, 40) << "a sound entry is taken";
  EXPECT_EQ(splitter->GetColumnInfo(0).nMinSize, 3);
}

TEST_F(SplitterWndExTest, ALayoutWritesOnlyValuesThatChangedSinceItLastReadOrWroteThem) {
  auto splitter = Make();
  ASSERT_EQ(Saved("RowMin0"), 0);
  // Another writer changes a value this splitter has written and not changed since.
  app_.Profile().WriteProfileInt(kSection, "RowMin0", 7);
  splitter->resize(kWidth, kHeight + 40);
  splitter->RecalcLayout();
  // The resized layout rewrites only what changed, so the outside 7 stays in place.
  EXPECT_EQ(Saved("RowMin0"), 7) << "an unchanged value is not written again";
  splitter->HideRow(0, true);
  // Hiding row 0 changes its height to -100, so that value is written.
  EXPECT_EQ(Saved("RowCur0"), -100) << "a changed one is";
}

}  // namespace
