#include "engine/values/FieldDisplay.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/text/Strings.h"

namespace {

const char16_t kUnavailable[] = u"unavailable";

// printf-style formatting of one double with a precision, into UTF-16.
std::u16string PrintDouble(const char* format, int precision, double value) {
  const int size = std::snprintf(nullptr, 0, format, precision, value);
  if (size <= 0) {
    return {};
  }
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, precision, value);
  text.resize(static_cast<std::size_t>(size));
  return plat::Utf8ToUtf16(text);
}

std::u16string PrintTime(int seconds, bool utc, const char* format) {
  const std::time_t when = seconds;
  std::tm parts{};
  const bool converted = utc ? gmtime_r(&when, &parts) != nullptr : localtime_r(&when, &parts) != nullptr;
  char text[64] = {};
  if (!converted || std::strftime(text, sizeof text, format, &parts) == 0) {
    return kUnavailable;
  }
  return plat::Utf8ToUtf16(text);
}

std::u16string FormatInt(int value, int format) {
  const bool isTime = format == DISPLAY_FORMAT_DATE || format == DISPLAY_FORMAT_TIME ||
                      format == DISPLAY_FORMAT_UTC_DATE_TIME;
  if (value == kUnavailableInt || (isTime && value == 0)) {
    return kUnavailable;
  }
  switch (format) {
    case DISPLAY_FORMAT_DATE:
      return PrintTime(value, false, "%Y.%m.%d");
    case DISPLAY_FORMAT_TIME:
      return PrintTime(value, false, "%H:%M:%S");
    case DISPLAY_FORMAT_UTC_DATE_TIME:
      return PrintTime(value, true, "%Y.%m.%d %H:%M:%S");
    default:
      return plat::Utf8ToUtf16(std::to_string(value));
  }
}

tagFIELDDISPLAY FormatDouble(double value, int format, int precision) {
  if (std::fabs(value) > kUnlimitedMagnitude) {
    return {u"Unlimited", false};
  }
  switch (format) {
    case DISPLAY_FORMAT_PERCENT:
      return {PrintDouble("%.*f%%", precision, value * 100.0), false};
    case DISPLAY_FORMAT_CURRENCY:
      return {PrintDouble("$%.*f", precision, value), false};
    case DISPLAY_FORMAT_ACCOUNTING:
      if (value < 0) {
        return {PrintDouble("($%.*f)", precision, std::fabs(value)), true};
      }
      return {PrintDouble("$%.*f", precision, value), false};
    default:
      return {PrintDouble("%.*f", precision, value), false};
  }
}

}  // namespace

tagFIELDDISPLAY FormatFieldValue(const CFieldValue& value, int precision) {
  switch (value.Type()) {
    case FIELD_TYPE_INT:
      return {FormatInt(value.IntValue(), value.Format()), false};
    case FIELD_TYPE_DOUBLE:
      return FormatDouble(value.DoubleValue(), value.Format(), precision);
    case FIELD_TYPE_STRING:
      return {value.Text(), false};
    case FIELD_TYPE_BOOL:
      return {value.BoolValue() ? u"true" : u"false", false};
    case FIELD_TYPE_CHOICE: {
      const char16_t* name = value.Choices().GetCurrent();
      return {name ? std::u16string(name) : std::u16string(), false};
    }
    default:
      return {};
  }
}

std::optional<std::uint32_t> ChangeColourOf(const CFieldValue& value) {
  if (!value.HasFlag(FIELD_FLAG_COMPARED)) {
    return std::nullopt;
  }
  return value.HasFlag(FIELD_FLAG_WENT_DOWN) ? kWentDownColour : kWentUpColour;
}
