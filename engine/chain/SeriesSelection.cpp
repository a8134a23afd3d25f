/*
 * Reduces the series list to the earliest month at the front of any series' month set, dropping
 * series that lack it.
 */
#include "engine/chain/SeriesSelection.h"

#include <optional>

void KeepNearestMonth(SeriesSelectionMap& mSeries, std::int32_t nStrikes) {
  std::optional<tagEXPIRYMONTH> nearest;
  for (const auto& [strRoot, series] : mSeries) {
    // Only each set's first month is compared, which is its smallest under the set's ordering.
    if (!series.setMonths.empty() && (!nearest || *series.setMonths.begin() < *nearest)) {
      nearest = *series.setMonths.begin();
    }
  }
  for (auto it = mSeries.begin(); it != mSeries.end();) {
    tagSERIESSELECTION& series = it->second;
    // When no series has months, nearest stays empty and every series is erased.
    if (!nearest || series.setMonths.count(*nearest) == 0) {
      it = mSeries.erase(it);
      continue;
    }
    series.setMonths = {*nearest};
    series.nReserved1 = SERIES_SELECTED;
    series.nStrikes = nStrikes;
    ++it;
  }
}
