#include "engine/pricing/DaysToExpiration.h"

#include <algorithm>

namespace {

constexpr int kSecondsPerDay = 86400;

int MinuteOfDay(int time) { return (time % kSecondsPerDay) / 60; }

}  // namespace

int DaysToExpiration(int expiration, int lastBarTime) {
  return std::max(expiration / kSecondsPerDay - lastBarTime / kSecondsPerDay, 0);
}

int SessionDayAdjustment(int lastBarTime, int sessionStart, int sessionEnd) {
  const int last = MinuteOfDay(lastBarTime);
  const int end = MinuteOfDay(sessionEnd);
  const int total = end - MinuteOfDay(sessionStart);
  int remaining = end - last;
  // The last ten minutes of the session count two minutes short, so that a bar stamped just
  // before the close already ends the day.
  if (last > end - 10) remaining -= 2;
  remaining = std::min(std::max(remaining, 0), total);
  return total > 0 ? (total - remaining) / total : 0;
}
