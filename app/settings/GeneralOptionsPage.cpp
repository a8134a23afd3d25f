// The "Grid Style" page: the count of decimal digits the document's grids show.

#include "app/settings/GeneralOptionsPage.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "app/document/VelmoraDoc.h"
#include "uikit/dialog/NumberBox.h"

// pDoc may be null; the digits then start at 0 and OnApply hands them to no document.
CGeneralOptionsPage::CGeneralOptionsPage(CVelmoraDoc* pDoc)
    : CPropertyPage(QStringLiteral("Grid Style")), m_nDigits(pDoc != nullptr ? pDoc->GetDecimalDigits() : 0), m_pDoc(pDoc) {}

void CGeneralOptionsPage::CreateControls() {
  auto* pLayout = new QGridLayout(this);
  pLayout->setContentsMargins(12, 12, 12, 12);
  pLayout->setHorizontalSpacing(12);
  auto* pLabel = new QLabel(QStringLiteral("Number of digits after decimal "), this);
  m_pDigits = new CUpDownEdit(this);
  m_pDigits->setObjectName(QStringLiteral("Digits"));
  m_pDigits->setFixedWidth(70);
  FitNumberBox(m_pDigits, IntegerRangeTexts(kMinDigits, kMaxDigits));
  m_pDigits->setAlignment(Qt::AlignRight);
  pLabel->setBuddy(m_pDigits);
  pLayout->addWidget(pLabel, 0, 0);
  pLayout->addWidget(m_pDigits, 0, 1);
  pLayout->setColumnStretch(2, 1);
  pLayout->setRowStretch(1, 1);
  setMinimumSize(320, 200);

  // Keys and text changes go to the spin box's inner line edit, so that is what is watched;
  // without one, neither filtering nor modified tracking happens.
  if (auto* pEdit = m_pDigits->findChild<QLineEdit*>()) {
    pEdit->installEventFilter(this);
    connect(pEdit, &QLineEdit::textChanged, this, [this] {
      // While DoDataExchange loads the value, the text change must not mark the page modified and
      // enable Apply.
      if (!m_bLoading) SetModified(true);
    });
  }
}

void CGeneralOptionsPage::DoDataExchange(CDataExchange* pDX) {
  // m_bLoading is set only while loading into the control and is cleared before validation.
  m_bLoading = !pDX->m_bSaveAndValidate;
  DDX_Text(pDX, m_pDigits, m_nDigits);
  m_bLoading = false;
  // The range check runs after the exchange, so when saving, m_nDigits has already been read from
  // the edit.
  DDV_MinMaxInt(pDX, m_nDigits, kMinDigits, kMaxDigits);
}

bool CGeneralOptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The arrows stop at both ends of the range.
  m_pDigits->SetRange(kMinDigits, kMaxDigits);
  return true;
}

bool CGeneralOptionsPage::OnApply() {
  // The document gets the digits first, then the base page finishes the apply.
  if (m_pDoc != nullptr) m_pDoc->SetDecimalDigits(m_nDigits);
  return CPropertyPage::OnApply();
}

bool CGeneralOptionsPage::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // The edit takes digits only: any other character typed is dropped.
  if (pEvent->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(pEvent)->text();
    // Keys without text, such as arrows or Home, pass through.
    if (text.isEmpty()) return CPropertyPage::eventFilter(pWatched, pEvent);
    const bool bPrintable = text.at(0).isPrint();
    const bool bDigit = text.at(0) >= u'0' && text.at(0) <= u'9';
    // Only printable non-digits are swallowed: "a" and "-" are dropped, while "5" and Backspace,
    // which is not printable, get through.
    if (bPrintable && !bDigit) return true;
  }
  return CPropertyPage::eventFilter(pWatched, pEvent);
}
