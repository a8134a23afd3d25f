// The "Data Compression" page: the bar compression and the recalculation period, and their defaults.

#include "app/formatsymbol/DataCompressionPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "uikit/dialog/NumberBox.h"
#include "uikit/docview/Application.h"

// The page starts from the stored defaults; the sheet routine then replaces them with the
// document's own settings before the page is shown.
CDataCompressionPage::CDataCompressionPage() : CPropertyPage(QStringLiteral("Data Compression")) {
  m_settings.LoadDefaults();
}

void CDataCompressionPage::CreateControls() {
  // The vectors are cleared so that building the controls again leaves no stale buttons. A
  // button's index is its radio value: compression 0 Intra-day, 1 Daily, 2 Weekly; calculation 0
  // "Calculate every", 1 real-time.
  m_vCompressionButtons.clear();
  m_vCalculateButtons.clear();
  auto* pLayout = new QVBoxLayout(this);
  auto* pIntro = new QLabel(QStringLiteral("Select the data compression for this underlying asset that Chainscope will "
                                           "use when it calculates values for indicators and models."),
                            this);
  pIntro->setWordWrap(true);
  pLayout->addWidget(pIntro);

  auto* pCompression = new QGroupBox(QStringLiteral("Compression"), this);
  auto* pCompressionLayout = new QGridLayout(pCompression);
  for (const char* text : {"Intra-day", "Daily", "Weekly"}) {
    auto* pButton = new QRadioButton(QString::fromLatin1(text), pCompression);
    pCompressionLayout->addWidget(pButton, static_cast<int>(m_vCompressionButtons.size()), 0);
    m_vCompressionButtons.push_back(pButton);
  }
  // Because the combo is editable with no completer and NoInsert, a typed count such as 15 is read
  // as text and never added to the list of 1, 5 and 60.
  m_cbMinutes = new QComboBox(pCompression);
  m_cbMinutes->setObjectName(QStringLiteral("Minutes"));
  m_cbMinutes->setEditable(true);
  m_cbMinutes->setCompleter(nullptr);
  m_cbMinutes->setInsertPolicy(QComboBox::NoInsert);
  m_cbMinutes->addItems({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("60")});
  m_cbMinutes->setFixedWidth(70);
  // The minutes box sits in row 0, beside the Intra-day button it belongs to; stretching column 3
  // keeps the controls to the left.
  pCompressionLayout->addWidget(m_cbMinutes, 0, 1);
  pCompressionLayout->addWidget(new QLabel(QStringLiteral("Minute Bar"), pCompression), 0, 2);
  pCompressionLayout->setColumnStretch(3, 1);
  pLayout->addWidget(pCompression);

  pLayout->addWidget(
      new QLabel(QStringLiteral("Set a timer to determine when to calculate the theoretical values"), this));
  auto* pCalculate = new QGroupBox(QStringLiteral("Calculate Dependencies"), this);
  auto* pCalculateLayout = new QGridLayout(pCalculate);
  for (const char* text : {"Calculate every", "Calculate real-time"}) {
    auto* pButton = new QRadioButton(QString::fromLatin1(text), pCalculate);
    pCalculateLayout->addWidget(pButton, static_cast<int>(m_vCalculateButtons.size()), 0);
    m_vCalculateButtons.push_back(pButton);
  }
  m_pSeconds = new QLineEdit(pCalculate);
  m_pSeconds->setObjectName(QStringLiteral("Seconds"));
  m_pSeconds->setFixedWidth(70);
  FitNumberBox(m_pSeconds, IntegerRangeTexts());
  pCalculateLayout->addWidget(m_pSeconds, 0, 1);
  pCalculateLayout->addWidget(new QLabel(QStringLiteral("seconds"), pCalculate), 0, 2);
  pCalculateLayout->setColumnStretch(3, 1);
  pLayout->addWidget(pCalculate);

  pLayout->addStretch(1);
  auto* pSetDefault = new QPushButton(QStringLiteral("Set default"), this);
  // Without auto-default, the button does not become the dialog's default when it has focus, so
  // Enter does not store defaults.
  pSetDefault->setAutoDefault(false);
  auto* pBottom = new QHBoxLayout;
  pBottom->addStretch(1);
  pBottom->addWidget(pSetDefault);
  pLayout->addLayout(pBottom);

  // Each radio click re-runs the enabling, since which buttons are checked decides which boxes are
  // live.
  for (QAbstractButton* pButton : m_vCompressionButtons)
    connect(pButton, &QAbstractButton::clicked, this, [this] { EnableMinutesAndSeconds(); });
  for (QAbstractButton* pButton : m_vCalculateButtons)
    connect(pButton, &QAbstractButton::clicked, this, [this] { EnableMinutesAndSeconds(); });
  connect(pSetDefault, &QPushButton::clicked, this, [this] { OnSetDefault(); });
}

void CDataCompressionPage::DoDataExchange(CDataExchange* pDX) {
  // A refused value never reaches the settings: "Set default" after a refusal stores the last good ones.
  DDX_Radio(pDX, m_vCompressionButtons, m_settings.m_nCompression);
  pDX->PrepareEditCtrl(m_cbMinutes);
  if (pDX->m_bSaveAndValidate) {
    const int nMinutes = LeadingInteger(m_cbMinutes->currentText().toStdString());
    // Minutes are checked only for Intra-day: with Daily or Weekly, a count below 1 passes and is
    // stored as read.
    if (m_settings.m_nCompression == INTRA_DAY && nMinutes < 1) {
      AfxMessageBox(kMinutesMessage, prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    m_settings.m_nMinutes = nMinutes;
  } else {
    // On loading, the stored minutes become the edit text, even a count that is not in the list.
    m_cbMinutes->setEditText(QString::number(m_settings.m_nMinutes));
  }
  DDX_Radio(pDX, m_vCalculateButtons, m_settings.m_nCalculate);
  // The seconds pass through a local, and the calculation choice is exchanged first, so the check
  // uses the new choice; 0 is "Calculate every".
  int nSeconds = m_settings.m_nSeconds;
  DDX_Text(pDX, m_pSeconds, nSeconds);
  if (pDX->m_bSaveAndValidate && m_settings.m_nCalculate == 0 && nSeconds < 1) {
    AfxMessageBox(kSecondsMessage, prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
    pDX->Fail();
  }
  m_settings.m_nSeconds = nSeconds;
  // After loading, the boxes are enabled to match the radios just set; saving changes no checks,
  // so it needs no re-enabling.
  if (!pDX->m_bSaveAndValidate) EnableMinutesAndSeconds();
}

void CDataCompressionPage::EnableMinutesAndSeconds() {
  // The minutes box is live only for Intra-day, and the seconds box only for "Calculate every".
  m_cbMinutes->setEnabled(m_vCompressionButtons[INTRA_DAY]->isChecked());
  m_pSeconds->setEnabled(m_vCalculateButtons[0]->isChecked());
}

void CDataCompressionPage::OnSetDefault() {
  UpdateData(true);  // a refused value has been reported; the values held are stored all the same
  // The held settings become the defaults that new documents start from.
  m_settings.SaveDefaults();
}
