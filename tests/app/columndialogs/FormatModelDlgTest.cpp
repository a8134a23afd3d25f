// The models dialog on the real engine: each list shows the selector's choices with the current
// model selected, "Inputs..." follows whether the chosen model has inputs, a pick enables Apply,
// Apply hands the models to the engine and survives Cancel, OK applies too, and "Inputs..." opens
// the chosen model's inputs. On a recording engine: which entry the current choice selects.

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>

#include "app/columndialogs/FormatModelDlg.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/CommandIds.h"
#include "engine/values/FieldValueList.h"
#include "columns/base/ColumnKinds.h"
#include "tests/app/columndialogs/ColumnScreensSupport.h"

namespace {

using screens::Click;
using testmodal::RunModal;

// The indexes of the three model lists and their Inputs buttons; the same numbers go to the
// document's GetModelChoices, so kBidAsk names the bid-ask selector in both.
constexpr int kPricing = 0;
constexpr int kVolatility = 1;
constexpr int kBidAsk = 2;

// Opens the list and clicks the entry of that text in its drop-down, as a user picks a model.
void Pick(QComboBox* pList, const char* text) {
  // findText gives -1 for an entry the list lacks, so the assertion stops the pick before a popup
  // opens for a missing model.
  const int nIndex = pList->findText(QString::fromLatin1(text));
  ASSERT_GE(nIndex, 0) << text;
  // The pick goes through the open drop-down, as a user's does, so picking the entry already shown
  // still counts as a pick; a bare change of index would not show that.
  pList->showPopup();
  QAbstractItemView* pView = pList->view();
  ASSERT_TRUE(pView->isVisible());
  const QModelIndex index = pView->model()->index(nIndex, 0);
  // The click lands on the centre of row nIndex as the open view draws it.
  QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, pView->visualRect(index).center());
  QApplication::processEvents();
  // A closed view after the click shows that the click hit an entry and not the view's margin.
  ASSERT_FALSE(pView->isVisible()) << "the pick closed the list";
}

// GetModelChoices fills both the choices and the current name; only the name is returned, and a
// failing call marks the test failed and returns whatever current holds.
std::string CurrentModel(CVelmoraDoc& doc, int nModel) {
  StringArray choices;
  std::string current;
  EXPECT_TRUE(doc.GetModelChoices(nModel, choices, current));
  return current;
}

using FormatModelDlgTest = ColumnScreensTest;

TEST_F(FormatModelDlgTest, ShowsTheCurrentModelsAndAppliesAPickThatCancelKeeps) {
  OpenRealEngineDocument();
  CFormatModelDlg dialog(&Doc());
  const int nResult = RunModal([&] { return dialog.DoModal(); }, [&](QDialog&) {
    EXPECT_EQ(dialog.windowTitle(), "Format Models");
    // A fresh real engine starts with these models, in pricing, volatility, bid-ask order.
    const std::vector<const char*> current = {"Black-Scholes Model", "Series Implied Weighted Avg", "Raw Bid-Ask"};
    for (int nModel = 0; nModel < 3; ++nModel)
      EXPECT_EQ(dialog.ModelList(nModel)->currentText(), current[static_cast<std::size_t>(nModel)]);
    const QStringList bidAsk = {"Bid-Ask Theoretical Value", "Raw Bid-Ask", "Close Of Option"};
    QStringList listed;
    for (int i = 0; i < dialog.ModelList(kBidAsk)->count(); ++i) listed << dialog.ModelList(kBidAsk)->itemText(i);
    EXPECT_EQ(listed, bidAsk);
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_TRUE(dialog.InputsButton(kPricing)->isEnabled()) << "the pricing model has its rate";
    EXPECT_TRUE(dialog.InputsButton(kVolatility)->isEnabled());
    EXPECT_FALSE(dialog.InputsButton(kBidAsk)->isEnabled()) << "raw bid and ask have no inputs";

    Pick(dialog.ModelList(kBidAsk), "Close Of Option");
    EXPECT_TRUE(dialog.InputsButton(kBidAsk)->isEnabled()) << "the close of option has a spread";
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    // Until Apply the pick lives only in the dialog, so the document still reports the old model.
    EXPECT_EQ(CurrentModel(Doc(), kBidAsk), "Raw Bid-Ask") << "nothing applied before Apply";
    Click(dialog, "Apply");
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_EQ(CurrentModel(Doc(), kBidAsk), "Close Of Option");

    // The model just applied is picked again; Apply must light up even though nothing changed.
    Pick(dialog.ModelList(kBidAsk), "Close Of Option");
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled()) << "picking the same model again enables Apply too";
    // Inputs confirmed in their own sheet take effect whatever the dialog ends with.
    RunModal(
        [&] {
          // Clicking Inputs opens the sheet modally, so the click runs as RunModal's first step
          // while the second step drives the sheet; its return value is not used.
          QTest::mouseClick(dialog.InputsButton(kPricing), Qt::LeftButton);
          return 0;
        },
        [&](QDialog& sheet) {
          auto* pGrid = dynamic_cast<CPropertyGrid*>(sheet.findChild<QWidget*>(QStringLiteral("InputsGrid")));
          ASSERT_NE(pGrid, nullptr);
          screens::TypeValue(*pGrid, "Rate", QStringLiteral("3.25"));
          Click(sheet, "OK");
        });
    // This pick is never applied, so the Cancel that follows must drop it while keeping what Apply
    // and the sheet already stored.
    Pick(dialog.ModelList(kPricing), "Binomial Model");
    Click(dialog, "Cancel");
  });
  EXPECT_EQ(nResult, prompt::IDCANCEL);
  EXPECT_EQ(CurrentModel(Doc(), kBidAsk), "Close Of Option") << "what Apply applied stays";
  EXPECT_EQ(CurrentModel(Doc(), kPricing), "Black-Scholes Model") << "the pick after Apply was cancelled";
  CFieldValueList inputs;
  ASSERT_TRUE(Doc().GetColumnInputs(COLUMN_KIND_OPTION, "Black-Scholes Model", inputs));
  // The rate typed in the sheet reaches the engine's inputs of the pricing model.
  EXPECT_DOUBLE_EQ(inputs.FindByName(u"Rate").DoubleValue(), 3.25);
  // The same rate is also written to the registry, as the eight bytes StoredDouble reads back.
  EXPECT_EQ(screens::StoredDouble("Black-Scholes Model", "Rate"), 3.25);
}

// A main window that counts the help commands it gets.
class HelpCountingFrame final : public CMDIFrame {
 public:
  HelpCountingFrame() {
    // The handler counts each ID_HELP the frame receives, so the test can see how many Help clicks
    // reached the main window.
    OnCommand(ID_HELP, [this] { ++nHelp; });
  }
  int nHelp = 0;
};

TEST_F(FormatModelDlgTest, HelpSendsTheHelpCommandToTheMainWindow) {
  OpenRecordingDocument();
  auto frame = std::make_unique<HelpCountingFrame>();
  HelpCountingFrame* pFrame = frame.get();
  // The frame becomes the application's main window, where the dialog's Help command goes; pFrame
  // stays usable because the application keeps the frame until TearDown.
  m_pApp->SetMainWnd(std::move(frame));
  CFormatModelDlg dialog(&Doc());
  RunModal([&] { return dialog.DoModal(); }, [&](QDialog&) {
    Click(dialog, "Help");
    // Help must leave the dialog open; only Cancel ends it.
    EXPECT_TRUE(dialog.isVisible());
    Click(dialog, "Cancel");
  });
  EXPECT_EQ(pFrame->nHelp, 1);
}

TEST_F(FormatModelDlgTest, OkAppliesTheModelsAndInputsOpensTheChosenModelsInputs) {
  OpenRealEngineDocument();
  CFormatModelDlg dialog(&Doc());
  std::vector<QString> inputsShown;
  QString sheetTitle;
  const int nResult = RunModal([&] { return dialog.DoModal(); }, [&](QDialog&) {
    Pick(dialog.ModelList(kPricing), "Binomial Model");
    RunModal(
        [&] {
          QTest::mouseClick(dialog.InputsButton(kPricing), Qt::LeftButton);
          return 0;
        },
        [&](QDialog& sheet) {
          sheetTitle = sheet.windowTitle();
          auto* pGrid = dynamic_cast<CPropertyGrid*>(sheet.findChild<QWidget*>(QStringLiteral("InputsGrid")));
          ASSERT_NE(pGrid, nullptr);
          const QTreeWidgetItem* pGeneral = pGrid->Tree()->topLevelItem(0);
          for (int i = 0; pGeneral != nullptr && i < pGeneral->childCount(); ++i)
            inputsShown.push_back(pGeneral->child(i)->text(0));
          Click(sheet, "Cancel");
        });
    Pick(dialog.ModelList(kVolatility), "Statistical Extreme Value");
    Click(dialog, "OK");
  });
  EXPECT_EQ(nResult, prompt::IDOK);
  EXPECT_EQ(sheetTitle, "Model Inputs");
  // The Binomial model's inputs, in the order the sheet lists them under its first top-level
  // group.
  EXPECT_EQ(inputsShown, (std::vector<QString>{"Carrying Costs", "Euro", "Branches", "Rate"}));
  EXPECT_EQ(CurrentModel(Doc(), kPricing), "Binomial Model");
  EXPECT_EQ(CurrentModel(Doc(), kVolatility), "Statistical Extreme Value");
  // The list nobody touched keeps its default after OK.
  EXPECT_EQ(CurrentModel(Doc(), kBidAsk), "Raw Bid-Ask");
}

TEST_F(FormatModelDlgTest, TheCurrentChoiceSelectsTheFirstEntryFromTheSecondOnThatBeginsWithIt) {
  OpenRecordingDocument();
  struct Case {
    std::vector<std::u16string> choices;
    std::u16string current;
    const char* selected;
  };
  // The current name works as a prefix with case ignored; the search starts at the second entry
  // and wraps round to the first, so the first case selects the exact "Alpha" rather than "Alpha
  // Two".
  const Case cases[] = {
      {{u"Alpha Two", u"Alpha", u"Beta"}, u"Alpha", "Alpha"},  // the second entry is searched first
      {{u"Alpha", u"Beta", u"Gamma"}, u"alp", "Alpha"},        // wrapping round to the first, case ignored
      {{u"Alpha", u"Beta", u"Gamma"}, u"Bet", "Beta"},
  };
  for (const Case& c : cases) {
    // The recording engine answers the dialog's request for choices with these names and this
    // current text.
    m_script->names = c.choices;
    m_script->text = c.current;
    CFormatModelDlg dialog(&Doc());
    RunModal([&] { return dialog.DoModal(); }, [&](QDialog&) {
      EXPECT_EQ(dialog.ModelList(kPricing)->currentText(), c.selected) << plat::Utf16ToUtf8(c.current);
      Click(dialog, "Cancel");
    });
  }
  // Over all three cases Cancel sent no SelectColumnChoice call to the engine.
  EXPECT_TRUE(Calls("SelectColumnChoice").empty()) << "Cancel set no model";
}

}  // namespace
