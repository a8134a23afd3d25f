// What a grid view tells the engine as it paints, against a recording engine: the symbols on screen
// only when they change, and every cell's values in one round trip per paint.

#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "app/document/VelmoraDoc.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/gridview/SingleGridView.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingEngine.h"

namespace {

// Counts the log lines that begin with the prefix, since rfind from position 0 only matches at the
// start. That is why "GetFieldValue(" with its parenthesis counts single reads without also
// counting the batched "GetFieldValues" lines.
int Count(const std::vector<std::string>& log, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

class ActiveListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A hundred names, OPT00 to OPT99: numbers below ten get a leading zero (i = 7 gives "OPT07"),
    // so the first row on screen reads "OPT00" as the first test expects.
    for (int i = 0; i < 100; ++i) script_->names.push_back(u"OPT" + std::u16string(i < 10 ? u"0" : u"") +
                                                         std::u16string(QString::number(i).toStdU16String()));
    // Static, so the name outlives SetUp; the value below is built from a raw pointer to it.
    static const char16_t kLast[] = u"Last";
    CFieldValue last(kLast, nullptr, FIELD_TYPE_DOUBLE, 0);
    last.SetDouble(1.25);
    // Every cell answers from this one record: a Last of 1.25 flagged as having a value.
    script_->record.Values().Add(last);
    script_->record.SetFlags(RECORD_FLAG_HAS_VALUE);
    ASSERT_TRUE(doc_.CreateEngine());
    // Kind 2, the same kind the view below is made with, so the view's only data column is Last.
    doc_.SetColumns(2, {"Last"});
    // The recording engine lists its names for every kind: no positions, no trade columns.
    doc_.SetDisplayPositionColumns(false);
    view_.SetDocument(&doc_);
    view_.resize(600, 360);
    view_.OnInitialUpdate();
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    // A first paint sends the starting symbol and column lists, so each test starts after them and
    // can clear the log to see only what follows.
    view_.Grid().viewport()->repaint();
  }

  DocumentTestApp app_;
  std::shared_ptr<EngineScript> script_ = std::make_shared<EngineScript>();
  // The engine and the test share one script, so the test reads the log the engine writes; script_
  // is declared before doc_ because doc_'s initializer uses it.
  CVelmoraDoc doc_{std::make_shared<RecordingEngineProvider>(script_), std::make_unique<StillTimer>()};
  CSingleGridView view_{2};
};

TEST_F(ActiveListsTest, APageScrollSendsOneNewSymbolListAndARepaintWithoutScrollingNone) {
  ASSERT_EQ(view_.ActiveSymbols().front(), "OPT00");
  ASSERT_EQ(view_.ActiveColumns(), (StringArray{"Last"}));
  // A repaint with nothing scrolled must send no new lists and must read all cells in one batched
  // call, with no single reads.
  script_->log.clear();
  view_.Grid().viewport()->repaint();
  EXPECT_EQ(Count(script_->log, "SetActiveSymbols"), 0);
  EXPECT_EQ(Count(script_->log, "SetActiveIndicators"), 0);
  EXPECT_EQ(Count(script_->log, "GetFieldValues"), 1) << "one round trip for the whole paint";
  EXPECT_EQ(Count(script_->log, "GetFieldValue("), 0);

  script_->log.clear();
  // A page step moves the top row past the header rows; the repaint after it must send the new
  // visible symbols exactly once.
  view_.Grid().verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  view_.Grid().viewport()->repaint();
  ASSERT_EQ(Count(script_->log, "SetActiveSymbols"), 1);
  const int top = view_.Grid().GetTopRow();
  EXPECT_GT(top, 2);
  EXPECT_EQ(view_.ActiveSymbols().front(), view_.Grid().GetValueRowCol(top, 0).toStdString());
  // The list holds one symbol per visible row: a top row of 12 and a bottom row of 25 would give
  // 14 symbols.
  EXPECT_EQ(static_cast<int>(view_.ActiveSymbols().size()), view_.Grid().VisibleRange().bottom - top + 1);
  EXPECT_EQ(Count(script_->log, "SetActiveIndicators"), 0) << "the same columns are on screen";
}

// Printing reads values too; each batched read it makes must be logged with "flag 1", and it must
// not change the on-screen symbol list.
TEST_F(ActiveListsTest, PrintedValuesAreReadBroughtUpToDate) {
  QTemporaryDir folder;
  QPdfWriter writer(folder.filePath(QStringLiteral("grid.pdf")));
  script_->log.clear();
  ASSERT_TRUE(view_.Grid().Print(writer));
  ASSERT_GE(Count(script_->log, "GetFieldValues"), 1);
  for (const std::string& line : script_->log) {
    if (line.rfind("GetFieldValues", 0) == 0) {
      EXPECT_NE(line.find("flag 1"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(Count(script_->log, "SetActiveSymbols"), 0) << "printing does not change what is on screen";
}

}  // namespace
