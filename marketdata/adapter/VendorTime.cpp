/*
 * Converts between broken-down date and time fields and signed 32-bit seconds, in both directions,
 * with std::chrono calendar types. It also finds the third Friday of a month and the current UTC
 * year; an out-of-range field or an unrepresentable result gives -1 when encoding.
 */
#include "marketdata/adapter/VendorTime.h"

#include <chrono>
#include <limits>

namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;

// date.ok() rejects days past the month's end, such as the 29th of February in a common year;
// second 60 is rejected.
bool IsValid(const tagVENDORDATETIME& when) {
  using namespace std::chrono;
  const year_month_day date{year{when.nYear}, month{static_cast<unsigned>(when.nMonth)},
                            day{static_cast<unsigned>(when.nDay)}};
  return when.nMonth >= 1 && when.nMonth <= 12 && when.nDay >= 1 && date.ok() && when.nHour >= 0 &&
         when.nHour < 24 && when.nMinute >= 0 && when.nMinute < 60 && when.nSecond >= 0 && when.nSecond < 60;
}

}  // namespace

std::int32_t EncodeVendorTime(const tagVENDORDATETIME& when) {
  using namespace std::chrono;
  // The year is bounded first so only four-digit years reach the calendar.
  if (when.nYear < 1 || when.nYear > 9999 || !IsValid(when)) return -1;
  const sys_days days{year_month_day{year{when.nYear}, month{static_cast<unsigned>(when.nMonth)},
                                     day{static_cast<unsigned>(when.nDay)}}};
  // For example, 2000-01-01 12:00:00 is 10957 days, so 10957 * 86400 + 43200 = 946728000.
  const std::int64_t tSeconds = static_cast<std::int64_t>(days.time_since_epoch().count()) * SECONDS_PER_DAY +
                                when.nHour * 3600 + when.nMinute * 60 + when.nSecond;
  // Times more than about 68 years from 1970 do not fit in 32 bits.
  if (tSeconds < std::numeric_limits<std::int32_t>::min() || tSeconds > std::numeric_limits<std::int32_t>::max()) {
    return -1;
  }
  return static_cast<std::int32_t>(tSeconds);
}

tagVENDORDATETIME DecodeVendorTime(std::int32_t tTime) {
  using namespace std::chrono;
  // Division truncates toward zero, so a negative time is moved down a day: -1 gives 0 and -1,
  // then -1 and 86399, which is 23:59:59 of the day before 1970.
  std::int64_t nDays = tTime / SECONDS_PER_DAY;
  std::int64_t nRest = tTime % SECONDS_PER_DAY;
  if (nRest < 0) {
    nRest += SECONDS_PER_DAY;
    --nDays;
  }
  const year_month_day date{sys_days{days{nDays}}};
  tagVENDORDATETIME when;
  when.nYear = static_cast<int>(date.year());
  when.nMonth = static_cast<int>(static_cast<unsigned>(date.month()));
  when.nDay = static_cast<int>(static_cast<unsigned>(date.day()));
  when.nHour = static_cast<int>(nRest / 3600);
  when.nMinute = static_cast<int>(nRest / 60 % 60);
  when.nSecond = static_cast<int>(nRest % 60);
  return when;
}

std::int32_t ThirdFridayOf(int nYear, int nMonth) {
  using namespace std::chrono;
  const sys_days first{year{nYear} / month{static_cast<unsigned>(nMonth)} / 1};
  const int nWeekday = static_cast<int>(weekday{first}.c_encoding());  // 0 Sunday to 6 Saturday
  // A first on Wednesday (3) gives 21 - 4 = 17; on Friday (5) gives 21 - 6 = 15; on Saturday (6)
  // gives 21 - 0 = 21.
  const int nDay = 21 - (nWeekday + 1) % 7;
  return EncodeVendorTime({nYear, nMonth, nDay, 0, 0, 0});
}

int CurrentUtcYear() {
  using namespace std::chrono;
  const year_month_day today{floor<days>(system_clock::now())};
  return static_cast<int>(today.year());
}
