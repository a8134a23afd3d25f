/*
 * Converts between proleptic Gregorian dates and day numbers counted from 1970-01-01. It also
 * works out weekdays and each month's third Friday from those day numbers, and maps month names
 * and futures letters to month numbers.
 */
#include "tools/dalmux/Calendar.h"

#include <ctime>
#include <string_view>

namespace dalmux {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(CivilDate date) {
  // Counting the year from March puts February's leap day at the year's end, so January and
  // February count with the previous year.
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned m = static_cast<unsigned>(date.month);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(date.day) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Day 0 was a Thursday (4). Adding 7 keeps negative day numbers in range: day -1 gives 3, a
// Wednesday.
int Weekday(std::int64_t days) { return static_cast<int>(((days % 7) + 7 + 4) % 7); }

std::int64_t ThirdFriday(int year, int month) {
  const std::int64_t first = DaysFromCivil({year, month, 1});
  const int w = Weekday(first);
  // `(w + 1) % 7` is how many days the 1st lies past a Friday. A Sunday 1st (w 0) gives first +
  // 19, the 20th; a Friday 1st gives the 15th.
  return first + (20 - (w + 1) % 7);
}

std::int64_t LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // `tm_gmtoff` turns UTC seconds into local seconds.
  return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

int MonthFromName(std::string_view name) {
  for (int i = 0; i < 12; ++i) {
    // The comparison is exact and case-sensitive, so "jan" gives 0.
    if (name == kMonthNames[i]) return i + 1;
  }
  return 0;
}

int MonthFromFuturesLetter(char letter) {
  for (int i = 0; i < 12; ++i) {
    if (kFuturesMonthLetters[i] == letter) return i + 1;
  }
  return 0;
}

}  // namespace dalmux
