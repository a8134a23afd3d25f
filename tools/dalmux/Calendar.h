#pragma once
// Calendar arithmetic of the simulated market. Times are "local seconds": the local date and time
// encoded as if they were UTC, which is how quotes and bars carry them.

#include <cstdint>
#include <string>

namespace dalmux {

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;
};

std::int64_t DaysFromCivil(CivilDate date);
CivilDate CivilFromDays(std::int64_t days);
// 0 Sunday to 6 Saturday.
int Weekday(std::int64_t days);
// Day number of the third Friday of the month.
std::int64_t ThirdFriday(int year, int month);
// The current local seconds of the machine.
std::int64_t LocalNow();

inline constexpr std::int64_t kDay = 86400;
inline constexpr char kFuturesMonthLetters[] = "FGHJKMNQUVXZ";
inline constexpr const char* kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// 1 to 12, or 0 when the text is no month name / letter.
int MonthFromName(std::string_view name);
int MonthFromFuturesLetter(char letter);

}  // namespace dalmux
