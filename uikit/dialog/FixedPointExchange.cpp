// Fixed-point numbers exchanged through an edit.

#include "uikit/dialog/FixedPointExchange.h"

#include <QWidget>
#include <charconv>
#include <cmath>
#include <system_error>

#include "uikit/dialog/DataExchange.h"
#include "uikit/docview/Application.h"
#include "platform/text/Strings.h"

namespace {

// Used when FormatFixed gets a negative count of decimals; for example, FormatFixed(1.0, -1) gives
// "1.000000".
constexpr int kDefaultDecimals = 6;

}  // namespace

std::string FormatFixed(double value, int nDecimals) {
  char buffer[400];
  const int nPrecision = nDecimals < 0 ? kDefaultDecimals : nDecimals;
  // std::to_chars always writes '.' whatever the locale. A value whose digits and decimals do not
  // fit in the 400 bytes makes it fail, and the text then becomes "0".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, nPrecision);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::optional<double> LeadingNumber(std::string_view text) {
  while (!text.empty() && plat::IsAsciiSpace(text.front())) text.remove_prefix(1);
  bool bNegative = false;
  // std::from_chars with the general format takes no leading '+', so the sign is read here and put
  // back on the result afterwards.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    bNegative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A sign must be followed by the number itself.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Overflow such as "1e999" comes back as an error, and "inf" or "nan" parse but fail isfinite,
  // so each of them gives no number. A text like "12abc" stops at the 'a' and keeps 12.
  if (error != std::errc() || end == text.data() || !std::isfinite(value)) return std::nullopt;
  return bNegative ? -value : value;
}

void DDX_TextFixed(CDataExchange* pDX, QWidget* pControl, double& value, int nDecimals) {
  pDX->PrepareEditCtrl(pControl);
  if (!pDX->m_bSaveAndValidate) {
    SetControlText(pControl, QString::fromStdString(FormatFixed(value, nDecimals)));
    return;
  }
  // Only the first kFixedTextLimit characters are read, and the UTF-8 text goes to LeadingNumber.
  const std::string text = ControlText(pControl).left(static_cast<qsizetype>(kFixedTextLimit)).toStdString();
  const std::optional<double> parsed = LeadingNumber(text);
  if (!parsed) {
    AfxMessageBox(kParseNumberMessage, prompt::MB_OK | prompt::MB_ICONEXCLAMATION, kParseNumberPromptId);
    pDX->Fail();
  }
  value = *parsed;
}
