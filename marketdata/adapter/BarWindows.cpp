/*
 * Builds history bar requests and walks their windows backwards in time. MakeCountRequest or
 * MakeRangeRequest sets the first window, which FirstWindow reads. TakeBars merges each answered
 * message into the request's bars, newest first, and uses setTimes to skip bar times it already
 * holds. When HasAllBars is false, StepBack moves tWindowStart back and gives the next window.
 * nWanted of -1 marks the range form, and tWindowEnd stays fixed, so the request's span keeps
 * growing.
 */
#include "marketdata/adapter/BarWindows.h"

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

// DailyStep scales by this for weekly bars, which Base marks with nInterval 1: ten weekly bars
// step back 10 x 7 x 2 days, which is 140 days.
constexpr std::int32_t WEEKLY_FACTOR = 7;

bool IsKnownResolution(enumResolution eResolution) {
  return eResolution == RES_MINUTE || eResolution == RES_DAILY || eResolution == RES_WEEKLY;
}

// Keeps times inside the int32 range the windows hold: a negative time becomes 0, and one past the
// largest int32 becomes that largest value.
std::int32_t ClampTime(std::int64_t t) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, 0, std::numeric_limits<std::int32_t>::max()));
}

// Seconds a daily or weekly request steps back at a time: two days per wanted bar, a week's worth
// for weekly bars.
std::int64_t DailyStep(const tagBARREQUEST& request) {
  return static_cast<std::int64_t>(request.nWanted) * (request.nInterval != 0 ? WEEKLY_FACTOR : 1) *
         SECONDS_PER_DAILY_BAR;
}

// For daily and weekly bars, nInterval becomes only the weekly flag that DailyStep reads (1
// weekly, 0 daily); the caller's interval is kept for minutes only.
tagBARREQUEST Base(const std::u16string& strSymbol, enumResolution eResolution, int nInterval) {
  tagBARREQUEST request;
  request.strSymbol = strSymbol;
  request.bIntraday = eResolution == RES_MINUTE;
  request.nInterval = request.bIntraday ? nInterval : (eResolution == RES_WEEKLY ? 1 : 0);
  return request;
}

}  // namespace

std::optional<tagBARREQUEST> MakeCountRequest(const std::u16string& strSymbol, enumResolution eResolution,
                                              int nInterval, int nCount, std::int64_t tNow) {
  if (!IsKnownResolution(eResolution) || nCount < 1) return std::nullopt;
  tagBARREQUEST request = Base(strSymbol, eResolution, nInterval);
  request.nWanted = nCount;
  if (request.bIntraday) {
    // UTC midnight of tNow: tNow 100000 gives the window [86400, 172800).
    const std::int64_t tMidnight = tNow - tNow % SECONDS_PER_DAY;
    request.tWindowStart = ClampTime(tMidnight);
    request.tWindowEnd = ClampTime(tMidnight + SECONDS_PER_DAY);
  } else {
    request.tWindowEnd = ClampTime(tNow);
    request.tWindowStart = ClampTime(tNow - DailyStep(request));
  }
  return request;
}

std::optional<tagBARREQUEST> MakeRangeRequest(const std::u16string& strSymbol, enumResolution eResolution,
                                              int nInterval, std::int32_t tFrom, std::int32_t tTo) {
  if (!IsKnownResolution(eResolution)) return std::nullopt;
  tagBARREQUEST request = Base(strSymbol, eResolution, nInterval);
  // -1 marks the range form for StepBack, TakeBars and HasAllBars.
  request.nWanted = -1;
  request.tWindowEnd = tTo;
  if (request.bIntraday) {
    request.tRangeStart = tFrom;
    const std::int64_t nLength = static_cast<std::int64_t>(tTo) - tFrom;
    // A ten-day range from 0 to 864000 first asks [604800, 864000).
    request.tWindowStart = nLength <= INTRADAY_RANGE_WINDOW ? tFrom : tTo - INTRADAY_RANGE_WINDOW;
  } else {
    request.tWindowStart = tFrom;
  }
  return request;
}

tagBARWINDOW FirstWindow(const tagBARREQUEST& request) { return {request.tWindowStart, request.tWindowEnd}; }

std::optional<tagBARWINDOW> StepBack(tagBARREQUEST& request) {
  // tWindowEnd never moves, so nSpan is how far back the request already reaches; an intraday
  // count request that starts with one day stops after 59 steps, once it spans 60 days.
  const std::int64_t nSpan = static_cast<std::int64_t>(request.tWindowEnd) - request.tWindowStart;
  const std::int32_t tOldStart = request.tWindowStart;
  std::int64_t tNewStart = 0;
  if (request.bIntraday) {
    if (nSpan >= INTRADAY_LOOKBACK) return std::nullopt;
    if (request.nWanted == -1) {
      if (tOldStart <= request.tRangeStart) return std::nullopt;
      tNewStart = std::max<std::int64_t>(static_cast<std::int64_t>(tOldStart) - INTRADAY_RANGE_WINDOW, request.tRangeStart);
    } else {
      tNewStart = static_cast<std::int64_t>(tOldStart) - SECONDS_PER_DAY;
    }
  } else {
    // Daily and weekly ranges have nWanted -1, so they stop after their one window.
    if (nSpan >= DAILY_LOOKBACK || request.nWanted < 1) return std::nullopt;
    tNewStart = tOldStart - DailyStep(request);
  }
  if (tNewStart < 0) return std::nullopt;
  request.tWindowStart = static_cast<std::int32_t>(tNewStart);
  // The new window ends at the old start, so no two windows overlap.
  return tagBARWINDOW{request.tWindowStart, tOldStart};
}

int TakeBars(tagBARREQUEST& request, const std::vector<tagBAR>& vOldestFirst) {
  int nTaken = 0;
  for (auto it = vOldestFirst.rbegin(); it != vOldestFirst.rend(); ++it) {
    // Read newest first: a count request holding 3 of 5 bars takes the two newest bars of a
    // message whose times are new.
    if (request.nWanted != -1 && static_cast<std::int64_t>(request.vBars.size()) >= request.nWanted) break;
    // A bar without a time cannot be recognised again; it is taken as it comes.
    if (it->tTime != VENDOR_NO_TIME && !request.setTimes.insert(it->tTime).second) continue;
    request.vBars.push_back(*it);
    ++nTaken;
  }
  return nTaken;
}

bool HasAllBars(const tagBARREQUEST& request) {
  if (request.nWanted != -1) return static_cast<std::int64_t>(request.vBars.size()) >= request.nWanted;
  return !request.bIntraday || request.tWindowStart <= request.tRangeStart;
}

}  // namespace korvane
