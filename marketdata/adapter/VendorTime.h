#pragma once
// Times as the data source delivers them: a date and time of day encoded as if they were UTC, in
// signed 32-bit seconds since 1970. Conversions use calendar arithmetic alone, so no time zone or
// summer-time rule of the machine can shift them.

#include <cstdint>

struct tagVENDORDATETIME {
  int nYear = 1970;
  int nMonth = 1;  // 1 to 12
  int nDay = 1;
  int nHour = 0;
  int nMinute = 0;
  int nSecond = 0;
};

// The encoded time of the fields, or -1 when they name no valid date and time or do not fit.
std::int32_t EncodeVendorTime(const tagVENDORDATETIME& when);
// The fields of an encoded time.
tagVENDORDATETIME DecodeVendorTime(std::int32_t tTime);
// Midnight of the third Friday of the month.
std::int32_t ThirdFridayOf(int nYear, int nMonth);
// The current year by UTC.
int CurrentUtcYear();
