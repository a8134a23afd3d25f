// A price edit with a fixed number of decimals, both ways: the text a value is shown as, the number a
// typed text stores (the number it begins with), and the refusal of a text that begins with no finite
// number, with the focus back on the edit. The same again with a decimal-comma locale in effect in
// the C library and in Qt: the point stays.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "uikit/dialog/Dialog.h"
#include "uikit/dialog/FixedPointExchange.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/support/DecimalCommaLocale.h"

namespace {

using testmodal::PromptingApplication;

// One price edit with its decimal count, plus a second edit that lets a test put the focus
// elsewhere before saving.
class PriceDialog final : public CDialog {
 public:
  explicit PriceDialog(int nDecimals) : m_nDecimals(nDecimals) {
    auto* pLayout = new QVBoxLayout(this);
    m_pOther = new QLineEdit(this);
    m_pPrice = new QLineEdit(this);
    pLayout->addWidget(m_pOther);
    pLayout->addWidget(m_pPrice);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
  }
  // The same call loads the price with m_nDecimals decimals and saves the typed text back into
  // m_dPrice.
  void DoDataExchange(CDataExchange* pDX) override { DDX_TextFixed(pDX, m_pPrice, m_dPrice, m_nDecimals); }

  int m_nDecimals;
  QLineEdit* m_pOther;
  QLineEdit* m_pPrice;
  double m_dPrice = -1.0;
};

// Each test runs twice, once per locale, with the same expected texts.
enum class Locale { c, decimalComma };

class FixedPointExchange : public ::testing::TestWithParam<Locale> {
 protected:
  void SetUp() override {
    // The C locale needs no set-up.
    if (GetParam() == Locale::c) return;
    m_pLocale = std::make_unique<DecimalCommaLocale>();
    // The test fails here when no locale with a decimal comma could be made, instead of passing
    // under the C locale.
    ASSERT_TRUE(m_pLocale->Active()) << "no locale with a decimal comma could be made (localedef needs the locales package)";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void TearDown() override {
    // Qt's default goes back to C before the decimal-comma locale object is released.
    QLocale::setDefault(QLocale::c());
    m_pLocale.reset();
  }
  PromptingApplication app_;
  std::unique_ptr<DecimalCommaLocale> m_pLocale;
};

TEST_P(FixedPointExchange, LoadingShowsTheGivenDecimalsWithAPoint) {
  struct Case {
    double value;
    int decimals;
    const char* shown;
  };
  // Values round to the decimals given: 1234567.891 with 1 gives "1234567.9", 12.5 with 0 gives
  // "12", and -1 gives six decimals.
  const Case cases[] = {
      {12.5, 2, "12.50"},    {12.5, 0, "12"},
      {-0.125, 3, "-0.125"}, {1234567.891, 1, "1234567.9"},
      {0.0, 4, "0.0000"},    {2.0 / 3.0, -1, "0.666667"},  // no decimals given: six, as "%.*f" with a negative count
  };
  for (const Case& c : cases) {
    PriceDialog dialog(c.decimals);
    dialog.m_dPrice = c.value;
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.m_pPrice->text().toStdString(), c.shown) << c.value << " with " << c.decimals;
  }
}

TEST_P(FixedPointExchange, SavingStoresTheLeadingNumberOrRefusesTheText) {
  struct Case {
    const char* typed;
    std::optional<double> stored;  // none: refused
  };
  // The leading number is stored and the rest ignored: "12abc" stores 12 and "12,5" stores 12 even
  // under the decimal-comma locale. Texts that begin with no finite number ("inf", "nan", "1e999",
  // "-", "+-1", blanks) are refused.
  const Case cases[] = {
      {"12.5", 12.5},        {" 12.5", 12.5},         {"12abc", 12.0},       {"-3.25", -3.25},
      {"+0.5x", 0.5},        {".75", 0.75},           {"1e2", 100.0},        {"12,5", 12.0},
      {"", std::nullopt},    {"abc", std::nullopt},   {"inf", std::nullopt}, {"-inf", std::nullopt},
      {"nan", std::nullopt}, {"1e999", std::nullopt}, {"-", std::nullopt},   {"+-1", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    PriceDialog dialog(2);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.m_pOther->setFocus();
    dialog.m_pPrice->setText(QString::fromUtf8(c.typed));
    const std::size_t shownBefore = app_.Texts().size();

    const bool taken = dialog.UpdateData(true);

    EXPECT_EQ(taken, c.stored.has_value());
    if (c.stored) {
      // Exact equality holds because every expected value here is exact in binary.
      EXPECT_EQ(dialog.m_dPrice, *c.stored);
      EXPECT_EQ(app_.Texts().size(), shownBefore);
    } else {
      // The member keeps its start value -1.0 after a refusal.
      EXPECT_EQ(dialog.m_dPrice, -1.0) << "a refused text leaves the member";
      ASSERT_EQ(app_.Texts().size(), shownBefore + 1);
      EXPECT_EQ(app_.Texts().back(), "Please enter a number.");
      EXPECT_TRUE(dialog.m_pPrice->hasFocus()) << "the refused edit has the focus";
      EXPECT_EQ(dialog.FailedControl(), dialog.m_pPrice);
    }
  }
}

TEST_P(FixedPointExchange, OkWithARefusedPriceKeepsTheDialogOpen) {
  PriceDialog dialog(2);
  testmodal::RunModal([&] { return dialog.DoModal(); },
                      [&](QDialog&) {
                        dialog.m_pPrice->setText("abc");
                        // Return in the edit tries Ok; with "abc" refused, the dialog stays and
                        // the focus is on the edit.
                        QTest::keyClick(dialog.m_pPrice, Qt::Key_Return);
                        EXPECT_TRUE(dialog.isVisible());
                        EXPECT_TRUE(dialog.m_pPrice->hasFocus());
                        dialog.m_pPrice->setText("7.125");
                        QTest::keyClick(dialog.m_pPrice, Qt::Key_Return);
                        EXPECT_FALSE(dialog.isVisible());
                      });
  EXPECT_EQ(dialog.m_dPrice, 7.125);
  // Exactly one message across both tries: the taken second try shows none.
  EXPECT_EQ(app_.Texts(), std::vector<std::string>{"Please enter a number."});
}

// The name generator gives each run the suffix C or DecimalComma.
INSTANTIATE_TEST_SUITE_P(Locales, FixedPointExchange, ::testing::Values(Locale::c, Locale::decimalComma),
                         [](const auto& info) { return info.param == Locale::c ? "C" : "DecimalComma"; });

}  // namespace
