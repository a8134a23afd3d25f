#pragma once
// The windows of a history request. The servers answer a request for a time window; a request
// starts with one window and, while its windows bring too few bars, asks the window before the last
// one, until it has its bars or has gone back as far as its resolution allows.
//
//   resolution        first window (count form)            step back                  back at most
//   minutes           today, UTC midnight to midnight      one day                    60 days
//   minutes (range)   the range's last three days          three days, to the start   the range start
//   daily             count x 2 days before now            count x 2 days             3650 days
//   weekly            count x 14 days before now           count x 14 days            3650 days
//
// Each window ends where the one before it began, so no window asks a bar twice.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "marketdata/adapter/AdapterTables.h"
#include "marketdata/contract/VendorEnums.h"

namespace korvane {

inline constexpr std::int32_t SECONDS_PER_DAY = 86400;
inline constexpr std::int32_t SECONDS_PER_DAILY_BAR = 2 * SECONDS_PER_DAY;  // weekends and holidays
inline constexpr std::int32_t INTRADAY_RANGE_WINDOW = 3 * SECONDS_PER_DAY;
inline constexpr std::int32_t INTRADAY_LOOKBACK = 60 * SECONDS_PER_DAY;
inline constexpr std::int32_t DAILY_LOOKBACK = 3650 * SECONDS_PER_DAY;

struct tagBARWINDOW {
  std::int32_t tStart = 0;
  std::int32_t tEnd = 0;  // exclusive
  bool operator==(const tagBARWINDOW&) const = default;
};

// A request of the count form (nCount bars) at UTC second tNow; its first window is
// [tWindowStart, tWindowEnd). Resolutions other than minutes, daily and weekly answer nothing.
std::optional<tagBARREQUEST> MakeCountRequest(const std::u16string& strSymbol, enumResolution eResolution,
                                              int nInterval, int nCount, std::int64_t tNow);
// A request of the time-range form.
std::optional<tagBARREQUEST> MakeRangeRequest(const std::u16string& strSymbol, enumResolution eResolution,
                                              int nInterval, std::int32_t tFrom, std::int32_t tTo);
tagBARWINDOW FirstWindow(const tagBARREQUEST& request);

// Moves the request's window start back and answers the window to ask next, or nothing when the
// request has gone back as far as it may.
std::optional<tagBARWINDOW> StepBack(tagBARREQUEST& request);

// Adds the bars of one message (oldest first) to the request, newest first: all of them for a time
// range, else only as many as are still missing, the newest of the message first. A bar whose time
// the request already holds is not taken again. Answers how many were taken.
int TakeBars(tagBARREQUEST& request, const std::vector<tagBAR>& vOldestFirst);

// Whether the request has what it asked for: its count of bars, or for a time range everything up to
// its start (intraday) or its one window (daily and weekly).
bool HasAllBars(const tagBARREQUEST& request);

}  // namespace korvane
