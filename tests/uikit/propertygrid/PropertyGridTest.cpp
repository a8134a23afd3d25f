// The property grid as a user works it: every item kind shows its value, a click on a value, F2 or
// typing starts editing, Enter or leaving the editor commits, Esc puts the value back, a pick from a
// drop-down commits at once, and the description pane follows the selected row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "uikit/propertygrid/PropertyGrid.h"

namespace {

using Kind = CPropertyGrid::ItemKind;

// Builds one "General" category with one item of each kind, expands it and records each commit by
// caption. It then shows and activates the window, because Editor() reads the application's focus
// widget, and the tests find the open editor through it.
class PropertyGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pGrid = std::make_unique<CPropertyGrid>();
    m_pGrid->resize(320, 300);
    QTreeWidgetItem* pGeneral = m_pGrid->AddCategory(QStringLiteral("General"));
    m_pGrid->AddItem(pGeneral, Kind::kNumber, QStringLiteral("Branches"), QStringLiteral("10"),
                     QStringLiteral("Number of calculation branches"));
    m_pGrid->AddItem(pGeneral, Kind::kText, QStringLiteral("Rate"), QStringLiteral("4.500000"),
                     QStringLiteral("The risk-free rate"));
    m_pGrid->AddItem(pGeneral, Kind::kChoice, QStringLiteral("Price"), QStringLiteral("Close"),
                     QStringLiteral("Which price"), {QStringLiteral("High"), QStringLiteral("Open"),
                                                     QStringLiteral("Low"), QStringLiteral("Close")});
    m_pGrid->AddBoolItem(pGeneral, QStringLiteral("Euro"), true, QStringLiteral("European exercise"));
    m_pGrid->ExpandCategory(pGeneral);
    // Each commit appends the item's caption, so a test checks both how many commits happened and
    // for which rows, in order.
    m_pGrid->SetCommitHandler([this](QTreeWidgetItem* pItem) { m_commits.push_back(CPropertyGrid::Caption(pItem)); });
    m_pGrid->show();
    // A fatal failure in SetUp stops the test before its body runs, so no test goes on without an
    // exposed, active window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pGrid.get()));
    m_pGrid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pGrid.get()));
  }

  QTreeWidgetItem* Item(const char* caption) { return m_pGrid->FindItem(QString::fromLatin1(caption)); }
  QTreeWidget* Tree() { return m_pGrid->Tree(); }
  // An editor takes keyboard focus when it opens, so the focus widget is taken to be the open
  // editor; it is nullptr when nothing has focus.
  QWidget* Editor() { return QApplication::focusWidget(); }

  // The open drop-down editor: focused itself, or through its text.
  QComboBox* ComboEditor() {
    QWidget* pFocus = Editor();
    // A non-editable combo holds focus itself. An editable one passes focus to its line edit,
    // whose parent is the combo, so the second branch looks one level up.
    if (auto* pCombo = qobject_cast<QComboBox*>(pFocus)) return pCombo;
    return pFocus != nullptr ? qobject_cast<QComboBox*>(pFocus->parentWidget()) : nullptr;
  }

  void ClickValue(const char* caption) {
    // Clicks the centre of the value cell, not the caption cell, because a click on the value is
    // what opens the editor.
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, m_pGrid->ValueRect(Item(caption)).center());
  }

  std::vector<QString> m_commits;  // outlives the grid, which may commit an open editor as it goes
  std::unique_ptr<CPropertyGrid> m_pGrid;
};

TEST_F(PropertyGridTest, ShowsEachKindsValueUnderItsBoldCategory) {
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  const QTreeWidgetItem* pGeneral = Tree()->topLevelItem(0);
  EXPECT_EQ(pGeneral->text(0), "General");
  EXPECT_TRUE(pGeneral->font(0).bold());
  EXPECT_TRUE(pGeneral->isExpanded());
  ASSERT_EQ(pGeneral->childCount(), 4);
  // Pairs each caption with the text it should show; the bool item added as true shows "True".
  const std::vector<std::pair<const char*, const char*>> shown = {
      {"Branches", "10"}, {"Rate", "4.500000"}, {"Price", "Close"}, {"Euro", "True"}};
  for (const auto& [caption, value] : shown) {
    ASSERT_NE(Item(caption), nullptr) << caption;
    EXPECT_EQ(CPropertyGrid::ItemText(Item(caption)), value) << caption;
  }
  EXPECT_TRUE(CPropertyGrid::ItemBool(Item("Euro")));
  // FindItem searches items only, so the category's caption finds nothing, just as an unknown
  // caption does.
  EXPECT_EQ(m_pGrid->FindItem(QStringLiteral("General")), nullptr) << "a category is no item";
  EXPECT_EQ(m_pGrid->FindItem(QStringLiteral("Nothing")), nullptr);
}

TEST_F(PropertyGridTest, AClickOnTheValueEditsItAndEnterCommits) {
  ClickValue("Branches");
  auto* pEdit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(pEdit, nullptr) << "the click opened an editor";
  EXPECT_EQ(pEdit->text(), "10");
  EXPECT_EQ(pEdit->selectedText(), "10") << "the whole value is selected, so typing replaces it";
  // The whole value is selected, so "12abc" replaces "10" rather than being appended to it.
  QTest::keyClicks(pEdit, QStringLiteral("12abc"));
  QTest::keyClick(pEdit, Qt::Key_Return);
  QApplication::processEvents();  // the editor commits once the key has been handled
  EXPECT_EQ(CPropertyGrid::ItemText(Item("Branches")), "12abc") << "the text as typed";
  EXPECT_EQ(m_commits, std::vector<QString>{QStringLiteral("Branches")});
}

TEST_F(PropertyGridTest, F2AndTypingStartEditingAndEscPutsTheValueBack) {
  m_pGrid->SelectItem(Item("Rate"));
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_F2);
  auto* pEdit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(pEdit, nullptr) << "F2 opened the value's editor (the caption cell was current)";
  QTest::keyClicks(pEdit, QStringLiteral("7"));
  QTest::keyClick(pEdit, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(CPropertyGrid::ItemText(Item("Rate")), "4.500000");
  // Esc restores "4.500000" and sends no commit, so the log is still empty when the typing part of
  // the test starts.
  EXPECT_TRUE(m_commits.empty());

  Tree()->setFocus();
  // The key both opens the editor and becomes its first character, so "5" followed by ".25" gives
  // "5.25" with no trace of the old value.
  QTest::keyClick(Tree(), Qt::Key_5);
  pEdit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(pEdit, nullptr) << "typing opened the editor";
  QTest::keyClicks(pEdit, QStringLiteral(".25"));
  EXPECT_EQ(pEdit->text(), "5.25") << "what was typed replaced the value";
  // Leaving the editor commits: the user clicks another row.
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(Item("Branches")).center());
  EXPECT_EQ(CPropertyGrid::ItemText(Item("Rate")), "5.25");
  // Only "Rate" appears, once: the earlier Esc added nothing, and the click on "Branches" only
  // selected that row.
  EXPECT_EQ(m_commits, std::vector<QString>{QStringLiteral("Rate")});
}

TEST_F(PropertyGridTest, AChoiceTakesAPickFromItsListOrTypedText) {
  ClickValue("Price");
  QComboBox* pCombo = ComboEditor();
  ASSERT_NE(pCombo, nullptr) << "the choice's editor is an editable list";
  ASSERT_TRUE(pCombo->isEditable());
  ASSERT_EQ(pCombo->count(), 4);
  EXPECT_EQ(pCombo->itemText(1), "Open");
  EXPECT_EQ(pCombo->currentText(), "Close");
  pCombo->setCurrentIndex(1);
  // QComboBox emits activated only on user interaction, not from setCurrentIndex, so the test
  // emits it by hand to stand in for the pick.
  emit pCombo->activated(1);  // the user's pick in the drop-down
  QApplication::processEvents();
  EXPECT_EQ(CPropertyGrid::ItemText(Item("Price")), "Open");
  EXPECT_EQ(m_commits, std::vector<QString>{QStringLiteral("Price")});

  ClickValue("Price");
  ASSERT_NE(ComboEditor(), nullptr);
  QLineEdit* pEdit = ComboEditor()->lineEdit();
  // On reopening, the value now shown ("Open") is fully selected, so typing "Median" replaces it
  // rather than extending it.
  EXPECT_EQ(pEdit->selectedText(), "Open");
  QTest::keyClicks(pEdit, QStringLiteral("Median"));
  QTest::keyClick(pEdit, Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_EQ(CPropertyGrid::ItemText(Item("Price")), "Median") << "the text is editable; the reader judges it";
}

TEST_F(PropertyGridTest, ATrueFalseItemIsPickedFromTwoWords) {
  ClickValue("Euro");
  QComboBox* pCombo = ComboEditor();
  ASSERT_NE(pCombo, nullptr);
  // The bool editor offers only its two words, so no free text can reach the item.
  EXPECT_FALSE(pCombo->isEditable());
  EXPECT_EQ(pCombo->currentText(), "True");
  QTest::keyClick(pCombo, Qt::Key_Down);  // a closed list steps to "False" and reports the pick
  QApplication::processEvents();
  EXPECT_EQ(CPropertyGrid::ItemText(Item("Euro")), "False");
  EXPECT_FALSE(CPropertyGrid::ItemBool(Item("Euro")));
  // SetItemBool changes the shown text as well, so ItemText and ItemBool stay in step without an
  // editor.
  CPropertyGrid::SetItemBool(Item("Euro"), true);
  EXPECT_EQ(CPropertyGrid::ItemText(Item("Euro")), "True");
}

TEST_F(PropertyGridTest, TheDescriptionPaneFollowsTheSelection) {
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(Item("Branches")).center());
  EXPECT_EQ(m_pGrid->DescriptionCaption(), "Branches");
  EXPECT_EQ(m_pGrid->DescriptionText(), "Number of calculation branches");
  // The Down key moves the selection to the next row, and the pane follows keyboard selection as
  // it does a mouse click.
  QTest::keyClick(Tree(), Qt::Key_Down);
  EXPECT_EQ(m_pGrid->DescriptionCaption(), "Rate");
  EXPECT_EQ(m_pGrid->DescriptionText(), "The risk-free rate");
  // A category also feeds the pane: its caption shows, with an empty description.
  m_pGrid->SelectItem(Tree()->topLevelItem(0));
  EXPECT_EQ(m_pGrid->DescriptionCaption(), "General");
  EXPECT_TRUE(m_pGrid->DescriptionText().isEmpty());
  // ResetContent clears the tree and the pane together, so no stale caption outlives its item.
  m_pGrid->ResetContent();
  EXPECT_TRUE(m_pGrid->DescriptionCaption().isEmpty());
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
}

TEST_F(PropertyGridTest, AGridThatGoesWithAnEditorOpenCallsNobodyBack) {
  ClickValue("Branches");
  auto* pEdit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(pEdit, nullptr);
  QTest::keyClicks(pEdit, QStringLiteral("42"));
  m_pGrid.reset();  // the open editor commits as the widgets go
  // The editor commits while the widgets are torn down, yet the handler is not called, so
  // m_commits stays empty and the test's lambda never runs against a half-destroyed grid.
  EXPECT_TRUE(m_commits.empty());
}

}  // namespace
