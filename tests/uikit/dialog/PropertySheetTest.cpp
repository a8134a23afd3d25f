// Property sheets driven as a user drives them, with small pages that log their hooks: pages are built
// on their first activation, a page that refuses to be left keeps the tab and the focus, OK applies
// only the pages shown, in page order, and stays open on a page that fails, Apply follows the pages'
// changes, and a page serves a later sheet again.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <string>
#include <vector>

#include "uikit/dialog/PropertyPage.h"
#include "uikit/dialog/PropertySheet.h"
#include "tests/uikit/dialog/ModalDriver.h"

namespace {

using testmodal::ClickTab;
using testmodal::RunModal;
using Log = std::vector<std::string>;

// A page with one integer edit between 1 and 10; it logs every hook under its name.
class CountPage final : public CPropertyPage {
 public:
  // The name is both the tab title and the prefix of every log entry, and nValue is the integer
  // the page exchanges with its edit.
  CountPage(const char* name, Log& log, int nValue)
      : CPropertyPage(QString::fromLatin1(name)), m_name(name), m_log(log), m_nValue(nValue) {}

  bool OnInitDialog() override {
    // Logged before calling the base, so the log shows Init ahead of whatever the base does; the
    // tests expect it right after Create and before SetActive.
    m_log.push_back(m_name + ".Init");
    return CPropertyPage::OnInitDialog();
  }
  bool OnSetActive() override {
    m_log.push_back(m_name + ".SetActive");
    // Accepts activation outright without calling the base, so every activation is logged and none
    // is refused.
    return true;
  }
  bool OnKillActive() override {
    m_log.push_back(m_name + ".KillActive");
    // Whether the page may be left is the base's answer; the refusal test depends on it turning
    // down text that is not an integer.
    return CPropertyPage::OnKillActive();
  }
  bool OnApply() override {
    m_log.push_back(m_name + ".Apply");
    // Apply is logged even when it fails, and a set m_bFailApply returns false before the base is
    // called.
    return !m_bFailApply && CPropertyPage::OnApply();
  }
  // Only logs and calls no base, so Cancel is visible in the log beside Destroy.
  void OnCancel() override { m_log.push_back(m_name + ".Cancel"); }
  void OnDestroy() override { m_log.push_back(m_name + ".Destroy"); }
  void DoDataExchange(CDataExchange* pDX) override {
    // The text exchange runs before the range check, so "abc" is refused as a non-integer before 1
    // to 10 is checked, while "12" would pass the first step and fail the second.
    DDX_Text(pDX, m_pEdit, m_nValue);
    DDV_MinMaxInt(pDX, m_nValue, 1, 10);
  }

  // Null until CreateControls builds the page; the tests reach into it directly.
  QLineEdit* m_pEdit = nullptr;
  // Tests set this to make OnApply fail and clear it to let the sheet close.
  bool m_bFailApply = false;

 protected:
  void CreateControls() override {
    // Logging here first gives the Create entry that the tests see before Init.
    m_log.push_back(m_name + ".Create");
    auto* pLayout = new QFormLayout(this);
    m_pEdit = new QLineEdit(this);
    pLayout->addRow(QStringLiteral("Count"), m_pEdit);
    // textEdited comes only from user input, not setText, so only keyed text marks the page
    // modified; the Apply test types its digit for that reason.
    connect(m_pEdit, &QLineEdit::textEdited, this, [this] { SetModified(); });
  }

 public:
  // The fields are public so the tests can read the exchanged value.
  std::string m_name;
  // A reference to the fixture's log, which must outlive the page.
  Log& m_log;
  int m_nValue;
};

class PropertySheets : public ::testing::Test {
 protected:
  // The application is declared first so it exists before any page widget is built; the log comes
  // before the pages, which hold a reference to it.
  testmodal::PromptingApplication app_;
  Log log_;
  CountPage first_{"First", log_, 1};
  CountPage second_{"Second", log_, 2};
  CountPage third_{"Third", log_, 3};
};

// Assumes the sheet has a button box; a missing one would dereference null.
QPushButton* Button(QDialog& sheet, QDialogButtonBox::StandardButton which) {
  return sheet.findChild<QDialogButtonBox*>()->button(which);
}

TEST_F(PropertySheets, PagesAreBuiltOnTheirFirstActivationAndOkAppliesOnlyThePagesShownInOrder) {
  CPropertySheet sheet(QStringLiteral("Test Sheet"));
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  sheet.AddPage(&third_);
  // Index 1 is the second page, so only Second is built when the sheet opens.
  sheet.SetStartPage(1);

  const int result = RunModal([&] { return sheet.DoModal(); },
                              [&](QDialog& shown) {
                                EXPECT_EQ(shown.windowTitle().toStdString(), "Test Sheet");
                                EXPECT_EQ(log_, (Log{"Second.Create", "Second.Init", "Second.SetActive"}));
                                EXPECT_EQ(second_.m_pEdit->text().toStdString(), "2");
                                EXPECT_TRUE(second_.m_pEdit->hasFocus()) << "the page's first control takes the keys";
                                EXPECT_FALSE(first_.IsBuilt());

                                // Going to tab 0 builds the first page on this activation, so it
                                // is applied later, but the third page is never shown.
                                ClickTab(shown, 0);
                                EXPECT_TRUE(first_.m_pEdit->hasFocus());
                                ClickTab(shown, 1);
                                // setText marks nothing modified, yet OK still exchanges and
                                // applies the shown pages.
                                second_.m_pEdit->setText("4");
                                // Cleared so the log holds only what OK triggers.
                                log_.clear();
                                Button(shown, QDialogButtonBox::Ok)->click();
                              });

  EXPECT_EQ(result, prompt::IDOK);
  // Only the active page is asked to be left, the built pages are applied in page order (First
  // before Second), and then those same pages are destroyed.
  EXPECT_EQ(log_, (Log{"Second.KillActive", "First.Apply", "Second.Apply", "First.Destroy", "Second.Destroy"}))
      << "the third page was never shown: it is neither applied nor closed";
  EXPECT_EQ(second_.m_nValue, 4);
  EXPECT_FALSE(first_.IsBuilt());
  EXPECT_FALSE(second_.IsBuilt());
  EXPECT_EQ(first_.parent(), nullptr) << "the pages are the caller's again";
}

TEST_F(PropertySheets, SwitchingBackToABuiltPageOnlyActivatesIt) {
  CPropertySheet sheet(QStringLiteral("Test Sheet"));
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  RunModal([&] { return sheet.DoModal(); },
           [&](QDialog& shown) {
             ClickTab(shown, 1);
             ClickTab(shown, 0);
             // The first page is built at open, and each switch kills the old page before
             // activating the new one; going back to a built page logs only SetActive.
             EXPECT_EQ(log_, (Log{"First.Create", "First.Init", "First.SetActive", "First.KillActive", "Second.Create",
                                  "Second.Init", "Second.SetActive", "Second.KillActive", "First.SetActive"}));
             log_.clear();
             Button(shown, QDialogButtonBox::Cancel)->click();
           });
  // Cancel reaches only the built pages, each cancelled and then destroyed in page order.
  EXPECT_EQ(log_, (Log{"First.Cancel", "First.Destroy", "Second.Cancel", "Second.Destroy"}));
}

TEST_F(PropertySheets, APageThatRefusesToBeLeftKeepsItsTabAndTheFocus) {
  CPropertySheet sheet(QStringLiteral("Test Sheet"));
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  const int result = RunModal([&] { return sheet.DoModal(); },
                              [&](QDialog& shown) {
                                // "abc" is not an integer, so leaving this page must fail.
                                first_.m_pEdit->setText("abc");
                                ClickTab(shown, 1);
                                // Exactly one box, from the click, carrying the exchange's
                                // message.
                                EXPECT_EQ(app_.Texts(), (std::vector<std::string>{"Please enter an integer."}));
                                EXPECT_EQ(sheet.GetActiveIndex(), 0);
                                EXPECT_EQ(shown.findChild<QTabBar*>()->currentIndex(), 0);
                                EXPECT_TRUE(first_.m_pEdit->isVisible());
                                EXPECT_TRUE(first_.m_pEdit->hasFocus());
                                EXPECT_EQ(first_.m_pEdit->selectedText().toStdString(), "abc");
                                EXPECT_FALSE(second_.IsBuilt());

                                QTest::keyClick(&shown, Qt::Key_Tab, Qt::ControlModifier);
                                EXPECT_EQ(sheet.GetActiveIndex(), 0) << "Ctrl+Tab is refused the same way";
                                Button(shown, QDialogButtonBox::Ok)->click();
                                EXPECT_TRUE(shown.isVisible()) << "OK is refused while the page refuses";
                                // Three boxes in all, one each from the tab click, Ctrl+Tab and
                                // OK.
                                EXPECT_EQ(app_.Texts().size(), 3u);

                                // 9 is an integer within 1 to 10, so the page may now be left.
                                first_.m_pEdit->setText("9");
                                QTest::keyClick(&shown, Qt::Key_Tab, Qt::ControlModifier);
                                EXPECT_EQ(sheet.GetActiveIndex(), 1);
                                Button(shown, QDialogButtonBox::Cancel)->click();
                              });
  EXPECT_EQ(result, prompt::IDCANCEL);
}

TEST_F(PropertySheets, APageThatFailsToApplyBecomesCurrentAndTheSheetStays) {
  CPropertySheet sheet(QStringLiteral("Test Sheet"));
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  // Set before the sheet opens, so the first OK stops at First.
  first_.m_bFailApply = true;
  RunModal([&] { return sheet.DoModal(); },
           [&](QDialog& shown) {
             ClickTab(shown, 1);
             log_.clear();
             Button(shown, QDialogButtonBox::Ok)->click();
             EXPECT_TRUE(shown.isVisible());
             EXPECT_EQ(sheet.GetActiveIndex(), 0);
             // Second is left, First's apply fails and First is reactivated, so Second.Apply is
             // never reached.
             EXPECT_EQ(log_, (Log{"Second.KillActive", "First.Apply", "First.SetActive"})) << "later pages wait";
             first_.m_bFailApply = false;
             Button(shown, QDialogButtonBox::Ok)->click();
             EXPECT_FALSE(shown.isVisible());
           });
}

TEST_F(PropertySheets, ApplyFollowsThePagesChangesAndKeepsTheSheetOpen) {
  CPropertySheet sheet(QStringLiteral("Test Sheet"));
  sheet.AddPage(&first_);
  RunModal([&] { return sheet.DoModal(); },
           [&](QDialog& shown) {
             QPushButton* pApply = Button(shown, QDialogButtonBox::Apply);
             ASSERT_NE(pApply, nullptr);
             EXPECT_TRUE(pApply->isVisible());
             // Apply stays disabled until some page is marked modified.
             EXPECT_FALSE(pApply->isEnabled());
             first_.m_pEdit->setFocus();
             first_.m_pEdit->selectAll();
             // The keyed text emits textEdited, which marks the page modified and enables Apply.
             QTest::keyClicks(first_.m_pEdit, "6");
             EXPECT_TRUE(pApply->isEnabled());
             log_.clear();
             pApply->click();
             // Apply leaves the active page before applying it, without destroying it, and the
             // sheet stays up.
             EXPECT_EQ(log_, (Log{"First.KillActive", "First.Apply"}));
             EXPECT_EQ(first_.m_nValue, 6);
             EXPECT_TRUE(shown.isVisible());
             EXPECT_FALSE(pApply->isEnabled());
           });

  CPropertySheet without(QStringLiteral("Test Sheet"));
  // The button is hidden rather than removed from the box, since the test below calls isVisible on
  // it without a null check.
  without.RemoveApplyButton();
  without.AddPage(&first_);
  RunModal([&] { return without.DoModal(); },
           [&](QDialog& shown) { EXPECT_FALSE(Button(shown, QDialogButtonBox::Apply)->isVisible()); });
}

TEST_F(PropertySheets, APageServesALaterSheetAgain) {
  {
    CPropertySheet sheet(QStringLiteral("Test Sheet"));
    sheet.AddPage(&first_);
    RunModal([&] { return sheet.DoModal(); },
             [&](QDialog& shown) {
               // OK stores 8 into m_nValue through the exchange.
               first_.m_pEdit->setText("8");
               Button(shown, QDialogButtonBox::Ok)->click();
             });
  }
  log_.clear();
  // A new sheet builds the page from scratch: Create and Init are logged again.
  CPropertySheet later(QStringLiteral("Later"));
  later.AddPage(&first_);
  RunModal([&] { return later.DoModal(); },
           [&](QDialog&) {
             EXPECT_EQ(log_, (Log{"First.Create", "First.Init", "First.SetActive"}));
             // The edit shows 8, carried in m_nValue from the previous sheet.
             EXPECT_EQ(first_.m_pEdit->text().toStdString(), "8");
           });
}

TEST_F(PropertySheets, APageThatGoesFirstLeavesItsSheet) {
  CPropertySheet sheet(QStringLiteral("Test Sheet"));
  {
    // Destroyed at the closing brace while the sheet lives on, so the sheet must drop it.
    CountPage shortLived("Short", log_, 1);
    sheet.AddPage(&shortLived);
    sheet.AddPage(&first_);
    EXPECT_EQ(sheet.GetPageCount(), 2);
  }
  // Only first_ is left, now at index 0.
  EXPECT_EQ(sheet.GetPageCount(), 1);
  EXPECT_EQ(sheet.GetPage(0), &first_);
}

}  // namespace
