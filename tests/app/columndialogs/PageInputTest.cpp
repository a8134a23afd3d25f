// The column inputs page, driven as a user drives it: the binomial model's inputs typed into the
// grid reach the engine and the column's registry key; values that are no number or no listed
// choice are refused by name with nothing stored; confirming stores the list once, cancelling never;
// a store the engine refuses keeps the sheet open; every model's inputs are captioned in full.

#include <QDialog>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "app/columndialogs/PageInput.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/FieldValueList.h"
#include "tests/app/columndialogs/ColumnScreensSupport.h"

namespace {

using screens::Click;
using screens::StoredDouble;
using screens::StoredDword;
using screens::TypeValue;
using testmodal::RunModal;

// Returns a reference, so it throws instead of using an ASSERT macro, which only works in void
// functions.
CPropertyGrid& GridOf(QDialog& sheet) {
  // The grid declares no meta-object of its own: it is found by name.
  auto* pGrid = dynamic_cast<CPropertyGrid*>(sheet.findChild<QWidget*>(QStringLiteral("InputsGrid")));
  // The throw ends the drive callback and fails the test when the sheet shows no grid.
  if (pGrid == nullptr) throw std::runtime_error("the sheet shows no property grid");
  return *pGrid;
}

// Returns (caption, shown text) pairs for the children of the first top-level item in grid order,
// or nothing when there is no top-level item.
std::vector<std::pair<QString, QString>> Shown(CPropertyGrid& grid) {
  std::vector<std::pair<QString, QString>> shown;
  const QTreeWidgetItem* pGeneral = grid.Tree()->topLevelItem(0);
  for (int i = 0; pGeneral != nullptr && i < pGeneral->childCount(); ++i)
    shown.emplace_back(CPropertyGrid::Caption(pGeneral->child(i)), CPropertyGrid::ItemText(pGeneral->child(i)));
  return shown;
}

// Whether the grid paints the item's caption whole: the item view draws a cell's text in the style's
// text rectangle less its focus margins, and cuts it with an ellipsis when it is wider; the cell must
// also lie within the tree's visible width.
bool CaptionShownWhole(CPropertyGrid& grid, QTreeWidgetItem* pItem, std::string& why) {
  QTreeWidget& tree = *grid.Tree();
  const QModelIndex category = tree.model()->index(0, 0);
  // Builds the model index of the item under the first category row, column 0, so this helper
  // expects items of that category only.
  const QModelIndex index = tree.model()->index(pItem->parent()->indexOfChild(pItem), 0, category);
  const QRect cell = tree.visualRect(index);
  QStyleOptionViewItem option;
  // The option is filled as the view fills it when painting: the tree's font, a left-aligned
  // display text and the widget, so the style computes the same text rectangle.
  option.initFrom(&tree);
  option.rect = cell;
  option.text = pItem->text(0);
  option.features = QStyleOptionViewItem::HasDisplay;
  option.font = tree.font();
  option.fontMetrics = QFontMetrics(tree.font());
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.widget = &tree;
  const QRect text = tree.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &tree);
  // The margin is taken off both sides. For example, a 120 px text rectangle with a focus margin
  // of 2 (plus 1) leaves 120 - 6 = 114 px.
  const int nMargin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
  const int nNeeded = option.fontMetrics.horizontalAdvance(option.text);
  const int nRoom = text.width() - 2 * nMargin;
  why = "needs " + std::to_string(nNeeded) + " px, has " + std::to_string(nRoom) + " px in a cell from " +
        std::to_string(cell.left()) + " to " + std::to_string(cell.right()) + " of a " +
        std::to_string(tree.viewport()->width()) + " px wide tree";
  // A caption that fits its cell still counts as cut if the cell reaches past the tree's visible
  // width.
  return nNeeded <= nRoom && cell.left() >= 0 && cell.right() < tree.viewport()->width();
}

using PageInputTest = ColumnScreensTest;

TEST_F(PageInputTest, EveryModelsInputsAreCaptionedInFullAsTheModelsDialogOpensThem) {
  OpenRealEngineDocument();
  int nCaptions = 0;
  // Covers three model kinds and every model that each one lists.
  for (const int nModel : {0, 1, 2}) {
    StringArray models;
    std::string current;
    ASSERT_TRUE(Doc().GetModelChoices(nModel, models, current));
    for (const std::string& model : models) {
      RunModal(
          [&] { return RunColumnInputsSheet(QStringLiteral("Model Inputs"), model, COLUMN_KIND_OPTION, &Doc()); },
          [&](QDialog& sheet) {
            CPropertyGrid& grid = GridOf(sheet);
            QTreeWidgetItem* pGeneral = grid.Tree()->topLevelItem(0);
            ASSERT_NE(pGeneral, nullptr);
            for (int i = 0; i < pGeneral->childCount(); ++i, ++nCaptions) {
              std::string why;
              EXPECT_TRUE(CaptionShownWhole(grid, pGeneral->child(i), why))
                  << model << ": \"" << pGeneral->child(i)->text(0).toStdString() << "\" " << why;
            }
            // Each sheet is cancelled, so these openings store nothing.
            Click(sheet, "Cancel");
          });
    }
  }
  // Guards against the loop passing because there were no captions to check.
  EXPECT_GE(nCaptions, 10) << "the models have inputs to caption";
}

TEST_F(PageInputTest, TheBinomialModelsInputsReachTheEngineAndTheColumnsRegistryKey) {
  OpenRealEngineDocument();
  const int nResult = RunModal(
      [this] { return RunColumnInputsSheet(QStringLiteral("Model Inputs"), "Binomial Model", COLUMN_KIND_OPTION, &Doc()); },
      [](QDialog& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Model Inputs");
        CPropertyGrid& grid = GridOf(sheet);
        ASSERT_EQ(grid.Tree()->topLevelItemCount(), 1);
        EXPECT_EQ(grid.Tree()->topLevelItem(0)->text(0), "General");
        const std::vector<std::pair<QString, QString>> defaults = {
            {"Carrying Costs", "4.500000"}, {"Euro", "True"}, {"Branches", "10"}, {"Rate", "4.500000"}};
        EXPECT_EQ(Shown(grid), defaults);
        TypeValue(grid, "Branches", QStringLiteral("12abc"));
        TypeValue(grid, "Rate", QStringLiteral("0.5"));
        screens::FlipBool(grid, "Euro");
        Click(sheet, "OK");
      });
  EXPECT_EQ(nResult, prompt::IDOK);
  // A successful store shows no message.
  EXPECT_TRUE(Messages().empty());

  CFieldValueList inputs;
  ASSERT_TRUE(Doc().GetColumnInputs(COLUMN_KIND_OPTION, "Binomial Model", inputs));
  EXPECT_EQ(inputs.FindByName(u"Branches").IntValue(), 12);
  EXPECT_DOUBLE_EQ(inputs.FindByName(u"Rate").DoubleValue(), 0.5);
  EXPECT_FALSE(inputs.FindByName(u"Euro").BoolValue());
  EXPECT_DOUBLE_EQ(inputs.FindByName(u"Carrying Costs").DoubleValue(), 4.5);

  // Integers and the bool are stored as DWORDs, with Euro turned off stored as 0. Rate and
  // Carrying Costs are stored as doubles.
  EXPECT_EQ(StoredDword("Binomial Model", "Branches"), 12u);
  EXPECT_EQ(StoredDouble("Binomial Model", "Rate"), 0.5);
  EXPECT_EQ(StoredDword("Binomial Model", "Euro"), 0u);
  EXPECT_EQ(StoredDouble("Binomial Model", "Carrying Costs"), 4.5);

  // Opened again, the page shows what the engine keeps, the half with six decimals.
  RunModal(
      [this] { return RunColumnInputsSheet(QStringLiteral("Model Inputs"), "Binomial Model", COLUMN_KIND_OPTION, &Doc()); },
      [](QDialog& sheet) {
        // Reopening shows what the engine holds: Euro as False, Branches as 12 and the rate as
        // 0.500000.
        const std::vector<std::pair<QString, QString>> stored = {
            {"Carrying Costs", "4.500000"}, {"Euro", "False"}, {"Branches", "12"}, {"Rate", "0.500000"}};
        EXPECT_EQ(Shown(GridOf(sheet)), stored);
        Click(sheet, "Cancel");
      });
}

TEST_F(PageInputTest, AValueStillBeingTypedWhenOkIsClickedIsStored) {
  OpenRealEngineDocument();
  RunModal(
      [this] { return RunColumnInputsSheet(QStringLiteral("Model Inputs"), "Binomial Model", COLUMN_KIND_OPTION, &Doc()); },
      [](QDialog& sheet) {
        // With false, the typing is not finished before OK, and 15 must still reach the registry.
        TypeValue(GridOf(sheet), "Branches", QStringLiteral("15"), false);
        Click(sheet, "OK");
      });
  EXPECT_EQ(StoredDword("Binomial Model", "Branches"), 15u);
}

TEST_F(PageInputTest, ValuesThatAreNoNumberOrNoListedChoiceAreRefusedByNameAndNothingIsStored) {
  OpenRealEngineDocument();
  // Each case names a column, its kind, the input to type into, the text typed, and the exact
  // message expected.
  struct Case {
    const char* column;
    int nKind;
    const char* input;
    const char* text;
    const char* message;
  };
  // An empty text and "nan" are both refused for a double. A choice outside the listed four is
  // refused for Price.
  const Case cases[] = {
      {"Binomial Model", COLUMN_KIND_OPTION, "Branches", "abc", "Please enter an integer for \"Branches\"."},
      {"Binomial Model", COLUMN_KIND_OPTION, "Rate", "", "Please enter a number for \"Rate\"."},
      {"Binomial Model", COLUMN_KIND_OPTION, "Rate", "nan", "Please enter a number for \"Rate\"."},
      {"Moving Average", COLUMN_KIND_ASSET, "Price", "Median",
       "Please choose one of High, Open, Low, Close for \"Price\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " = '" + c.text + "'");
    // Counting from here makes sure each case adds exactly one message.
    const std::size_t nBefore = Messages().size();
    bool bStayed = false;
    const int nResult = RunModal(
        [&] { return RunColumnInputsSheet(QStringLiteral("Inputs"), c.column, c.nKind, &Doc()); },
        [&](QDialog& sheet) {
          CPropertyGrid& grid = GridOf(sheet);
          TypeValue(grid, c.input, QString::fromLatin1(c.text));
          Click(sheet, "OK");
          // Read before Cancel: after a refused OK the sheet must still be showing.
          bStayed = sheet.isVisible();
          // The refused input is selected, so the user lands on the value to correct.
          ASSERT_NE(grid.SelectedItem(), nullptr);
          EXPECT_EQ(CPropertyGrid::Caption(grid.SelectedItem()), c.input) << "the refused input is selected";
          Click(sheet, "Cancel");
        });
    EXPECT_TRUE(bStayed);
    // Only Cancel closed the sheet, so the result is IDCANCEL.
    EXPECT_EQ(nResult, prompt::IDCANCEL);
    ASSERT_EQ(Messages().size(), nBefore + 1);
    EXPECT_EQ(Messages().back(), c.message);
    // Neither a DWORD nor a binary value exists under the column for that input.
    EXPECT_FALSE(screens::StoredInput(c.column, c.input, plat::REG_DWORD)) << "nothing reached the registry";
    EXPECT_FALSE(screens::StoredInput(c.column, c.input, plat::REG_BINARY));
  }
  CFieldValueList inputs;
  ASSERT_TRUE(Doc().GetColumnInputs(COLUMN_KIND_OPTION, "Binomial Model", inputs));
  // The engine still holds the defaults: 10 branches, a rate of 4.5, and Price on choice 3.
  EXPECT_EQ(inputs.FindByName(u"Branches").IntValue(), 10);
  EXPECT_DOUBLE_EQ(inputs.FindByName(u"Rate").DoubleValue(), 4.5);
  ASSERT_TRUE(Doc().GetColumnInputs(COLUMN_KIND_ASSET, "Moving Average", inputs));
  EXPECT_EQ(inputs.FindByName(u"Price").Choices().Current(), 3) << "still Close";
}

TEST_F(PageInputTest, ConfirmingStoresTheWholeListOnceAndCancellingStoresNothing) {
  // The recording document serves the inputs listed in m_script and records each engine call by
  // name.
  OpenRecordingDocument();
  m_script->record.Values().Add(MakeIntValue(u"Length", u"Bars", 9));
  m_script->record.Values().Add(MakeDoubleValue(u"Factor", u"A factor", 2.0));
  // A choice with nothing chosen shows an empty text, which keeps it so.
  static constexpr const char16_t* kSides[] = {u"Left", u"Right", nullptr};
  m_script->record.Values().Add(MakeChoiceValue(u"Side", u"A side", MakeChoiceList(kSides, -1)));
  // The same run is reused for cancelling, confirming, and confirming with no inputs.
  const auto run = [this] { return RunColumnInputsSheet(QStringLiteral("Inputs"), "Some Column", COLUMN_KIND_ASSET, &Doc()); };

  EXPECT_EQ(RunModal(run, [](QDialog& sheet) { Click(sheet, "Cancel"); }), prompt::IDCANCEL);
  // Cancel makes no store call at all.
  EXPECT_TRUE(Calls("SetIndicatorInput").empty());

  EXPECT_EQ(RunModal(run, [](QDialog& sheet) { Click(sheet, "OK"); }), prompt::IDOK);
  // One OK makes exactly one call carrying all three inputs.
  EXPECT_EQ(Calls("SetIndicatorInput"), std::vector<std::string>{"SetIndicatorInput(1, Some Column, 3 inputs)"});
  EXPECT_TRUE(Messages().empty());

  // A column without inputs: an empty category, and its empty list stored when confirmed.
  m_script->record.Values().Clear();
  RunModal(run, [](QDialog& sheet) {
    CPropertyGrid& grid = GridOf(sheet);
    ASSERT_EQ(grid.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(grid.Tree()->topLevelItem(0)->childCount(), 0);
    Click(sheet, "OK");
  });
  EXPECT_EQ(Calls("SetIndicatorInput").back(), "SetIndicatorInput(1, Some Column, 0 inputs)");
}

TEST_F(PageInputTest, AStoreTheEngineRefusesShowsFailToSetInputAndTheSheetStays) {
  OpenRecordingDocument();
  m_script->record.Values().Add(MakeIntValue(u"Length", u"Bars", 9));
  // A result of 0 makes the store fail, so OK must show the message and leave the sheet open.
  m_script->results["SetIndicatorInput"] = 0;
  bool bStayed = false;
  RunModal([this] { return RunColumnInputsSheet(QStringLiteral("Inputs"), "Some Column", COLUMN_KIND_ASSET, &Doc()); },
           [&](QDialog& sheet) {
             Click(sheet, "OK");
             // Read inside the callback, while the sheet is still open after the refused OK.
             bStayed = sheet.isVisible();
           });
  EXPECT_TRUE(bStayed);
  ASSERT_EQ(Messages(), std::vector<std::string>{"Fail to set input"});
  // The failure message uses the asterisk icon.
  EXPECT_EQ(LastMessageIcon(), prompt::MB_ICONASTERISK);
}

TEST_F(PageInputTest, WithoutInputsFromTheDocumentThePageStaysEmptyAndStoresNothing) {
  OpenRecordingDocument();
  // When the document yields no inputs, the grid shows no category and OK makes no store call.
  m_script->results["GetColumnInputs"] = 0;
  RunModal([this] { return RunColumnInputsSheet(QStringLiteral("Inputs"), "Unknown", COLUMN_KIND_ASSET, &Doc()); },
           [](QDialog& sheet) {
             EXPECT_EQ(GridOf(sheet).Tree()->topLevelItemCount(), 0);
             Click(sheet, "OK");
           });
  EXPECT_TRUE(Calls("SetIndicatorInput").empty());
}

}  // namespace
