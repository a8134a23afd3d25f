/*
 * Files incoming option definitions under their (root, month start) key, and marks the matching
 * series as having received its strike list.
 */
#include "engine/chain/OptionDefinitions.h"

#include <ctime>

#include "engine/chain/OptionRoot.h"
#include "engine/chain/SeriesSelection.h"

std::int32_t ExpirationMonthStart(std::int32_t tExpiration, MonthStartFunction pMonthStart) {
  const std::time_t tTime = tExpiration;
  std::tm utc{};
  // gmtime_r reads the expiration as UTC, so midnight of a day stays in that day's month. The tm
  // fields are then shifted to a full year and a 1-based month.
  gmtime_r(&tTime, &utc);
  return pMonthStart(utc.tm_year + 1900, utc.tm_mon + 1);
}

int FileOptionDefinitions(std::u16string_view strUnderlying, const std::vector<tagOPTIONSYMBOL>& vDefinitions,
                          SeriesSelectionMap& mSeries, OptionDefinitionMap& mDefinitions,
                          MonthStartFunction pMonthStart) {
  int nFiled = 0;
  std::u16string strRoot;
  for (const tagOPTIONSYMBOL& definition : vDefinitions) {
    if (!IsOfUnderlying(strUnderlying, definition.strSeries)) continue;
    if (!OptionRootOf(definition.strSymbol, strRoot)) continue;
    // The map is keyed by the root name itself, so the first series of that name is the only one.
    const auto itSeries = mSeries.find(strRoot);
    if (itSeries != mSeries.end()) SetStrikeListState(itSeries->second, STRIKES_RECEIVED);
    // A definition with the same strike and type as one already filed is not stored, but it still
    // counts in nFiled.
    mDefinitions[{strRoot, ExpirationMonthStart(definition.tExpiration, pMonthStart)}].insert(definition);
    ++nFiled;
  }
  return nFiled;
}
