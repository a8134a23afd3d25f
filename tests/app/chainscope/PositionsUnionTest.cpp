// Several views of one document show positions (the Chainscope's section and each Spreadfinder
// result tab, a positions view without the summary row): what reaches the engine as the positions
// on screen is the union of all of them, so one view's paint never deactivates what another shows.

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "app/chainscope/PositionsView.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/grid/SingleGridWnd.h"
#include "engine/values/FieldValue.h"
#include "engine/values/ValueRecord.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingEngine.h"

namespace {

class PositionsUnion : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char16_t* name : {u"P1", u"P2", u"P3", u"P4", u"P5", u"P6"}) script_->names.push_back(name);
    static const char16_t kId[] = u"Position ID";
    CFieldValue id(kId, nullptr, FIELD_TYPE_STRING, 0);
    id.SetString(u"7");
    script_->record.Values().Add(id);
    script_->record.SetFlags(RECORD_FLAG_HAS_VALUE);
    ASSERT_TRUE(doc_.CreateEngine());
    doc_.SetColumns(3, {"Position ID"});
    result_.SetSummaryRow(false);
    Show(section_, 600, 400);
  }
  void Show(CPositionsView& view, int width, int height) {
    view.SetDocument(&doc_);
    view.resize(width, height);
    view.OnInitialUpdate();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Grid().viewport()->repaint();
  }
  // The last list of active positions the engine got.
  std::string LastSent() const {
    for (auto entry = script_->log.rbegin(); entry != script_->log.rend(); ++entry)
      if (entry->rfind("SetActiveSymbols(3, ", 0) == 0) return *entry;
    return {};
  }

  DocumentTestApp app_;
  std::shared_ptr<EngineScript> script_ = std::make_shared<EngineScript>();
  CVelmoraDoc doc_{std::make_shared<RecordingEngineProvider>(script_), std::make_unique<StillTimer>()};
  CPositionsView section_;
  CPositionsView result_;
};

TEST_F(PositionsUnion, APaintOfASmallResultTabKeepsTheSectionsPositionsActive) {
  ASSERT_EQ(section_.ActiveSymbols(), (StringArray{"P1", "P2", "P3", "P4", "P5", "P6"}));
  EXPECT_EQ(section_.Grid().GetRowCount(), 2 + 6 + 1) << "the section has its summary row";
  EXPECT_EQ(LastSent(), "SetActiveSymbols(3, [P1|P2|P3|P4|P5|P6])");

  // The result tab has room for two rows and no summary row.
  Show(result_, 600, 20 + 4 * result_.Grid().GetDefaultRowHeight());
  EXPECT_EQ(result_.Grid().GetRowCount(), 2 + 6);
  ASSERT_EQ(result_.ActiveSymbols(), (StringArray{"P1", "P2"}));
  EXPECT_EQ(LastSent(), "SetActiveSymbols(3, [P1|P2|P3|P4|P5|P6])") << "the union, not the tab's two";

  // The section scrolled down shows its last positions (and the summary row, which is no symbol).
  section_.resize(600, 20 + 6 * section_.Grid().GetDefaultRowHeight() + 25);
  section_.Grid().SetTopRow(5);
  section_.Grid().viewport()->repaint();
  const StringArray shown = section_.ActiveSymbols();
  ASSERT_FALSE(shown.empty());
  ASSERT_EQ(shown.back(), "P6");
  ASSERT_NE(shown.front(), "P1");
  std::string expected = "SetActiveSymbols(3, [";
  for (const std::string& name : shown) expected += name + "|";
  EXPECT_EQ(LastSent(), expected + "P1|P2])") << "the section's first, in the document's view order";
}

}  // namespace
