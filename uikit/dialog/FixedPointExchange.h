#pragma once
// A number with a fixed count of decimals through an edit: loading writes the value with that many
// decimals ("12.50"); saving reads the number the text begins with, blanks before it allowed, so
// "12abc" stores 12, and refuses a text that begins with no finite number ("", "abc", "inf", "1e999")
// with "Please enter a number.". Always a decimal point, whatever the process locale.

#include <optional>
#include <string>
#include <string_view>

class CDataExchange;
class QWidget;

// The most of an edit's text that saving reads.
inline constexpr std::size_t kFixedTextLimit = 400;
// The message box string id of "Please enter a number.".
inline constexpr unsigned kParseNumberPromptId = 61713;

void DDX_TextFixed(CDataExchange* pDX, QWidget* pControl, double& value, int nDecimals);

// The value with nDecimals decimals (a negative count means 6), '.' as decimal point.
std::string FormatFixed(double value, int nDecimals);
// The finite number at the start of the text after blanks; none when there is none.
std::optional<double> LeadingNumber(std::string_view text);
