#pragma once
// Data exchange: moving values between a dialog's controls and its members in one routine,
// DoDataExchange, that runs in both directions. Loading puts the members into the controls; saving
// reads the controls back and validates them. A value that does not parse, or lies outside its range,
// shows the standard message through the application's message box, focuses the control with its
// text selected, and stops the exchange: UpdateData answers false and the dialog stays open.
//
// Numbers are written and read with a '.' as decimal point whatever the user's locale, so a value
// typed in one session reads back the same in another. A number must be the whole text; blanks
// around it are allowed.

#include <QPointer>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QComboBox;
class QWidget;
class CDataExchange;

// What holds controls and exchanges them: a dialog or a property page.
class CExchangeHost {
 public:
  virtual ~CExchangeHost() = default;

  // Binds the controls to the members; runs in the direction pDX->m_bSaveAndValidate gives.
  virtual void DoDataExchange(CDataExchange* pDX);
  // Saving (true) reads and validates the controls; loading (false) fills them. False when a value
  // was refused: the message has been shown and the control focused.
  bool UpdateData(bool bSaveAndValidate = true);

  // The control whose value the last failed exchange refused (null when none, or gone).
  QWidget* FailedControl() const { return m_pFailedControl; }
  // Focuses that control again and selects its text (after its page came back into view).
  void FocusFailedControl();

 private:
  friend class CDataExchange;
  QPointer<QWidget> m_pFailedControl;
  bool m_bFailedControlIsEdit = false;
};

class CDataExchange {
 public:
  CDataExchange(CExchangeHost* pHost, bool bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pHost(pHost) {}

  const bool m_bSaveAndValidate;

  // The control the following helpers work on; Fail focuses it. An edit's text is also selected.
  QWidget* PrepareCtrl(QWidget* pControl);
  QWidget* PrepareEditCtrl(QWidget* pControl);
  // Ends the exchange as failed (the caller has shown its message): focuses the prepared control.
  [[noreturn]] void Fail();

 private:
  CExchangeHost* m_pHost;
  QPointer<QWidget> m_pLastControl;
  bool m_bLastControlIsEdit = false;
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
struct CDataExchangeFailure {};

// --- the standard messages ---
inline constexpr const char* kParseIntMessage = "Please enter an integer.";
inline constexpr const char* kParseNumberMessage = "Please enter a number.";
inline constexpr const char* kIntRangeMessage = "Please enter an integer between %1 and %2.";
inline constexpr const char* kNumberRangeMessage = "Please enter a number between %1 and %2.";

// --- text forms (no locale) ---
// The whole text as a decimal integer with an optional sign, blanks around allowed; none on overflow.
std::optional<int> ParseInteger(std::string_view text);
// The whole text as a finite number ('.' as decimal point, optional exponent), blanks around allowed.
std::optional<double> ParseNumber(std::string_view text);
// The decimal integer at the start of the text after optional blanks; 0 when there is none.
int LeadingInteger(std::string_view text);
// 15 significant digits, shortest form, '.' as decimal point ("250", "0.5", "1e-07").
std::string FormatNumber(double value);

// --- the text of a control: a line edit, a combo box (its edit text), an up-down edit, a label or
// a button ---
QString ControlText(const QWidget* pControl);
void SetControlText(QWidget* pControl, const QString& text);

// --- helpers ---
// Texts are UTF-8 on the members' side.
void DDX_Text(CDataExchange* pDX, QWidget* pControl, std::string& value);
void DDX_Text(CDataExchange* pDX, QWidget* pControl, int& value);
void DDX_Text(CDataExchange* pDX, QWidget* pControl, double& value);
// A check box: 0 unticked, 1 ticked, 2 partly (a tristate box).
void DDX_Check(CDataExchange* pDX, QAbstractButton* pButton, int& value);
// A group of radio buttons in their order: the index of the checked one, -1 when none.
void DDX_Radio(CDataExchange* pDX, const std::vector<QAbstractButton*>& group, int& value);
// The selected item's index, -1 when none.
void DDX_CBIndex(CDataExchange* pDX, QComboBox* pCombo, int& index);
// An editable box's text, or a list box's selected item (loading selects the first item that starts
// with the text, case ignored).
void DDX_CBString(CDataExchange* pDX, QComboBox* pCombo, std::string& value);

// Range checks, when saving only, for the control prepared last.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minValue, double maxValue);
