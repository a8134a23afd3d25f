// A grid in a dialog tells its parent of every editing event with the grid's id, row and column;
// a parent that answers nonzero to an asking event refuses it, one that takes no notifications
// allows everything.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <set>

#include "uikit/grid/NotifyGridWnd.h"

namespace {

// A parent widget that also takes grid notifications: it records each notification and id, and
// answers 1 to the codes in refused and 0 to all others.
class AnsweringParent : public QWidget, public IGridNotifyTarget {
 public:
  std::set<unsigned> refused;  // codes answered 1
  std::vector<NMGRIDCELL> received;
  std::vector<unsigned> ids;
  long OnGridNotify(unsigned id, const NMGRIDCELL& notification) override {
    received.push_back(notification);
    ids.push_back(id);
    return refused.count(notification.code) ? 1 : 0;
  }
  std::vector<unsigned> Codes() const {
    std::vector<unsigned> codes;
    for (const NMGRIDCELL& n : received) codes.push_back(n.code);
    return codes;
  }
};

// Gives the grid id 1016, 6 rows and 4 columns, an edit control in every cell through the standard
// style, and "1.5" in (3, 2).
void MakeEditable(CNotifyGridWnd& grid) {
  grid.SetDlgCtrlID(1016);
  grid.resize(400, 200);
  grid.SetRowCount(6);
  grid.SetColCount(4);
  grid.SetColWidth(0, 70);
  grid.StandardStyle().SetControl(EGridControl::Edit);
  grid.SetValueRowCol(3, 2, QStringLiteral("1.5"));
}

// Edits cell (3, 2) with the keyboard: F2, a new text, Enter.
void EditCell(CNotifyGridWnd& grid) {
  grid.SetCurrentCell(3, 2);
  QTest::keyClick(&grid, Qt::Key_F2);
  // When F2 opens no editor, as when starting is refused, nothing is typed and the value stays
  // "1.5".
  if (grid.Editor() == nullptr) return;
  grid.Editor()->selectAll();
  QTest::keyClicks(grid.Editor(), "2.25");
  QTest::keyClick(grid.Editor(), Qt::Key_Return);
}

TEST(NotifyGridWnd, EachAskingCodeIsRefusedByAParentAnsweringOne) {
  struct Case {
    unsigned refusedCode;
    bool stillEditing;
    const char* value;
  };
  const Case cases[] = {
      {0, false, "2.25"},                      // nothing refused
      {GRIDN_STARTEDITING, false, "1.5"},      // never started
      {GRIDN_VALIDATECELL, true, "1.5"},       // value rejected, the cell stays in editing
      {GRIDN_ENDEDITING, true, "1.5"},         // end of editing refused
  };
  // A new parent and grid for each case, so no answer carries over.
  for (const Case& c : cases) {
    AnsweringParent parent;
    parent.refused = {c.refusedCode};
    CNotifyGridWnd grid(&parent);
    MakeEditable(grid);
    parent.show();
    EditCell(grid);
    EXPECT_EQ(grid.IsEditing(), c.stillEditing) << c.refusedCode;
    EXPECT_EQ(grid.GetValueRowCol(3, 2), QString::fromLatin1(c.value)) << c.refusedCode;
  }
}

TEST(NotifyGridWnd, NotificationsCarryTheGridIdRowAndColumnInEventOrder) {
  AnsweringParent parent;
  CNotifyGridWnd grid(&parent);
  MakeEditable(grid);
  parent.show();
  EditCell(grid);
  // One modify notification per typed character of "2.25", then validation and the end of editing.
  const std::vector<unsigned> expected = {GRIDN_INITCURRENTCELL, GRIDN_MOVEDCURRENTCELL, GRIDN_STARTEDITING,
                                          GRIDN_MODIFYCELL,      GRIDN_MODIFYCELL,       GRIDN_MODIFYCELL,
                                          GRIDN_MODIFYCELL,      GRIDN_VALIDATECELL,     GRIDN_ENDEDITING};
  EXPECT_EQ(parent.Codes(), expected);
  // Every notification names the sending grid, its id 1016 and cell (3, 2), the current cell
  // EditCell set.
  for (std::size_t i = 0; i < parent.received.size(); ++i) {
    EXPECT_EQ(parent.received[i].hwndFrom, &grid);
    EXPECT_EQ(parent.received[i].idFrom, 1016u);
    EXPECT_EQ(parent.ids[i], 1016u) << "the id comes with the call too";
    EXPECT_EQ(parent.received[i].row, 3u);
    EXPECT_EQ(parent.received[i].column, 2u);
  }
  EXPECT_EQ(grid.GetValueRowCol(3, 2), QStringLiteral("2.25"));

  parent.received.clear();
  parent.refused = {GRIDN_CANCELEDITING};
  // F2 opens the editor on (3, 2) again; the first Escape is refused, the second cancels.
  QTest::keyClick(&grid, Qt::Key_F2);
  QTest::keyClick(grid.Editor(), Qt::Key_Escape);
  EXPECT_TRUE(grid.IsEditing()) << "the parent refused the cancel";
  parent.refused.clear();
  QTest::keyClick(grid.Editor(), Qt::Key_Escape);
  EXPECT_FALSE(grid.IsEditing());
  // Each Escape asks to cancel; only the allowed one is followed by the canceled notification.
  EXPECT_EQ(parent.Codes(), (std::vector<unsigned>{GRIDN_STARTEDITING, GRIDN_CANCELEDITING, GRIDN_CANCELEDITING,
                                                   GRIDN_CANCELEDEDITING}));

  parent.received.clear();
  // Delete on the current cell asks first; the refused one leaves "2.25", the allowed one empties
  // the cell.
  parent.refused = {GRIDN_DELETECELL};
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_EQ(grid.GetValueRowCol(3, 2), QStringLiteral("2.25")) << "the deletion was refused";
  parent.refused.clear();
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_EQ(grid.GetValueRowCol(3, 2), QString());
}

// A plain widget parent without the notification interface, so every asking event goes through.
TEST(NotifyGridWnd, AParentWithoutNotificationsAllowsEveryEvent) {
  QWidget parent;
  CNotifyGridWnd grid(&parent);
  MakeEditable(grid);
  parent.show();
  EditCell(grid);
  EXPECT_FALSE(grid.IsEditing());
  EXPECT_EQ(grid.GetValueRowCol(3, 2), QStringLiteral("2.25"));
}

}  // namespace
