// Data exchange: each kind of control loaded from and saved to a member, with the checks of a save.

#include "uikit/dialog/DataExchange.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <charconv>
#include <cmath>
#include <system_error>

#include "uikit/dialog/UpDownEdit.h"
#include "uikit/docview/Application.h"
#include "platform/text/Strings.h"

namespace {

// Strips ASCII blanks from both ends; an all-blank text becomes empty, which both parsers refuse.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && plat::IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && plat::IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

// from_chars takes no '+'; a '+' followed by a digit or point is the same number.
std::string_view WithoutPlus(std::string_view text) {
  // Drops one '+' only when more follows and that is not another sign: "+5" becomes "5", while "+"
  // and "+-5" stay as they are and fail to parse.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

// Gives the line edit whose text gets selected: the widget itself, or a combo box's edit, which Qt
// gives as null for a non-editable box.
QLineEdit* EditOf(QWidget* pControl) {
  if (auto* pEdit = qobject_cast<QLineEdit*>(pControl)) return pEdit;
  if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) return pCombo->lineEdit();
  return nullptr;
}

void ShowMessage(const QString& text) { AfxMessageBox(text.toStdString(), prompt::MB_OK | prompt::MB_ICONEXCLAMATION); }

// A number in an edit control: shown in its text form; read back through parse, and text that does
// not parse is refused with the message.
template <typename T, typename Format, typename Parse>
void ExchangeNumber(CDataExchange* pDX, QWidget* pControl, T& value, Format format, Parse parse,
                    const char* pszParseMessage) {
  // Prepared first, so a Fail from the parse below, or from a range check after this call, focuses
  // this control with its text selected.
  pDX->PrepareEditCtrl(pControl);
  // Loading only writes the formatted member into the control and never fails.
  if (!pDX->m_bSaveAndValidate) {
    SetControlText(pControl, format(value));
    return;
  }
  const std::optional<T> parsed = parse(ControlText(pControl).toStdString());
  if (!parsed) {
    ShowMessage(QString::fromLatin1(pszParseMessage));
    // Fail throws, so the assignment below runs only with a parsed value, and a refused text
    // leaves the member as it was.
    pDX->Fail();
  }
  value = *parsed;
}

}  // namespace

// --- the host ---

void CExchangeHost::DoDataExchange(CDataExchange*) {}

// A Fail anywhere in DoDataExchange throws CDataExchangeFailure, which is caught here as false.
// The failed control it recorded stays on the host for FocusFailedControl, and only a complete
// exchange clears it.
bool CExchangeHost::UpdateData(bool bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CDataExchangeFailure&) {
    return false;
  }
  m_pFailedControl = nullptr;
  return true;
}

void CExchangeHost::FocusFailedControl() {
  // m_pFailedControl is a QPointer, so a control destroyed since the failure reads as null and
  // nothing is focused.
  QWidget* pControl = m_pFailedControl;
  if (pControl == nullptr) return;
  pControl->setFocus(Qt::OtherFocusReason);
  if (!m_bFailedControlIsEdit) return;
  // An up-down edit is tried first, with its own selection call; otherwise a line edit or an
  // editable combo box's edit has its text selected.
  if (auto* pUpDown = dynamic_cast<CUpDownEdit*>(pControl)) {
    pUpDown->SelectAllText();
  } else if (QLineEdit* pEdit = EditOf(pControl)) {
    pEdit->selectAll();
  }
}

// --- the exchange ---

QWidget* CDataExchange::PrepareCtrl(QWidget* pControl) {
  // Records the control for a later Fail and clears the edit flag, so a check box or list that
  // fails gets focus without text selection.
  m_pLastControl = pControl;
  m_bLastControlIsEdit = false;
  return pControl;
}

QWidget* CDataExchange::PrepareEditCtrl(QWidget* pControl) {
  PrepareCtrl(pControl);
  // Set after PrepareCtrl, because PrepareCtrl clears it.
  m_bLastControlIsEdit = true;
  return pControl;
}

void CDataExchange::Fail() {
  // The control is copied to the host before the throw, and UpdateData leaves it there for
  // FocusFailedControl after the exchange ends.
  m_pHost->m_pFailedControl = m_pLastControl;
  m_pHost->m_bFailedControlIsEdit = m_bLastControlIsEdit;
  m_pHost->FocusFailedControl();
  throw CDataExchangeFailure{};
}

// --- text forms ---

std::optional<int> ParseInteger(std::string_view text) {
  // "  +42 " trims to "+42", loses its plus and gives 42; "4 2" stops before the blank and is
  // refused, and "99999999999" overflows int and gives nothing.
  const std::string_view number = WithoutPlus(Trimmed(text));
  int value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseNumber(std::string_view text) {
  // General format takes fixed or exponent forms such as "0.5" or "1e-7"; from_chars also reads
  // "inf" and "nan", which isfinite then refuses.
  const std::string_view number = WithoutPlus(Trimmed(text));
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Unlike ParseInteger, only leading blanks are removed and the digits may be followed by anything:
// "12abc" gives 12, "abc" gives 0, and an int overflow also gives 0.
int LeadingInteger(std::string_view text) {
  while (!text.empty() && plat::IsAsciiSpace(text.front())) text.remove_prefix(1);
  text = WithoutPlus(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

std::string FormatNumber(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  // A conversion error gives "0".
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  // to_chars keeps trailing zeros of the fraction in general form; the shortest form drops them.
  const std::size_t exponent = text.find('e');
  std::string mantissa = text.substr(0, exponent);
  const std::string tail = exponent == std::string::npos ? std::string() : text.substr(exponent);
  // Only a mantissa with a point is trimmed, so "250" keeps its zero, while "250.000" loses its
  // zeros and then its point.
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + tail;
}

QString ControlText(const QWidget* pControl) {
  // An up-down edit is matched with dynamic_cast before the Qt casts; any other widget gives empty
  // text, which the number parsers refuse.
  if (auto* pUpDown = dynamic_cast<const CUpDownEdit*>(pControl)) return pUpDown->Text();
  if (auto* pEdit = qobject_cast<const QLineEdit*>(pControl)) return pEdit->text();
  if (auto* pCombo = qobject_cast<const QComboBox*>(pControl)) return pCombo->currentText();
  if (auto* pLabel = qobject_cast<const QLabel*>(pControl)) return pLabel->text();
  if (auto* pButton = qobject_cast<const QAbstractButton*>(pControl)) return pButton->text();
  return {};
}

void SetControlText(QWidget* pControl, const QString& text) {
  if (auto* pUpDown = dynamic_cast<CUpDownEdit*>(pControl)) {
    pUpDown->SetText(text);
  } else if (auto* pEdit = qobject_cast<QLineEdit*>(pControl)) {
    pEdit->setText(text);
  } else if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
    // A non-editable combo box is left unchanged here; DDX_CBString selects an item for those
    // instead.
    if (pCombo->isEditable()) pCombo->setEditText(text);
  } else if (auto* pLabel = qobject_cast<QLabel*>(pControl)) {
    pLabel->setText(text);
  } else if (auto* pButton = qobject_cast<QAbstractButton*>(pControl)) {
    pButton->setText(text);
  }
}

// --- helpers ---

void DDX_Text(CDataExchange* pDX, QWidget* pControl, std::string& value) {
  // Prepared as an edit so a range check or Fail on it selects the text; the saved text is not
  // trimmed.
  pDX->PrepareEditCtrl(pControl);
  if (pDX->m_bSaveAndValidate) {
    value = ControlText(pControl).toStdString();
  } else {
    SetControlText(pControl, QString::fromStdString(value));
  }
}

void DDX_Text(CDataExchange* pDX, QWidget* pControl, int& value) {
  // Formats as plain decimal, which ParseInteger reads back.
  const auto format = [](int n) { return QString::number(n); };
  ExchangeNumber(pDX, pControl, value, format, ParseInteger, kParseIntMessage);
}

void DDX_Text(CDataExchange* pDX, QWidget* pControl, double& value) {
  // FormatNumber writes a '.' whatever the locale, so ParseNumber reads the same value back.
  const auto format = [](double d) { return QString::fromStdString(FormatNumber(d)); };
  ExchangeNumber(pDX, pControl, value, format, ParseNumber, kParseNumberMessage);
}

void DDX_Check(CDataExchange* pDX, QAbstractButton* pButton, int& value) {
  pDX->PrepareCtrl(pButton);
  auto* pCheck = qobject_cast<QCheckBox*>(pButton);
  if (pDX->m_bSaveAndValidate) {
    // Only a QCheckBox can report the partial state; any other button saves 0 or 1.
    if (pCheck != nullptr && pCheck->checkState() == Qt::PartiallyChecked) {
      value = 2;
    } else {
      value = pButton->isChecked() ? 1 : 0;
    }
    return;
  }
  // A 2 loads as partial only on a tristate box; anywhere else, any nonzero value loads as ticked.
  if (pCheck != nullptr && pCheck->isTristate() && value == 2) {
    pCheck->setCheckState(Qt::PartiallyChecked);
  } else {
    pButton->setChecked(value != 0);
  }
}

void DDX_Radio(CDataExchange* pDX, const std::vector<QAbstractButton*>& group, int& value) {
  // An empty group exchanges nothing and leaves value untouched.
  if (group.empty()) return;
  pDX->PrepareCtrl(group.front());
  if (pDX->m_bSaveAndValidate) {
    // When several buttons are checked, the last one's index is saved; none checked gives -1.
    value = -1;
    for (std::size_t i = 0; i < group.size(); ++i)
      if (group[i]->isChecked()) value = static_cast<int>(i);
    return;
  }
  // A value outside the group's indexes loads with every button unchecked.
  for (std::size_t i = 0; i < group.size(); ++i) {
    // An exclusive group refuses to uncheck its checked button; each button is set on its own.
    const bool bAutoExclusive = group[i]->autoExclusive();
    group[i]->setAutoExclusive(false);
    group[i]->setChecked(static_cast<int>(i) == value);
    group[i]->setAutoExclusive(bAutoExclusive);
  }
}

void DDX_CBIndex(CDataExchange* pDX, QComboBox* pCombo, int& index) {
  pDX->PrepareCtrl(pCombo);
  if (pDX->m_bSaveAndValidate) {
    index = pCombo->currentIndex();
  } else {
    // An index outside the items loads as -1, which means no selection.
    pCombo->setCurrentIndex(index >= 0 && index < pCombo->count() ? index : -1);
  }
}

void DDX_CBString(CDataExchange* pDX, QComboBox* pCombo, std::string& value) {
  pDX->PrepareCtrl(pCombo);
  if (pDX->m_bSaveAndValidate) {
    value = pCombo->currentText().toStdString();
    return;
  }
  const QString text = QString::fromStdString(value);
  if (pCombo->isEditable()) {
    pCombo->setEditText(text);
    return;
  }
  // Selects the first item that starts with the text, case ignored: "ap" picks "Apple" before
  // "Apricot". With no match the selection stays, and an empty text picks item 0.
  for (int i = 0; i < pCombo->count(); ++i) {
    if (pCombo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
      pCombo->setCurrentIndex(i);
      return;
    }
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue) {
  // Bounds are inclusive and checked only when saving; the value is the member already read, and
  // Fail focuses whichever control was prepared last.
  if (!pDX->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  // QString::arg fills %1 and %2 with the two bounds.
  ShowMessage(QString::fromLatin1(kIntRangeMessage).arg(minValue).arg(maxValue));
  pDX->Fail();
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minValue, double maxValue) {
  // The bounds are shown through FormatNumber, so 0.5 appears as "0.5" and 250 as "250".
  if (!pDX->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  ShowMessage(QString::fromLatin1(kNumberRangeMessage)
                  .arg(QString::fromStdString(FormatNumber(minValue)), QString::fromStdString(FormatNumber(maxValue))));
  pDX->Fail();
}
