// The settings sheet of a document on the real engine: the "Grid Style" page shows the document's
// digits, 12 and Apply sends the views the changed setting while the sheet stays, OK without a change
// sends nothing, 13 is refused, only digits can be typed and the arrows stop at 0 and 12, which the
// box shows whole.

#include <QDialog>
#include <QLineEdit>
#include <QTabBar>

#include "app/settings/GeneralOptionsPage.h"
#include "tests/app/columndialogs/ColumnScreensSupport.h"
#include "tests/app/document/RecordingView.h"
#include "tests/uikit/dialog/NumberBoxShown.h"

namespace {

using screens::Button;
using screens::Click;
using testmodal::RunModal;

// Returns the line edit inside the CUpDownEdit named "Digits", or nullptr if that widget is
// missing or of another type.
QLineEdit* DigitsText(QDialog& sheet) {
  auto* pDigits = dynamic_cast<CUpDownEdit*>(sheet.findChild<QWidget*>(QStringLiteral("Digits")));
  return pDigits != nullptr ? pDigits->findChild<QLineEdit*>() : nullptr;
}

// Select-all followed by Backspace clears the old value, so the typed text replaces it rather than
// adding to it. The ASSERT here only leaves this helper.
void TypeDigits(QDialog& sheet, const QString& text) {
  QLineEdit* pEdit = DigitsText(sheet);
  ASSERT_NE(pEdit, nullptr);
  pEdit->setFocus();
  pEdit->selectAll();
  QTest::keyClick(pEdit, Qt::Key_Backspace);
  QTest::keyClicks(pEdit, text);
}

class GridStylePageTest : public ColumnScreensTest {
 protected:
  // Starting at 3 keeps the shown value apart from 0 and 12, which the tests type. The recording
  // view is attached to the document so it can collect every update the sheet sends.
  void SetUp() override {
    OpenRealEngineDocument();
    Doc().SetDecimalDigits(3);
    m_view.SetDocument(m_pDoc.get());
  }
  // The view is detached before the base teardown disposes of the document.
  void TearDown() override {
    m_view.SetDocument(nullptr);
    ColumnScreensTest::TearDown();
  }

  int RunSheet(const std::function<void(QDialog&)>& drive) {
    return RunModal([this] { return Doc().ShowSettingsSheet(nullptr); }, drive);
  }

  RecordingView m_view;
};

TEST_F(GridStylePageTest, TwelveAndApplySendTheViewsTheNewDigitsAndTheSheetStays) {
  bool bStayed = false;
  const int nResult = RunSheet([&](QDialog& sheet) {
    EXPECT_EQ(sheet.windowTitle(), "Velmora Settings");
    auto* pTabs = sheet.findChild<QTabBar*>();
    ASSERT_NE(pTabs, nullptr);
    ASSERT_EQ(pTabs->count(), 1);
    EXPECT_EQ(pTabs->tabText(0), "Grid Style");
    EXPECT_EQ(DigitsText(sheet)->text(), "3");
    std::string why;
    // 12 is the widest value allowed, so the box must show it without cutting it off.
    EXPECT_TRUE(numberbox::ShowsWhole(DigitsText(sheet), QStringLiteral("12"), why)) << "the most digits: " << why;
    EXPECT_FALSE(Button(sheet, "Apply")->isEnabled()) << "nothing edited yet";
    TypeDigits(sheet, QStringLiteral("12"));
    EXPECT_TRUE(Button(sheet, "Apply")->isEnabled());
    // Apply commits the value and disables itself again, while the sheet stays open.
    Click(sheet, "Apply");
    bStayed = sheet.isVisible();
    EXPECT_FALSE(Button(sheet, "Apply")->isEnabled());
    Click(sheet, "Cancel");
  });
  EXPECT_TRUE(bStayed);
  EXPECT_EQ(nResult, prompt::IDCANCEL);
  // Exactly one update arrives, a setting-changed hint with -1, and it carries the decimal-digits
  // setting with 12.
  EXPECT_EQ(m_view.updates, (std::vector<std::pair<long, int>>{{HINT_SETTING_CHANGED, -1}}));
  ASSERT_EQ(m_view.settings.size(), 1u);
  EXPECT_EQ(m_view.settings[0].first, CVariantHint::kDecimalDigits);
  EXPECT_EQ(m_view.settings[0].second.toInt(), 12);
  EXPECT_EQ(Doc().GetDecimalDigits(), 12) << "Cancel after Apply keeps what was applied";
}

TEST_F(GridStylePageTest, OkWithoutAChangeSendsNothing) {
  EXPECT_EQ(RunSheet([](QDialog& sheet) { Click(sheet, "OK"); }), prompt::IDOK);
  EXPECT_TRUE(m_view.updates.empty());
  EXPECT_EQ(Doc().GetDecimalDigits(), 3);
}

TEST_F(GridStylePageTest, DigitsOutsideZeroToTwelveAreRefusedAndNothingChanges) {
  bool bStayed = false;
  RunSheet([&](QDialog& sheet) {
    // 13 is over the limit, so OK shows the message and leaves the sheet open; Cancel then closes
    // it with nothing changed.
    TypeDigits(sheet, QStringLiteral("13"));
    Click(sheet, "OK");
    bStayed = sheet.isVisible();
    Click(sheet, "Cancel");
  });
  EXPECT_TRUE(bStayed);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter an integer between 0 and 12."});
  EXPECT_TRUE(m_view.updates.empty());
  EXPECT_EQ(Doc().GetDecimalDigits(), 3);
}

TEST_F(GridStylePageTest, OnlyDigitsAreTypedAndTheArrowsStopAtZeroAndTwelve) {
  RunSheet([&](QDialog& sheet) {
    QLineEdit* pEdit = DigitsText(sheet);
    ASSERT_NE(pEdit, nullptr);
    // The box drops the non-digits "-" and "x", so "1-x1" becomes "11".
    TypeDigits(sheet, QStringLiteral("1-x1"));
    EXPECT_EQ(pEdit->text(), "11");
    QWidget* pDigits = pEdit->parentWidget();
    // From 11 the first Up reaches 12 and the other two stay at 12.
    for (int i = 0; i < 3; ++i) QTest::keyClick(pDigits, Qt::Key_Up);
    EXPECT_EQ(pEdit->text(), "12");
    TypeDigits(sheet, QStringLiteral("1"));
    // From 1 the first Down reaches 0 and the other two stay at 0.
    for (int i = 0; i < 3; ++i) QTest::keyClick(pDigits, Qt::Key_Down);
    EXPECT_EQ(pEdit->text(), "0");
    Click(sheet, "OK");
  });
  // OK commits the 0 that the arrows left, and the views receive it as one setting.
  EXPECT_EQ(Doc().GetDecimalDigits(), 0);
  ASSERT_EQ(m_view.settings.size(), 1u);
  EXPECT_EQ(m_view.settings[0].second.toInt(), 0);
}

}  // namespace
