// Data exchange as a user meets it: what a typed text gives the member, the standard message and the
// focused, selected control when a text is refused, and the texts numbers are loaded as. Numbers use a
// '.' whatever the user's locale. Expected texts are C's printf "%.15g" forms.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include "uikit/dialog/DataExchange.h"
#include "uikit/dialog/Dialog.h"
#include "tests/uikit/dialog/ModalDriver.h"

namespace {

using testmodal::PromptingApplication;

// One edit and the member kind the test chooses, with an optional range.
class OneEditDialog final : public CDialog {
 public:
  // The kind picks which member and which DDX/DDV pair DoDataExchange uses.
  enum Kind { kInteger, kNumber, kText };
  OneEditDialog(Kind kind, std::optional<std::pair<double, double>> range) : m_kind(kind), m_range(range) {
    auto* pLayout = new QVBoxLayout(this);
    // The second edit lets a test put the focus elsewhere first, so a refusal is seen to move it
    // to m_pEdit.
    m_pOther = new QLineEdit(this);
    m_pEdit = new QLineEdit(this);
    pLayout->addWidget(m_pOther);
    pLayout->addWidget(m_pEdit);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Ok is made the default button, so the Return key in OkClosesOnlyWhenTheValuesWereTaken
    // presses it.
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
  }
  void DoDataExchange(CDataExchange* pDX) override {
    switch (m_kind) {
      case kInteger:
        DDX_Text(pDX, m_pEdit, m_nValue);
        // The range is held as doubles and cast for the integer kind: {1, 10} checks against 1 and
        // 10.
        if (m_range) DDV_MinMaxInt(pDX, m_nValue, static_cast<int>(m_range->first), static_cast<int>(m_range->second));
        break;
      case kNumber:
        DDX_Text(pDX, m_pEdit, m_dValue);
        if (m_range) DDV_MinMaxDouble(pDX, m_dValue, m_range->first, m_range->second);
        break;
      case kText:
        DDX_Text(pDX, m_pEdit, m_strValue);
        break;
    }
  }

  Kind m_kind;
  std::optional<std::pair<double, double>> m_range;
  QLineEdit* m_pOther;
  QLineEdit* m_pEdit;
  // Start values no case expects after a taken text, so a member that was not written shows up.
  int m_nValue = -1;
  double m_dValue = -1.0;
  std::string m_strValue;
};

class DataExchange : public ::testing::Test {
 protected:
  // A decimal-comma locale for Qt during every test, so the cases show that numbers are still read
  // and written with a point ("0,5" is refused, 0.5 shows as "0.5").
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  // Records each message text shown and each prompt request, which the cases count before and
  // after saving.
  PromptingApplication app_;
};

TEST_F(DataExchange, SavingTakesTheWholeTextOrRefusesItWithTheStandardMessage) {
  struct Case {
    OneEditDialog::Kind kind;
    const char* typed;
    std::optional<std::pair<double, double>> range;
    bool taken;
    double value;         // the member after a taken text
    const char* message;  // the message after a refused one
  };
  const std::pair<double, double> pointRange{1.0, 10000.0};
  // Blanks around a number are taken (" 12 ", " 2.5e3\t"), while "4.0" and "99999999999" are
  // refused as integers; a range message names the bounds as written, "1 and 10000" with no ".0".
  const Case cases[] = {
      {OneEditDialog::kInteger, " 12 ", {}, true, 12, nullptr},
      {OneEditDialog::kInteger, "+7", {}, true, 7, nullptr},
      {OneEditDialog::kInteger, "-3", {}, true, -3, nullptr},
      {OneEditDialog::kInteger, "12abc", {}, false, 0, "Please enter an integer."},
      {OneEditDialog::kInteger, "", {}, false, 0, "Please enter an integer."},
      {OneEditDialog::kInteger, "1 2", {}, false, 0, "Please enter an integer."},
      {OneEditDialog::kInteger, "4.0", {}, false, 0, "Please enter an integer."},
      {OneEditDialog::kInteger, "99999999999", {}, false, 0, "Please enter an integer."},
      {OneEditDialog::kInteger, "11", std::pair<double, double>{1, 10}, false, 0,
       "Please enter an integer between 1 and 10."},
      {OneEditDialog::kInteger, "10", std::pair<double, double>{1, 10}, true, 10, nullptr},
      {OneEditDialog::kNumber, "0.5", {}, true, 0.5, nullptr},
      {OneEditDialog::kNumber, " 2.5e3\t", {}, true, 2500.0, nullptr},
      {OneEditDialog::kNumber, ".25", {}, true, 0.25, nullptr},
      {OneEditDialog::kNumber, "0,5", {}, false, 0, "Please enter a number."},
      {OneEditDialog::kNumber, "abc", {}, false, 0, "Please enter a number."},
      {OneEditDialog::kNumber, "inf", {}, false, 0, "Please enter a number."},
      {OneEditDialog::kNumber, "", {}, false, 0, "Please enter a number."},
      {OneEditDialog::kNumber, "0.5", pointRange, false, 0, "Please enter a number between 1 and 10000."},
      {OneEditDialog::kNumber, "20000", pointRange, false, 0, "Please enter a number between 1 and 10000."},
      {OneEditDialog::kNumber, "10000", pointRange, true, 10000.0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    // A fresh dialog per case, so focus, selection and members start unchanged.
    OneEditDialog dialog(c.kind, c.range);
    dialog.show();
    dialog.activateWindow();
    // The focus checks below hold only in an active window, so the case waits until it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The focus starts on the other edit, so a refusal has to move it.
    dialog.m_pOther->setFocus();
    dialog.m_pEdit->setText(QString::fromUtf8(c.typed));
    // The count before saving lets each case see exactly one new message or none.
    const std::size_t shownBefore = app_.Texts().size();

    const bool taken = dialog.UpdateData(true);

    EXPECT_EQ(taken, c.taken);
    if (c.taken) {
      EXPECT_EQ(app_.Texts().size(), shownBefore);
      // The integer member is compared as a double, so one expected value serves both kinds.
      EXPECT_DOUBLE_EQ(c.kind == OneEditDialog::kInteger ? dialog.m_nValue : dialog.m_dValue, c.value);
    } else {
      ASSERT_EQ(app_.Texts().size(), shownBefore + 1);
      EXPECT_EQ(app_.Texts().back(), c.message);
      // Every refusal message carries the caption "Velmora".
      EXPECT_EQ(app_.Prompts().Requests().back().caption, "Velmora");
      EXPECT_TRUE(dialog.m_pEdit->hasFocus()) << "the refused control has the focus";
      // The refused text is selected whole, ready to be typed over.
      EXPECT_EQ(dialog.m_pEdit->selectedText(), dialog.m_pEdit->text()) << "its whole text is selected";
      EXPECT_EQ(dialog.FailedControl(), dialog.m_pEdit);
    }
  }
}

TEST_F(DataExchange, LoadingWritesNumbersWithFifteenDigitsAndAPoint) {
  struct Case {
    double value;
    const char* shown;
  };
  // "%.15g" keeps 15 significant digits: 1/3 gives "0.333333333333333", 1e-7 gives "1e-07" with a
  // two-digit exponent, and 123456789.125 has only 12 digits, so it shows exactly.
  const Case cases[] = {{250.0, "250"},   {0.5, "0.5"},    {1.0 / 3.0, "0.333333333333333"}, {1e-7, "1e-07"},
                        {-2.25, "-2.25"}, {1e20, "1e+20"}, {123456789.125, "123456789.125"}};
  for (const Case& c : cases) {
    OneEditDialog dialog(OneEditDialog::kNumber, {});
    dialog.m_dValue = c.value;
    // UpdateData(false) loads the member into the edit.
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.m_pEdit->text().toStdString(), c.shown);
  }
  OneEditDialog integer(OneEditDialog::kInteger, {});
  integer.m_nValue = -42;
  integer.UpdateData(false);
  EXPECT_EQ(integer.m_pEdit->text().toStdString(), "-42");
}

// No dialog here: a CExchangeHost drives the DDX calls on plain widgets, loading first and saving
// after the widgets change.
TEST_F(DataExchange, ChecksRadioGroupsAndComboBoxesGoBothWays) {
  QWidget host;
  QCheckBox check(&host);
  QRadioButton first(&host), second(&host), third(&host);
  QComboBox list(&host);
  list.addItems({"Type, Series, Strike", "Series, Type, Strike", "Strike, Type, Series"});
  QComboBox editable(&host);
  editable.setEditable(true);

  struct Host final : CExchangeHost {
    void DoDataExchange(CDataExchange* pDX) override {
      DDX_Check(pDX, check, nCheck);
      DDX_Radio(pDX, {first, second, third}, nRadio);
      DDX_CBIndex(pDX, list, nIndex);
      DDX_CBString(pDX, editable, strText);
    }
    QCheckBox* check;
    QRadioButton *first, *second, *third;
    QComboBox *list, *editable;
    // Start values make each load visible: nRadio 2 checks the third button, nIndex 1 selects the
    // second item, nCheck 1 checks the box.
    int nCheck = 1, nRadio = 2, nIndex = 1;
    std::string strText = "IBM";
  } exchange;
  exchange.check = &check;
  exchange.first = &first;
  exchange.second = &second;
  exchange.third = &third;
  exchange.list = &list;
  exchange.editable = &editable;

  ASSERT_TRUE(exchange.UpdateData(false));
  EXPECT_TRUE(check.isChecked());
  EXPECT_TRUE(third.isChecked());
  EXPECT_FALSE(first.isChecked());
  EXPECT_EQ(list.currentIndex(), 1);
  EXPECT_EQ(editable.currentText().toStdString(), "IBM");

  check.setChecked(false);
  // The radio buttons share one parent and are auto-exclusive in Qt, so clicking the first
  // unchecks the third and saving gives index 0.
  first.click();
  list.setCurrentIndex(2);
  editable.setEditText("MSFT");
  ASSERT_TRUE(exchange.UpdateData(true));
  EXPECT_EQ(exchange.nCheck, 0);
  EXPECT_EQ(exchange.nRadio, 0);
  EXPECT_EQ(exchange.nIndex, 2);
  EXPECT_EQ(exchange.strText, "MSFT");

  // -1 is loaded as no button checked.
  exchange.nRadio = -1;
  ASSERT_TRUE(exchange.UpdateData(false));
  EXPECT_FALSE(first.isChecked() || second.isChecked() || third.isChecked()) << "no button for -1";
}

TEST_F(DataExchange, TheLeadingIntegerOfAText) {
  // Leading blanks are skipped and reading stops at the first non-digit; a text that does not
  // begin with a number, or an empty one, gives 0.
  EXPECT_EQ(LeadingInteger("15"), 15);
  EXPECT_EQ(LeadingInteger("  60 minutes"), 60);
  EXPECT_EQ(LeadingInteger("x5"), 0);
  EXPECT_EQ(LeadingInteger(""), 0);
  EXPECT_EQ(LeadingInteger("-2"), -2);
}

TEST_F(DataExchange, OkClosesOnlyWhenTheValuesWereTaken) {
  OneEditDialog dialog(OneEditDialog::kInteger, std::pair<double, double>{1, 10});
  dialog.m_nValue = 5;
  // RunModal runs DoModal and calls the second lambda while the dialog shows.
  const int result = testmodal::RunModal([&] { return dialog.DoModal(); },
                                         [&](QDialog& shown) {
                                           EXPECT_EQ(dialog.m_pEdit->text().toStdString(), "5")
                                               << "the members were loaded before the dialog showed";
                                           dialog.m_pEdit->setText("50");
                                           // 50 lies outside 1..10, so Ok is refused, the dialog
                                           // stays visible and the range message is shown.
                                           QTest::keyClick(&shown, Qt::Key_Return);
                                           EXPECT_TRUE(shown.isVisible());
                                           EXPECT_EQ(app_.Texts().back(), "Please enter an integer between 1 and 10.");
                                           dialog.m_pEdit->setText("7");
                                           QTest::keyClick(&shown, Qt::Key_Return);
                                           EXPECT_FALSE(shown.isVisible());
                                         });
  // The second Return took 7, so the dialog ends with IDOK and the member holds 7.
  EXPECT_EQ(result, prompt::IDOK);
  EXPECT_EQ(dialog.m_nValue, 7);
}

}  // namespace
