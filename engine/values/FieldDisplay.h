#pragma once
// How the grids show a value: its text under its display format, and the colours its flags ask for.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/values/FieldValue.h"

// The int that marks a value as not available.
constexpr int kUnavailableInt = 2147483647;
// Doubles beyond this magnitude stand for an unlimited gain or loss.
constexpr double kUnlimitedMagnitude = 1e32;

// Colours as 0xRRGGBB.
constexpr std::uint32_t kWentDownColour = 0xB40000;  // RGB(180, 0, 0)
constexpr std::uint32_t kWentUpColour = 0x00B400;    // RGB(0, 180, 0), also "unchanged"

struct tagFIELDDISPLAY {
  std::u16string text;
  bool negativeRed = false;  // an accounting figure below zero, drawn in red
};

// The text of a value: ints "%d" or a date or time of their seconds since 1970 (local time, or
// UTC for DISPLAY_FORMAT_UTC_DATE_TIME); doubles "%.*f" with the grid's precision, as percent,
// currency or accounting; strings as they are; bools "true" or "false"; a choice its current name.
// An int time of 0 and the int 2147483647 read "unavailable", a double beyond 1e32 "Unlimited".
tagFIELDDISPLAY FormatFieldValue(const CFieldValue& value, int precision);

// The colour of a value whose setter compared it with an earlier one: down or not down.
std::optional<std::uint32_t> ChangeColourOf(const CFieldValue& value);
