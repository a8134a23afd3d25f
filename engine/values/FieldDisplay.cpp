/*
 * Turns a field value into its display text, its missing and red-loss flags, and its change
 * colour. FormatFieldValue picks a formatter by the value's type. Ints go to FormatInt and doubles
 * to FormatDouble. These build their text with FixedText, which gives fixed decimals independent
 * of the locale, and with PrintTime, which gives a UTC breakdown. A failure in either gives the
 * text "unavailable".
 */
#include "engine/values/FieldDisplay.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/text/Strings.h"

namespace {

// This is the text of a missing value and of any formatting failure. The accounting case compares
// against it so that no "$" is put before it.
const char16_t kUnavailable[] = u"unavailable";

// A double in fixed notation with the precision, independent of the locale; magnitudes up to 1e32.
std::u16string FixedText(double value, int precision, const char* prefix = "", const char* suffix = "") {
  // Room for the sign, 33 whole digits, the point and the decimals; on the stack, since a grid
  // formats a thousand values a paint.
  std::array<char, kMaxDisplayDigits + 40> digits;
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed,
                                    std::min(precision, kMaxDisplayDigits));
  // A number that does not fit the buffer is shown as unavailable rather than cut short. At 1e32
  // with 100 decimals it needs 135 characters, which fit in 140.
  if (result.ec != std::errc()) return kUnavailable;
  // For example, -0.004 at precision 2 prints "-0.00". The test below skips the sign, so "0.00" is
  // shown.
  const char* first = digits.data();
  const char* const last = result.ptr;
  // A value that rounds to zero is zero on screen, whichever side of it the value lay.
  if (*first == '-' && std::all_of(first + 1, last, [](char c) { return c == '0' || c == '.'; })) ++first;
  std::u16string text;
  text.reserve(static_cast<std::size_t>(last - first) + 4);
  for (const char* p = prefix; *p != '\0'; ++p) text += static_cast<char16_t>(*p);
  text.append(first, last);
  for (const char* p = suffix; *p != '\0'; ++p) text += static_cast<char16_t>(*p);
  return text;
}

std::u16string PrintTime(int seconds, const char* format) {
  const std::time_t when = seconds;
  std::tm parts{};
  // A time that cannot be broken down gives "unavailable" instead of a date.
  if (gmtime_r(&when, &parts) == nullptr) return kUnavailable;
  char text[64] = {};  // the longest format gives 19 characters
  // strftime answers 0 when the text does not fit, which is also shown as unavailable.
  if (std::strftime(text, sizeof text, format, &parts) == 0) return kUnavailable;
  return plat::Utf8ToUtf16(text);
}

tagFIELDDISPLAY FormatInt(int value, int format) {
  const bool isTime = format == DISPLAY_FORMAT_DATE || format == DISPLAY_FORMAT_TIME ||
                      format == DISPLAY_FORMAT_UTC_DATE_TIME;
  // For the three time formats, 0 means missing. For every other format, only kUnavailableInt
  // does, so a plain int 0 prints "0".
  if (isTime ? value == 0 : value == kUnavailableInt) return {kUnavailable, false, true};
  switch (format) {
    case DISPLAY_FORMAT_DATE:
      return {PrintTime(value, "%Y.%m.%d")};
    case DISPLAY_FORMAT_TIME:
      return {PrintTime(value, "%H:%M:%S")};
    case DISPLAY_FORMAT_UTC_DATE_TIME:
      return {PrintTime(value, "%Y.%m.%d %H:%M:%S")};
    default:
      return {plat::Utf8ToUtf16(std::to_string(value))};
  }
}

tagFIELDDISPLAY FormatDouble(double value, int format, int precision) {
  if (std::isnan(value)) return {kUnavailable, false, true};
  // This test comes before the clamp and covers infinity. Such a value is not marked missing.
  if (std::fabs(value) > kUnlimitedMagnitude) return {u"Unlimited"};
  if (std::fpclassify(value) == FP_SUBNORMAL) value = 0.0;
  // For example, a precision of 150 becomes 100, and -2 becomes 0.
  precision = std::clamp(precision, kMinDisplayDigits, kMaxDisplayDigits);
  switch (format) {
    case DISPLAY_FORMAT_PERCENT:
      // For example, 0.125 at precision 1 becomes 12.5 and prints "12.5%".
      return {FixedText(value * 100.0, precision, "", "%")};
    case DISPLAY_FORMAT_CURRENCY:
      return {FixedText(value, precision, "$")};
    case DISPLAY_FORMAT_ACCOUNTING: {
      // Brackets and red only for a loss that shows a digit.
      std::u16string text = FixedText(value, precision);
      // For example, -12.5 at precision 2 gives "-12.50", which is shown as "($12.50)" with
      // negativeRed set. A loss that rounds to zero lost its sign in FixedText, so it gets no
      // brackets.
      if (!text.empty() && text.front() == u'-') return {u"($" + text.substr(1) + u")", true};
      return {text == kUnavailable ? text : u"$" + text};
    }
    default:
      return {FixedText(value, precision)};
  }
}

}  // namespace

tagFIELDDISPLAY FormatFieldValue(const CFieldValue& value, int precision) {
  switch (value.Type()) {
    case FIELD_TYPE_INT:
      return FormatInt(value.IntValue(), value.Format());
    case FIELD_TYPE_DOUBLE:
      return FormatDouble(value.DoubleValue(), value.Format(), precision);
    case FIELD_TYPE_STRING:
      return {value.Text()};
    case FIELD_TYPE_BOOL:
      return {value.BoolValue() ? u"true" : u"false"};
    case FIELD_TYPE_CHOICE: {
      const char16_t* name = value.Choices().GetCurrent();
      // A choice with no valid index shows empty text and is not marked missing.
      return {name ? std::u16string(name) : std::u16string()};
    }
    default:
      // Any other type, such as a blob, shows empty text.
      return {};
  }
}

std::optional<std::uint32_t> ChangeColourOf(const CFieldValue& value) {
  if (!value.HasFlag(FIELD_FLAG_COMPARED)) {
    return std::nullopt;
  }
  // An unchanged value takes the up colour, because only FIELD_FLAG_WENT_DOWN selects the down
  // colour.
  return value.HasFlag(FIELD_FLAG_WENT_DOWN) ? kWentDownColour : kWentUpColour;
}
