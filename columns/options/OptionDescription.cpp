/*
 * Builds the option description text without locale-dependent formatting. The expiration's second
 * count is floored to a day, turned into a Gregorian year and month, and joined with a two-decimal
 * strike and the word Call or Put.
 */
#include "columns/options/OptionDescription.h"

#include <charconv>
#include <string>
#include <system_error>

#include "engine/pricing/RowReads.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr const char16_t* kMonthNames[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

struct CCivilMonth {
  std::int64_t year;
  int month;  // 1 ... 12
};

// The proleptic Gregorian year and month of a day counted from 1970-01-01 (Howard Hinnant's
// days-to-civil algorithm).
CCivilMonth MonthOfDay(std::int64_t nDays) {
  const std::int64_t z = nDays + 719468;
  // An era is 400 years of 146097 days. For a negative z the subtraction makes the division round
  // down instead of toward zero.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  // mp counts months from March, so 10 and 11 are January and February, which belong to the
  // following year. For day 0: z=719468, era=4, doe=135080, yoe=369, doy=306 and mp=10, which
  // gives January 1970.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CCivilMonth{yoe + era * 400 + (month <= 2 ? 1 : 0), month};
}

std::int64_t FloorDays(std::int64_t nSeconds) {
  // Rounds toward negative infinity: -1 second gives day -1 (31 December 1969), where plain
  // division would give day 0.
  return nSeconds >= 0 ? nSeconds / kSecondsPerDay : -((-nSeconds + kSecondsPerDay - 1) / kSecondsPerDay);
}

// Appends what to_chars writes for the value, in plain ASCII digits, growing the room until it fits.
template <class TValue, class... TFormat>
void AppendNumber(std::u16string& text, TValue value, TFormat... format) {
  // 32 characters fit any integer, but a fixed-format double such as 1e300 needs over 300. The
  // buffer then doubles through 64, 128, 256 and 512 until to_chars stops reporting
  // value_too_large.
  std::string digits(32, '\0');
  for (;;) {
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, format...);
    if (result.ec == std::errc()) {
      for (const char* p = digits.data(); p != result.ptr; ++p) text.push_back(static_cast<char16_t>(*p));
      return;
    }
    digits.resize(digits.size() * 2);
  }
}

}  // namespace

std::u16string OptionDescriptionText(std::int32_t nExpiration, double dStrike, int nOpType) {
  const CCivilMonth month = MonthOfDay(FloorDays(nExpiration));
  // month.month runs from 1 to 12, so the index runs from 0 to 11.
  std::u16string text = kMonthNames[month.month - 1];
  text.push_back(u' ');
  AppendNumber(text, month.year);
  text.push_back(u' ');
  // Two decimals with a point, whatever the locale.
  AppendNumber(text, dStrike, std::chars_format::fixed, 2);
  text += nOpType != 0 ? u" Put" : u" Call";
  return text;
}

bool FormatOptionDescription(CSymbol* pRow, int nOwnerKey, std::u16string& text) {
  double dStrike = 0.0;
  int nExpiration = 0;
  int nOpType = 0;
  // Reads stop at the first failure, and text is then left untouched.
  if (!ReadRowDouble(pRow, u"Strike", nOwnerKey, dStrike) ||
      !ReadRowInt(pRow, u"Expiration Date", nOwnerKey, nExpiration) ||
      !ReadRowInt(pRow, u"OpType", nOwnerKey, nOpType)) {
    return false;
  }
  text = OptionDescriptionText(nExpiration, dStrike, nOpType);
  return true;
}
