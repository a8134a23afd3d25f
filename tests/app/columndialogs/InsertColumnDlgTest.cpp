// The insert column dialog on the real engine, driven with the mouse: what "Available" and
// "Selected" hold, Add with the insertion point, Remove, the Move buttons' rules, edits and
// highlights kept across tab switches, OK handing the three lists to the document and the profile,
// Cancel handing none, and drops (as the drag-move and drop events a drag delivers: the offscreen
// platform runs no drag loop) taken only from the dialog's own drags.

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolTip>
#include <algorithm>

#include "app/columndialogs/ColumnLists.h"
#include "app/columndialogs/InsertColumnDlg.h"
#include "uikit/docview/Application.h"
#include "columns/base/ColumnKinds.h"
#include "tests/app/columndialogs/ColumnScreensSupport.h"

namespace {

using screens::Click;
using testmodal::ClickTab;
using testmodal::RunModal;

// Gathers the text of every row in row order, so a comparison with an expected list also checks
// the order.
QStringList Entries(const QListWidget* pList) {
  QStringList entries;
  for (int i = 0; i < pList->count(); ++i) entries << pList->item(i)->text();
  return entries;
}

QStringList Highlighted(const QListWidget* pList) {
  QStringList entries;
  for (int i = 0; i < pList->count(); ++i)
    if (pList->item(i)->isSelected()) entries << pList->item(i)->text();
  return entries;
}

// Returns the first row whose text equals the given text, or nullptr when no row matches. Callers
// assert on the nullptr before they use the row.
QListWidgetItem* Entry(QListWidget* pList, const char* text) {
  const QList<QListWidgetItem*> found = pList->findItems(QString::fromLatin1(text), Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.front();
}

// A click on the entry; with Ctrl it joins the highlighted ones.
void ClickEntry(QListWidget* pList, const char* text, Qt::KeyboardModifiers modifiers = {}) {
  // An ASSERT inside a void helper only returns from the helper, so a missing entry fails the test
  // without a click landing anywhere.
  QListWidgetItem* pItem = Entry(pList, text);
  ASSERT_NE(pItem, nullptr) << text;
  // The row must be scrolled into view first. Otherwise visualItemRect can lie outside the
  // viewport and the click would miss it.
  pList->scrollToItem(pItem);
  QTest::mouseClick(pList->viewport(), Qt::LeftButton, modifiers, pList->visualItemRect(pItem).center());
  // Lets the reactions queued by the click run, so the button and description checks that follow
  // see the new highlight.
  QApplication::processEvents();
}

// Each test opens the real engine's document and starts from the same three column groups set by
// SetUp.
class InsertColumnDlgTest : public ColumnScreensTest {
 protected:
  // Sets known columns for the asset and option groups. The position group keeps two names read
  // from the engine, so they stay valid names for that group.
  void SetUp() override {
    OpenRealEngineDocument();
    StringArray positions;
    ASSERT_TRUE(Doc().GetColumnNames(COLUMN_KIND_POSITION, positions, false));
    // At least two position names are needed because m_positions takes the first two.
    ASSERT_GE(positions.size(), 2u);
    m_positions = {positions[0], positions[1]};
    Doc().SetColumns(COLUMN_KIND_ASSET, {"Last", "Bid", "Ask"});
    Doc().SetColumns(COLUMN_KIND_OPTION, {"Strike", "Bid"});
    Doc().SetColumns(COLUMN_KIND_POSITION, m_positions);
  }

  // Runs the dialog on the first kind; drive gets it once it is up.
  int Run(int nFirstKind, const std::function<void(CInsertColumnDlg&)>& drive) {
    // RunModal calls DoModal and runs drive once the dialog is up; Run returns DoModal's result,
    // IDOK or IDCANCEL.
    CInsertColumnDlg dialog(nFirstKind, &Doc());
    return RunModal([&] { return dialog.DoModal(); }, [&](QDialog&) { drive(dialog); });
  }

  // Reads the profile entry the dialog writes on OK. The key is "Columns " followed by the kind
  // less one, and each name is followed by "|". For example, Last and Ask give "Last|Ask|".
  static std::string Profile(int nKind) {
    return AfxGetProfile()->GetProfileString("Doc Defaults", "Columns " + std::to_string(nKind - 1));
  }

  // The two engine position names that SetUp stored, used as the expected position group after OK
  // or Cancel.
  StringArray m_positions;
};

// Opening on the option kind puts tab 1 in front. Each group's shown columns must appear in
// "Selected" and be absent from "Available".
TEST_F(InsertColumnDlgTest, OpensOnTheFirstKindWithTheShownColumnsSelectedAndNeverAvailable) {
  Run(COLUMN_KIND_OPTION, [&](CInsertColumnDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Insert Column");
    ASSERT_EQ(dialog.Tabs()->count(), 3);
    EXPECT_EQ(dialog.Tabs()->tabText(0), "Asset");
    EXPECT_EQ(dialog.Tabs()->tabText(1), "Options");
    EXPECT_EQ(dialog.Tabs()->tabText(2), "Positions");
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 1);
    // Tab 1 is checked first just as the dialog opened, then tab 0 after a click, so both the
    // opening state and a switch are covered.
    for (int nTab : {1, 0}) {
      if (nTab == 0) ClickTab(dialog, 0);
      const QStringList selected = Entries(dialog.SelectedList());
      const QStringList available = Entries(dialog.AvailableList());
      EXPECT_EQ(selected, nTab == 1 ? QStringList({"Strike", "Bid"}) : QStringList({"Last", "Bid", "Ask"}));
      for (const QString& name : selected) EXPECT_FALSE(available.contains(name)) << name.toStdString();
      // std::is_sorted uses QString's operator<, which compares UTF-16 code units, not locale
      // order.
      EXPECT_TRUE(std::is_sorted(available.begin(), available.end())) << "in name order";
      EXPECT_TRUE(available.contains("Volume"));
    }
    // Nothing is highlighted on opening, so neither Add nor Remove has anything to act on.
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
    Click(dialog, "Cancel");
  });
}

TEST_F(InsertColumnDlgTest, TwoEntriesAddedAtOnceStandReversedBeforeTheInsertionPoint) {
  Run(COLUMN_KIND_ASSET, [&](CInsertColumnDlg& dialog) {
    CColumnList* pAvailable = dialog.AvailableList();
    // Highlighting Bid, at row 1 of "Selected", sets the insertion point before it.
    ClickEntry(dialog.SelectedList(), "Bid");
    ClickEntry(pAvailable, "RSI");
    ClickEntry(pAvailable, "Volume", Qt::ControlModifier);
    EXPECT_EQ(Highlighted(pAvailable), QStringList({"RSI", "Volume"}));
    const QStringList before = Entries(pAvailable);
    // Volume sorts after RSI, so its old row is the lower of the two taken entries.
    const int nVolume = static_cast<int>(before.indexOf("Volume"));
    ASSERT_TRUE(dialog.AddButton()->isEnabled());
    Click(dialog, "Add");
    // RSI and Volume go in before Bid, in the reverse of their order in "Available".
    EXPECT_EQ(Entries(dialog.SelectedList()), QStringList({"Last", "Volume", "RSI", "Bid", "Ask"}));
    // The entry that now stands where the last one taken stood is highlighted (two left above it).
    QStringList after = before;
    after.removeAll("RSI");
    after.removeAll("Volume");
    EXPECT_EQ(Entries(pAvailable), after);
    // Both taken rows stood at or above Volume's row, so the row that followed Volume moves up two
    // rows, to nVolume - 1. For [A, RSI, B, Volume, C], nVolume is 3 and after is [A, B, C], so C
    // at index 2 is highlighted. If Volume was last, min clamps to the last remaining entry.
    const int nNext = std::min(nVolume - 1, static_cast<int>(after.size()) - 1);
    EXPECT_EQ(Highlighted(pAvailable), QStringList({after[nNext]}));

    // A double click adds too; with nothing highlighted in "Selected" it goes to the end.
    dialog.SelectedList()->clearSelection();
    // With no highlight in "Selected", a double-click must add at the end.
    QListWidgetItem* pMacd = Entry(pAvailable, "MACD");
    ASSERT_NE(pMacd, nullptr);
    pAvailable->scrollToItem(pMacd);
    const QPoint point = pAvailable->visualItemRect(pMacd).center();
    // The plain click first leaves MACD as the only highlighted entry when the double click lands.
    QTest::mouseClick(pAvailable->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(pAvailable->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(Entries(dialog.SelectedList()).back(), "MACD");
    Click(dialog, "Cancel");
  });
  // Cancel was clicked, so the document must still hold the group SetUp gave it.
  EXPECT_EQ(Doc().GetColumns(COLUMN_KIND_ASSET), (StringArray{"Last", "Bid", "Ask"})) << "Cancel changed nothing";
}

TEST_F(InsertColumnDlgTest, MoveButtonsFollowTheirRules) {
  // Moving Average is the one entry here with inputs, which the Inputs button checks depend on.
  Doc().SetColumns(COLUMN_KIND_ASSET, {"Last", "Bid", "Moving Average"});
  Run(COLUMN_KIND_ASSET, [&](CInsertColumnDlg& dialog) {
    CSelectedColumnList* pSelected = dialog.SelectedList();
    ClickEntry(pSelected, "Last");
    EXPECT_FALSE(dialog.MoveUpButton()->isEnabled()) << "the first entry";
    EXPECT_TRUE(dialog.MoveDownButton()->isEnabled());
    // Last has no inputs, so Inputs stays disabled.
    EXPECT_FALSE(dialog.InputsButton()->isEnabled()) << "the last price has no inputs";
    EXPECT_FALSE(dialog.DescriptionBox()->toPlainText().isEmpty()) << "the focused list's entry is described";
    Click(dialog, "Move Down");
    EXPECT_EQ(Entries(pSelected), QStringList({"Bid", "Last", "Moving Average"}));
    // The moved entry stays highlighted, so another Move Down acts on it again.
    EXPECT_EQ(Highlighted(pSelected), QStringList({"Last"}));
    EXPECT_TRUE(dialog.MoveUpButton()->isEnabled());
    EXPECT_TRUE(dialog.MoveDownButton()->isEnabled());
    Click(dialog, "Move Down");
    EXPECT_EQ(Entries(pSelected), QStringList({"Bid", "Moving Average", "Last"}));
    // Last is now the last row, so Move Down disables.
    EXPECT_FALSE(dialog.MoveDownButton()->isEnabled()) << "the last entry";
    ClickEntry(pSelected, "Moving Average");
    EXPECT_TRUE(dialog.InputsButton()->isEnabled()) << "the average has its price and length";
    Click(dialog, "Move Up");
    EXPECT_EQ(Entries(pSelected), QStringList({"Moving Average", "Bid", "Last"}));
    // With two entries highlighted, Move and Inputs need exactly one and disable, while Remove
    // still acts on both.
    ClickEntry(pSelected, "Bid", Qt::ControlModifier);
    EXPECT_FALSE(dialog.MoveUpButton()->isEnabled()) << "two entries highlighted";
    EXPECT_FALSE(dialog.MoveDownButton()->isEnabled());
    EXPECT_FALSE(dialog.InputsButton()->isEnabled());
    EXPECT_TRUE(dialog.RemoveButton()->isEnabled());
    Click(dialog, "Cancel");
  });
}

// Whatever button was pressed last, the box describes the entry that is highlighted: after Add the
// next "Available" entry, after Remove the one highlighted still, after a move the moved one.
TEST_F(InsertColumnDlgTest, TheDescriptionIsAlwaysThatOfTheHighlightedEntry) {
  // Returns the engine's own description for an option column. Comparing against it checks the
  // box's text without fixing its wording.
  const auto described = [this](const QString& name) {
    std::string description;
    const std::string column = name.toStdString();
    EXPECT_TRUE(Doc().GetColumnDescription(COLUMN_KIND_OPTION, column.c_str(), description)) << column;
    return description;
  };
  Run(COLUMN_KIND_OPTION, [&](CInsertColumnDlg& dialog) {
    CColumnList* pAvailable = dialog.AvailableList();
    const QPlainTextEdit* pBox = dialog.DescriptionBox();
    ClickEntry(pAvailable, "Ask");
    EXPECT_EQ(pBox->toPlainText().toStdString(), described("Ask"));
    Click(dialog, "Add");
    // Add leaves exactly one "Available" entry highlighted, the one that came after Ask.
    ASSERT_EQ(Highlighted(pAvailable).size(), 1);
    const QString next = Highlighted(pAvailable).front();
    // If the next entry had the same description as Ask, the check below could not tell the two
    // apart.
    ASSERT_NE(described(next), described("Ask")) << "the two must be told apart by their descriptions";
    EXPECT_EQ(pBox->toPlainText().toStdString(), described(next)) << "highlighted: " << next.toStdString();

    ClickEntry(dialog.SelectedList(), "Bid");
    EXPECT_EQ(pBox->toPlainText().toStdString(), described("Bid"));
    Click(dialog, "Remove");
    // Remove leaves nothing highlighted in "Selected", so the box must fall back to the highlight
    // still held in "Available".
    EXPECT_TRUE(Highlighted(dialog.SelectedList()).isEmpty());
    EXPECT_EQ(Highlighted(pAvailable), QStringList({next}));
    EXPECT_EQ(pBox->toPlainText().toStdString(), described(next)) << "Bid is gone from the list that was used";

    ClickEntry(dialog.SelectedList(), "Strike");
    Click(dialog, "Move Down");
    // Strike stays highlighted after moving, so the box keeps describing it.
    EXPECT_EQ(Highlighted(dialog.SelectedList()), QStringList({"Strike"}));
    EXPECT_EQ(pBox->toPlainText().toStdString(), described("Strike"));
    Click(dialog, "Cancel");
  });
}

TEST_F(InsertColumnDlgTest, EditsSurviveTabSwitchesAndOkGivesTheDocumentAndTheProfileTheThreeLists) {
  const int nResult = Run(COLUMN_KIND_ASSET, [&](CInsertColumnDlg& dialog) {
    ClickEntry(dialog.SelectedList(), "Bid");
    Click(dialog, "Remove");
    EXPECT_EQ(Entries(dialog.SelectedList()), QStringList({"Last", "Ask"}));
    EXPECT_TRUE(Entries(dialog.AvailableList()).contains("Bid")) << "the removed column is available again";
    ClickEntry(dialog.SelectedList(), "Ask");
    ClickEntry(dialog.AvailableList(), "Volume");

    // Switching tabs must keep the asset edits and load the option group's own lists.
    ClickTab(dialog, 1);
    EXPECT_EQ(Entries(dialog.SelectedList()), QStringList({"Strike", "Bid"}));
    EXPECT_TRUE(dialog.DescriptionBox()->toPlainText().isEmpty()) << "the box was cleared on leaving the tab";
    ClickEntry(dialog.SelectedList(), "Strike");
    // This edit is on a second tab; OK must store it as well.
    Click(dialog, "Remove");

    ClickTab(dialog, 0);
    EXPECT_EQ(Entries(dialog.SelectedList()), QStringList({"Last", "Ask"}));
    EXPECT_EQ(Highlighted(dialog.SelectedList()), QStringList({"Ask"}));
    EXPECT_EQ(Highlighted(dialog.AvailableList()), QStringList({"Volume"}));
    ClickTab(dialog, 1);
    // Strike was removed on this tab earlier, so only Bid remains.
    EXPECT_EQ(Entries(dialog.SelectedList()), QStringList({"Bid"}));
    Click(dialog, "OK");
  });
  // OK hands over all three groups, including the untouched position group, to the document and to
  // the profile.
  EXPECT_EQ(nResult, prompt::IDOK);
  EXPECT_EQ(Doc().GetColumns(COLUMN_KIND_ASSET), (StringArray{"Last", "Ask"}));
  EXPECT_EQ(Doc().GetColumns(COLUMN_KIND_OPTION), (StringArray{"Bid"}));
  // The position group was never edited but must come back unchanged, not emptied.
  EXPECT_EQ(Doc().GetColumns(COLUMN_KIND_POSITION), m_positions);
  EXPECT_EQ(Profile(COLUMN_KIND_ASSET), "Last|Ask|");
  EXPECT_EQ(Profile(COLUMN_KIND_OPTION), "Bid|");
  EXPECT_EQ(Profile(COLUMN_KIND_POSITION), m_positions[0] + "|" + m_positions[1] + "|");
}

// Edits on two tabs followed by Cancel must change neither the document nor the profile.
TEST_F(InsertColumnDlgTest, CancelAfterEditsOnSeveralTabsChangesNoGroup) {
  const int nResult = Run(COLUMN_KIND_ASSET, [&](CInsertColumnDlg& dialog) {
    ClickEntry(dialog.SelectedList(), "Last");
    Click(dialog, "Remove");
    ClickTab(dialog, 2);
    // The position name comes from the engine, so the entry is found by that name.
    ClickEntry(dialog.SelectedList(), m_positions[0].c_str());
    Click(dialog, "Remove");
    Click(dialog, "Cancel");
  });
  // The profile still holds the asset group as SetUp gave it: each name followed by "|".
  EXPECT_EQ(nResult, prompt::IDCANCEL);
  EXPECT_EQ(Doc().GetColumns(COLUMN_KIND_ASSET), (StringArray{"Last", "Bid", "Ask"}));
  EXPECT_EQ(Doc().GetColumns(COLUMN_KIND_POSITION), m_positions);
  EXPECT_EQ(Profile(COLUMN_KIND_ASSET), "Last|Bid|Ask|");
}

// Hands the dialog the events a drag delivers at a point of "Selected" (in its viewport); true when
// the dialog allowed a drop there. The events go to the dialog's own handler: without a running drag
// the application object passes no drag event on.
bool DragOver(CInsertColumnDlg& dialog, const QMimeData& data, QPoint inSelected) {
  // The event goes to the dialog, so the point is mapped from the "Selected" viewport into the
  // dialog's coordinates.
  const QPoint point = dialog.SelectedList()->viewport()->mapTo(&dialog, inSelected);
  QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
  // The event is cleared first, so isAccepted reports only what the dialog's handler decided.
  move.ignore();
  // QWidget::event is protected, but calling it through QObject& reaches the dialog's override by
  // virtual dispatch.
  static_cast<QObject&>(dialog).event(&move);
  return move.isAccepted();
}

bool Drop(CInsertColumnDlg& dialog, const QMimeData& data, QPoint inSelected) {
  // Same mapping and clearing as DragOver, for the drop itself.
  const QPoint point = dialog.SelectedList()->viewport()->mapTo(&dialog, inSelected);
  QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
  drop.ignore();
  static_cast<QObject&>(dialog).event(&drop);
  return drop.isAccepted();
}

TEST_F(InsertColumnDlgTest, ADropOnAnEntrysLowerHalfInsertsAfterItAndAForeignDropIsRefused) {
  Run(COLUMN_KIND_ASSET, [&](CInsertColumnDlg& dialog) {
    CSelectedColumnList* pSelected = dialog.SelectedList();
    ClickEntry(dialog.AvailableList(), "RSI");
    const QRect bid = pSelected->visualItemRect(Entry(pSelected, "Bid"));
    // Both points lie one pixel inside Bid's row: one near its bottom edge, one near its top edge.
    const QPoint lowerHalf(bid.center().x(), bid.bottom() - 1);
    const QPoint upperHalf(bid.center().x(), bid.top() + 1);

    // MakeDragData's result is owned here and freed by the unique_ptr.
    std::unique_ptr<QMimeData> own(dialog.MakeDragData());
    ASSERT_TRUE(DragOver(dialog, *own, upperHalf));
    // Row 1 is Bid. An upper-half point puts the mark before that row.
    EXPECT_EQ(pSelected->InsertMarkRow(), 1);
    EXPECT_FALSE(pSelected->InsertMarkAfter());
    EXPECT_EQ(pSelected->InsertMarkLine().y1(), bid.top()) << "the mark runs along the entry's top";
    ASSERT_TRUE(DragOver(dialog, *own, lowerHalf));
    EXPECT_EQ(pSelected->InsertMarkRow(), 1);
    EXPECT_TRUE(pSelected->InsertMarkAfter());
    // The lower-half mark runs along the row's bottom edge, inset 2 px at each end.
    EXPECT_EQ(pSelected->InsertMarkLine(), QLine(bid.left() + 2, bid.bottom(), bid.right() - 2, bid.bottom()));

    // Over "Available" no drop is allowed and the mark goes.
    const QPoint overAvailable =
        pSelected->viewport()->mapFrom(&dialog, dialog.AvailableList()->viewport()->mapTo(&dialog, QPoint(5, 5)));
    // DragOver takes coordinates in the "Selected" viewport, so the point (5, 5) of "Available" is
    // mapped through the dialog into them.
    EXPECT_FALSE(DragOver(dialog, *own, overAvailable));
    EXPECT_EQ(pSelected->InsertMarkRow(), -1);

    // Data from another source, even in the dialog's own format, is refused.
    QMimeData foreign;
    // The format is right but the bytes were not made by the dialog, so both the drag-over and the
    // drop must refuse them.
    foreign.setData(QString::fromLatin1(CInsertColumnDlg::kDragFormat), QByteArray("0123456789abcdef"));
    foreign.setText(QStringLiteral("RSI"));
    EXPECT_FALSE(DragOver(dialog, foreign, lowerHalf));
    EXPECT_EQ(pSelected->InsertMarkRow(), -1);
    EXPECT_FALSE(Drop(dialog, foreign, lowerHalf));
    // The refused drop leaves "Selected" as it was.
    EXPECT_EQ(Entries(pSelected), QStringList({"Last", "Bid", "Ask"}));

    ASSERT_TRUE(DragOver(dialog, *own, lowerHalf));
    // A real drop follows a drag-over, and the drop removes the mark once RSI is inserted after
    // Bid.
    EXPECT_TRUE(Drop(dialog, *own, lowerHalf));
    EXPECT_EQ(Entries(pSelected), QStringList({"Last", "Bid", "RSI", "Ask"}));
    EXPECT_EQ(pSelected->InsertMarkRow(), -1);
    EXPECT_FALSE(Entries(dialog.AvailableList()).contains("RSI"));

    // Below the last entry: no mark, and the dropped entry goes to the end.
    ClickEntry(dialog.AvailableList(), "Volume");
    // A point 20 px below the last row's bottom lies under every entry.
    const QPoint belowAll(5, pSelected->visualItemRect(pSelected->item(pSelected->count() - 1)).bottom() + 20);
    ASSERT_TRUE(DragOver(dialog, *own, belowAll));
    EXPECT_EQ(pSelected->InsertMarkRow(), -1);
    EXPECT_TRUE(Drop(dialog, *own, belowAll));
    // With no row under the point, Volume goes to the end.
    EXPECT_EQ(Entries(pSelected), QStringList({"Last", "Bid", "RSI", "Ask", "Volume"}));
    Click(dialog, "Cancel");
  });
}

TEST_F(InsertColumnDlgTest, AnEntrysTipIsItsDescriptionUnderTheTitle) {
  std::string description;
  ASSERT_TRUE(Doc().GetColumnDescription(COLUMN_KIND_ASSET, "Bid", description));
  ASSERT_FALSE(description.empty());
  Run(COLUMN_KIND_ASSET, [&](CInsertColumnDlg& dialog) {
    CSelectedColumnList* pSelected = dialog.SelectedList();
    const QPoint point = pSelected->visualItemRect(Entry(pSelected, "Bid")).center();
    // The tooltip request is sent straight to the viewport, where the list takes it. Its global
    // position is the same point mapped to the screen.
    QHelpEvent help(QEvent::ToolTip, point, pSelected->viewport()->mapToGlobal(point));
    QApplication::sendEvent(pSelected->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("Indicator Description"));
    // The description is compared HTML-escaped, as it appears in the tip's rich text.
    EXPECT_TRUE(QToolTip::text().contains(QString::fromStdString(description).toHtmlEscaped()));
    // Hides the tip so it does not stay visible into later tests.
    QToolTip::hideText();
    Click(dialog, "Cancel");
  });
}

}  // namespace
