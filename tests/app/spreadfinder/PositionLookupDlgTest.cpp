// The "Spreadfinder" criteria dialog driven as a user would, offscreen: what it shows on opening,
// the refusal of bad input with its message and the focus on the control, what OK writes back to
// the criteria, and "Set Default" through a profile of the test's own; the count boxes show the widest
// count they take whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/spreadfinder/PositionLookupCriteria.h"
#include "app/spreadfinder/PositionLookupDlg.h"
#include "engine/spreadfinder/SpreadfinderApi.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/uikit/dialog/NumberBoxShown.h"

namespace {

using Criteria = CPositionLookupCriteria;
using Names = std::vector<std::string>;

// Controls are found by object name; findChild gives nullptr for a missing name, and only the
// strategy list is asserted in Run.
struct LookupControls {
  explicit LookupControls(QDialog& dialog)
      : dialog(dialog),
        name(dialog.findChild<QLineEdit*>("name")),
        capital(dialog.findChild<QLineEdit*>("capital")),
        holdingPeriod(dialog.findChild<QLineEdit*>("holdingPeriod")),
        volatility(dialog.findChild<QLineEdit*>("volatility")),
        targetPrice(dialog.findChild<QLineEdit*>("targetPrice")),
        strategies(dialog.findChild<QListWidget*>("strategies")),
        description(dialog.findChild<QPlainTextEdit*>("description")),
        selectAll(dialog.findChild<QPushButton*>("selectAll")),
        unselectAll(dialog.findChild<QPushButton*>("unselectAll")),
        setDefault(dialog.findChild<QPushButton*>("setDefault")),
        ok(dialog.findChild<QPushButton*>("ok")) {}

  // Ctrl+A selects the existing text so the typed text replaces it; with empty text nothing is
  // typed, and the selection stays.
  static void Type(QLineEdit* pEdit, const QString& text) {
    pEdit->setFocus();
    QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pEdit, text);
  }
  QListWidgetItem* Item(const char* pszName) const {
    const QList<QListWidgetItem*> found = strategies->findItems(QString::fromUtf8(pszName), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  QRect RectOf(QListWidgetItem* pItem) const { return strategies->visualItemRect(pItem); }
  // Ticks an item with a click on its check box.
  void Tick(const char* pszName) {
    QListWidgetItem* pItem = Item(pszName);
    ASSERT_NE(pItem, nullptr) << pszName;
    // Scrolling first keeps the item's rectangle inside the viewport, where the click can reach
    // it.
    strategies->scrollToItem(pItem);
    const QRect rect = RectOf(pItem);
    QTest::mouseClick(strategies->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + rect.height() / 2, rect.center().y()));
  }
  // Returns ticked names in the list's order, not in the order they were ticked.
  Names Ticked() const {
    Names ticked;
    for (int i = 0; i < strategies->count(); ++i)
      if (strategies->item(i)->checkState() == Qt::Checked) ticked.push_back(strategies->item(i)->text().toStdString());
    return ticked;
  }
  bool HasFocus(QWidget* pControl) const { return QApplication::focusWidget() == pControl; }

  QDialog& dialog;
  QLineEdit* name;
  QLineEdit* capital;
  QLineEdit* holdingPeriod;
  QLineEdit* volatility;
  QLineEdit* targetPrice;
  QListWidget* strategies;
  QPlainTextEdit* description;
  QPushButton* selectAll;
  QPushButton* unselectAll;
  QPushButton* setDefault;
  QPushButton* ok;
};

class LookupDialog : public ::testing::Test {
 protected:
  // Runs a dialog opened as the result view opens it (target 101, volatility 25.456, holding 44
  // days) and drives it; the dialog's result.
  int Run(const std::function<void(LookupControls&)>& drive, const char* pszName = "Search") {
    CPositionLookupDlg dialog;
    dialog.m_pCriteria = &criteria_;
    dialog.m_nCapital = criteria_.m_nCapital;
    dialog.m_nHoldingPeriod = 44;
    dialog.m_dTargetPrice = 101.0;
    dialog.m_dVolatility = 25.456;
    dialog.m_vStrategies = criteria_.m_vStrategies;
    dialog.m_strName = pszName;
    dialog.m_nDecimalDigits = digits_;
    // The drive function runs while DoModal is open; its assertions act inside the modal loop.
    const int nResult = testmodal::RunModal([&] { return dialog.DoModal(); }, [&](QDialog& modal) {
      LookupControls controls(modal);
      ASSERT_NE(controls.strategies, nullptr);
      drive(controls);
    });
    // The dialog's fields are copied after it closes, whether it was accepted or not.
    confirmed_ = dialog;
    return nResult;
  }
  struct Confirmed {
    Confirmed& operator=(const CPositionLookupDlg& dialog) {
      name = dialog.m_strName;
      capital = dialog.m_nCapital;
      holdingPeriod = dialog.m_nHoldingPeriod;
      volatility = dialog.m_dVolatility;
      targetPrice = dialog.m_dTargetPrice;
      strategies = dialog.m_vStrategies;
      return *this;
    }
    std::string name;
    int capital = 0;
    int holdingPeriod = 0;
    double volatility = 0.0;
    double targetPrice = 0.0;
    Names strategies;
  };

  testmodal::PromptingApplication app_;
  Criteria criteria_;
  // Two digits show 25.456 as 25.46 and 101 as 101.00.
  int digits_ = 2;
  Confirmed confirmed_;
};

TEST_F(LookupDialog, AFirstOpeningShows5000AndNothingTickedAndOkAsksForAStrategy) {
  const int nResult = Run([&](LookupControls& controls) {
    EXPECT_EQ(controls.capital->text(), "5000");
    EXPECT_EQ(controls.holdingPeriod->text(), "44");
    EXPECT_EQ(controls.volatility->text(), "25.46");
    EXPECT_EQ(controls.targetPrice->text(), "101.00");
    EXPECT_EQ(controls.name->text(), "Search");
    EXPECT_TRUE(controls.Ticked().empty());
    // Every exact strategy of the catalogue is offered, in alphabetical order.
    EXPECT_EQ(controls.strategies->count(), static_cast<int>(SpreadfinderStrategyNames().size()));
    // Strictly less on each neighbouring pair shows both the alphabetical order and that no name
    // repeats.
    for (int i = 1; i < controls.strategies->count(); ++i)
      EXPECT_LT(controls.strategies->item(i - 1)->text(), controls.strategies->item(i)->text());
    EXPECT_NE(controls.Item("Bull Call Spread"), nullptr);

    QTest::mouseClick(controls.ok, Qt::LeftButton);
    EXPECT_TRUE(controls.dialog.isVisible());
    // OK with nothing ticked shows this message, keeps the dialog open and moves the focus to the
    // list.
    EXPECT_EQ(app_.Texts(), Names{"No strategies are selected"});
    EXPECT_TRUE(controls.HasFocus(controls.strategies));
  });
  EXPECT_EQ(nResult, prompt::IDCANCEL);
  // Nothing was accepted, so no criterion is marked set.
  EXPECT_EQ(criteria_.m_nFlags, 0);
}

TEST_F(LookupDialog, TheCapitalAndHoldingPeriodBoxesShowTheWidestCountTheyTakeWhole) {
  Run([&](LookupControls& controls) {
    for (QLineEdit* pBox : {controls.capital, controls.holdingPeriod}) {
      std::string why;
      // INT_MIN is the longest text an int can have, its sign included.
      EXPECT_TRUE(numberbox::ShowsWhole(pBox, QString::number(INT_MIN), why))
          << pBox->objectName().toStdString() << ": " << why;
    }
    // Rejecting closes the dialog once the checks are done.
    controls.dialog.reject();
  });
}

TEST_F(LookupDialog, ABadValueKeepsTheDialogOpenWithItsMessageAndTheFocusOnTheEdit) {
  struct Case {
    const char* field;
    QString text;
    const char* message;
  };
  // Each bad text fails a different check: a currency sign, a fraction where a whole count is
  // needed, a decimal comma, letters, and an empty name.
  const Case cases[] = {
      {"capital", "5000$", "Please enter an integer."},
      {"holdingPeriod", "1.5", "Please enter an integer."},
      {"volatility", "25,5", "Please enter a number."},
      {"targetPrice", "abc", "Please enter a number."},
      {"name", "", "Position name must not be empty. Please enter valid value."},
  };
  for (const Case& test : cases) {
    // Messages pile up across runs in the one app_, so only those after nBefore belong to this
    // case.
    const std::size_t nBefore = app_.Texts().size();
    Run([&](LookupControls& controls) {
      // A strategy is ticked first; otherwise the "No strategies are selected" check could answer
      // before the field's own check.
      controls.Tick("Call Long");
      auto* pEdit = controls.dialog.findChild<QLineEdit*>(test.field);
      LookupControls::Type(pEdit, test.text);
      // Type with empty text leaves the text selected, and Delete then clears it.
      if (test.text.isEmpty()) QTest::keyClick(pEdit, Qt::Key_Delete);
      QTest::mouseClick(controls.ok, Qt::LeftButton);
      EXPECT_TRUE(controls.dialog.isVisible()) << test.field;
      const Names texts = app_.Texts();
      EXPECT_EQ(Names(texts.begin() + nBefore, texts.end()), Names{test.message}) << test.field;
      EXPECT_TRUE(controls.HasFocus(pEdit)) << test.field;
    });
    EXPECT_EQ(criteria_.m_nFlags, 0) << test.field;
  }
  // The last case is the empty name, so the last prompt asked must carry that message's id.
  EXPECT_EQ(app_.Prompts().Requests().back().promptId, CPositionLookupDlg::kEmptyNameId);
}

TEST_F(LookupDialog, AnEmptyNameFillsEveryControlAndIsRefusedOnClosing) {
  // An empty name passed in makes no complaint on opening; the refusal comes only when OK is
  // pressed.
  Run(
      [&](LookupControls& controls) {
        EXPECT_TRUE(app_.Texts().empty());
        EXPECT_EQ(controls.capital->text(), "5000");
        EXPECT_EQ(controls.volatility->text(), "25.46");
        EXPECT_GT(controls.strategies->count(), 0);
        controls.Tick("Call Long");
        QTest::mouseClick(controls.ok, Qt::LeftButton);
        EXPECT_EQ(app_.Texts(), Names{CPositionLookupDlg::kEmptyName});
        EXPECT_TRUE(controls.HasFocus(controls.name));
        LookupControls::Type(controls.name, "Later");
        QTest::mouseClick(controls.ok, Qt::LeftButton);
        EXPECT_FALSE(controls.dialog.isVisible());
      },
      "");
  EXPECT_EQ(confirmed_.name, "Later");
}

// Worked: 25.456 shows as 25.46 with two digits, 25 with none and 25.4560 with four, always with a
// point even under a German locale.
TEST_F(LookupDialog, TheDigitsRoundVolatilityAndTargetHalfAwayFromZeroWithADecimalPointInEveryLocale) {
  DecimalCommaLocale commaLocale;
  // DecimalCommaLocale sets a C locale with a decimal comma, so number formatting below the Qt
  // layer is tested as well.
  ASSERT_TRUE(commaLocale.Active()) << "no locale with a decimal comma could be made (localedef needs the locales package)";
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    int digits;
    const char* volatility;
    const char* target;
  };
  for (const Case& test : {Case{2, "25.46", "101.00"}, Case{0, "25", "101"}, Case{4, "25.4560", "101.0000"}}) {
    digits_ = test.digits;
    Run([&](LookupControls& controls) {
      EXPECT_EQ(controls.volatility->text(), test.volatility) << test.digits;
      EXPECT_EQ(controls.targetPrice->text(), test.target) << test.digits;
    });
  }
  // Under the German default, "30.5" with a point is still read as 30.5.
  Run([&](LookupControls& controls) {
    controls.Tick("Call Long");
    LookupControls::Type(controls.volatility, "30.5");
    QTest::mouseClick(controls.ok, Qt::LeftButton);
  });
  EXPECT_EQ(confirmed_.volatility, 30.5);
  QLocale::setDefault(previous);
}

TEST_F(LookupDialog, HoveringAStrategyShowsItsDescriptionUnderTheTipsTitle) {
  Run([&](LookupControls& controls) {
    QListWidgetItem* pItem = controls.Item("Straddle Long");
    controls.strategies->scrollToItem(pItem);
    const QPoint centre = controls.RectOf(pItem).center();
    // A ToolTip help event at the item's centre, sent to the viewport, does what a hover would do
    // without moving the real mouse.
    QHelpEvent hover(QEvent::ToolTip, centre, controls.strategies->viewport()->mapToGlobal(centre));
    QApplication::sendEvent(controls.strategies->viewport(), &hover);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    EXPECT_TRUE(tip.contains("<b>Strategy Description</b>")) << tip.toStdString();
    // The description appears HTML-escaped because the tip is rich text.
    EXPECT_TRUE(tip.contains(QString::fromStdU16String(std::u16string(SpreadfinderGetDescription(u"Straddle Long")))
                                 .toHtmlEscaped()));
    EXPECT_TRUE(tip.contains("data:image/png;base64,")) << "the information icon";
    QToolTip::hideText();
  });
}

TEST_F(LookupDialog, OkWritesBackWhatTheUserChangedAndMarksItSet) {
  const int nResult = Run([&](LookupControls& controls) {
    // Ticked in the order Straddle, then Bull; the result comes back in list order.
    controls.Tick("Straddle Long");
    controls.Tick("Bull Call Spread");
    LookupControls::Type(controls.holdingPeriod, "0");
    LookupControls::Type(controls.capital, "-250");
    QTest::mouseClick(controls.ok, Qt::LeftButton);
  });
  ASSERT_EQ(nResult, prompt::IDOK);
  EXPECT_TRUE(app_.Texts().empty());
  // Zero and negative values pass; the list's order is the strategies' order.
  EXPECT_EQ(confirmed_.holdingPeriod, 0);
  EXPECT_EQ(confirmed_.capital, -250);
  EXPECT_EQ(confirmed_.strategies, (Names{"Bull Call Spread", "Straddle Long"}));
  // Volatility is marked set though nothing was typed there: the value read back is the 25.46
  // shown, not the 25.456 passed in.
  EXPECT_EQ(confirmed_.volatility, 25.46) << "the value shown is the value taken";
  EXPECT_EQ(criteria_.m_nFlags, Criteria::kStrategiesSet | Criteria::kCapitalSet | Criteria::kHoldingPeriodSet |
                                    Criteria::kVolatilitySet);
  EXPECT_EQ(criteria_.m_nHoldingPeriod, 0);
  EXPECT_EQ(criteria_.m_vStrategies, (Names{"Bull Call Spread", "Straddle Long"}));

  // The next opening shows the user's values over the ones worked out for it.
  Run([&](LookupControls& controls) {
    EXPECT_EQ(controls.holdingPeriod->text(), "0");
    EXPECT_EQ(controls.capital->text(), "-250");
    EXPECT_EQ(controls.volatility->text(), "25.46");
    EXPECT_EQ(controls.targetPrice->text(), "101.00");
    EXPECT_EQ(controls.Ticked(), (Names{"Bull Call Spread", "Straddle Long"}));
  });
}

TEST_F(LookupDialog, SetDefaultStoresTwoHashesAndTheCapitalForTheNextView) {
  Run([&](LookupControls& controls) {
    controls.Tick("Call Long");
    controls.Tick("Bull Call Spread");
    LookupControls::Type(controls.capital, "8000");
    // Set Default writes to the profile and leaves the dialog open.
    QTest::mouseClick(controls.setDefault, Qt::LeftButton);
    EXPECT_TRUE(controls.dialog.isVisible());
  });
  const auto stored = app_.Profile().GetProfileBinary(Criteria::kDefaultsSection, Criteria::kStrategyHashesEntry);
  // lookup2 of "Bull Call Spread" (0x6A830656) and of "Call Long" (0xA2B0C1FB), in the list's order.
  EXPECT_EQ(stored, (std::vector<std::uint8_t>{0x56, 0x06, 0x83, 0x6A, 0xFB, 0xC1, 0xB0, 0xA2}));
  EXPECT_EQ(app_.Profile().GetProfileInt(Criteria::kDefaultsSection, Criteria::kCapitalEntry, 0), 8000);

  // A fresh Criteria has no flags, so the next opening takes the profile's defaults.
  criteria_ = Criteria();  // a new view
  Run([&](LookupControls& controls) {
    EXPECT_EQ(controls.Ticked(), (Names{"Bull Call Spread", "Call Long"}));
    EXPECT_EQ(controls.capital->text(), "8000");
  });
}

TEST_F(LookupDialog, SetDefaultThatIsRefusedLeavesTheFlagsAndTheProfile) {
  Run([&](LookupControls& controls) {
    // With nothing ticked, Set Default is refused with the same message OK gives.
    QTest::mouseClick(controls.setDefault, Qt::LeftButton);
    EXPECT_EQ(app_.Texts(), Names{"No strategies are selected"});
  });
  EXPECT_EQ(criteria_.m_nFlags, 0);
  // The refused Set Default leaves no hash entry at all, not even an empty one.
  EXPECT_FALSE(app_.Profile().GetProfileBinary(Criteria::kDefaultsSection, Criteria::kStrategyHashesEntry));
}

TEST_F(LookupDialog, TicksFollowTheButtonsActivationAndTheSelectionShowsTheDescription) {
  Run([&](LookupControls& controls) {
    EXPECT_EQ(controls.strategies->currentRow(), 0) << "the first item is selected on opening";
    EXPECT_EQ(controls.description->toPlainText().toStdU16String(),
              SpreadfinderGetDescription(controls.strategies->item(0)->text().toStdU16String()));

    QTest::mouseClick(controls.selectAll, Qt::LeftButton);
    EXPECT_EQ(controls.Ticked().size(), static_cast<std::size_t>(controls.strategies->count()));
    QTest::mouseClick(controls.unselectAll, Qt::LeftButton);
    EXPECT_TRUE(controls.Ticked().empty());

    QListWidgetItem* pItem = controls.Item("Straddle Long");
    controls.strategies->scrollToItem(pItem);
    const QPoint centre = controls.RectOf(pItem).center();
    // A single click on the text selects the item and shows its description without ticking it.
    QTest::mouseClick(controls.strategies->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(controls.description->toPlainText().toStdU16String(), SpreadfinderGetDescription(u"Straddle Long"));
    EXPECT_NE(controls.description->toPlainText(), QString::fromStdU16String(std::u16string(kNoDescriptionAvailable)));
    // A double click at the same spot ticks the item; Return then toggles that tick off and does
    // not close the dialog.
    QTest::mouseDClick(controls.strategies->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(controls.Ticked(), Names{"Straddle Long"}) << "a double click ticks";
    QTest::keyClick(controls.strategies, Qt::Key_Return);
    EXPECT_TRUE(controls.Ticked().empty()) << "Enter takes the tick away";
    EXPECT_TRUE(controls.dialog.isVisible()) << "Enter in the list does not close the dialog";
  });
}

}  // namespace
