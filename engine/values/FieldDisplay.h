#pragma once
// How a value is shown: its text under its display format, whether it counts as missing, and the
// colours its flags ask for. The grids and every other display share these rules.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/values/FieldValue.h"

// The int that marks a value as not available.
constexpr int kUnavailableInt = 2147483647;
// Doubles beyond this magnitude stand for an unlimited gain or loss.
constexpr double kUnlimitedMagnitude = 1e32;
// Decimal digits a double is shown with, whatever a caller asks.
constexpr int kMinDisplayDigits = 0;
constexpr int kMaxDisplayDigits = 100;

// Colours as 0xRRGGBB.
constexpr std::uint32_t kWentDownColour = 0xB40000;  // RGB(180, 0, 0)
constexpr std::uint32_t kWentUpColour = 0x00B400;    // RGB(0, 180, 0), also "unchanged"

struct tagFIELDDISPLAY {
  std::u16string text;
  bool negativeRed = false;  // an accounting figure below zero, drawn in red
  bool missing = false;      // the value stands for "no value" (its text then reads "unavailable")
};

// The text of a value: ints "%d" or a date or time of their seconds since 1970; doubles "%.*f" with
// the precision (held within 0 to 100), as percent, currency or accounting; strings as they are;
// bools "true" or "false"; a choice its current name. An int time of 0, the int 2147483647 and a NaN
// are missing; a double beyond 1e32 (or infinite) reads "Unlimited", a denormal one 0. The texts do
// not depend on the process's locale.
//
// Dates and times are shown as their UTC breakdown: the data source encodes local dates and times as
// if they were UTC, so a local breakdown would move them by the machine's offset (an expiration
// west of UTC would show a day early).
tagFIELDDISPLAY FormatFieldValue(const CFieldValue& value, int precision);

// The colour of a value whose setter compared it with an earlier one: down or not down.
std::optional<std::uint32_t> ChangeColourOf(const CFieldValue& value);
