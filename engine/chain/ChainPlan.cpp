/*
 * Builds the option rows for a chain request. PlanOptionChain merges each month's (root, month)
 * definition sets into one set per month start, and queues strike-list requests for the roots that
 * have none yet. ChooseAroundPrice then walks each month's sorted set outwards from the last
 * price. The side counters let a negative strikes count take every definition on that side.
 */
#include "engine/chain/ChainPlan.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "engine/chain/SeriesSelection.h"

namespace {

// What one side of the price may still take; a negative count is unlimited.
struct tagSIDECOUNTS {
  std::int32_t nCalls;
  std::int32_t nPuts;

  // A side stops wanting only once both counters reach 0. A negative counter keeps it wanting.
  bool Wants() const { return nCalls != 0 || nPuts != 0; }
};

// Returns whether one more may be taken: 0 refuses, and a positive count is decremented.
bool TakeFrom(std::int32_t& nLeft) {
  if (nLeft == 0) return false;
  if (nLeft > 0) --nLeft;  // an unlimited count stays as it is
  return true;
}

void Consider(const tagOPTIONSYMBOL& definition, tagSIDECOUNTS& side, std::vector<tagOPTIONSYMBOL>& vTaken) {
  // A definition with nPut nonzero draws on the put count, and any other on the call count.
  if (TakeFrom(definition.nPut != 0 ? side.nPuts : side.nCalls)) vTaken.push_back(definition);
}

// The definitions of one month, merged over the series of the selection.
struct tagMONTHCHAIN {
  std::int32_t nStrikes;
  OptionDefinitionSet definitions;
};

}  // namespace

std::vector<tagOPTIONSYMBOL> ChooseAroundPrice(const OptionDefinitionSet& chain, std::int32_t nStrikes, double dLast) {
  std::vector<tagOPTIONSYMBOL> vTaken;
  const auto pivot = std::find_if(chain.begin(), chain.end(), [dLast](const tagOPTIONSYMBOL& definition) {
    // The pivot is the first strike at or above dLast. With strikes 100 and 105 and dLast 101.5,
    // the up side starts at 105 and the down side at 100. A NaN dLast makes the pivot the first
    // definition.
    return !(static_cast<double>(definition.fStrike) < dLast);
  });
  tagSIDECOUNTS up{nStrikes, nStrikes};
  tagSIDECOUNTS down{nStrikes, nStrikes};
  auto itUp = pivot;
  auto itDown = pivot;
  // Each pass offers one definition to each side that has any left, so rows alternate up, down,
  // outwards. A side whose counts reached 0 keeps stepping, but it refuses what it meets.
  while ((itDown != chain.begin() && down.Wants()) || (itUp != chain.end() && up.Wants())) {
    if (itUp != chain.end()) Consider(*itUp, up, vTaken);
    if (itDown != chain.begin()) Consider(*std::prev(itDown), down, vTaken);
    if (itDown != chain.begin()) --itDown;
    if (itUp != chain.end()) ++itUp;
  }
  return vTaken;
}

tagCHAINPLAN PlanOptionChain(SeriesSelectionMap& mSeries, const OptionDefinitionMap& mDefinitions, double dLast,
                             bool bCanRequestStrikes, MonthStartFunction pMonthStart) {
  tagCHAINPLAN plan;
  std::map<std::int32_t, tagMONTHCHAIN> mChains;  // by month start
  for (auto& [strRoot, series] : mSeries) {
    for (const tagEXPIRYMONTH& month : series.setMonths) {
      const std::int32_t tMonth = pMonthStart(month.wYear, month.wMonth);
      const auto itDefinitions = mDefinitions.find({strRoot, tMonth});
      if (itDefinitions == mDefinitions.end()) {
        // Only a series still at STRIKES_NONE is asked for, so a requested or received series is
        // not asked again.
        if (bCanRequestStrikes && StrikeListState(series) == STRIKES_NONE) {
          SetStrikeListState(series, STRIKES_REQUESTED);
          plan.vStrikeRequests.push_back(strRoot);
        }
        continue;
      }
      // The first series to reach a month fixes its strikes count. Later series only add
      // definitions, and an existing strike and type keeps the earlier one.
      tagMONTHCHAIN& chain = mChains.try_emplace(tMonth, tagMONTHCHAIN{series.nStrikes, {}}).first->second;
      chain.definitions.insert(itDefinitions->second.begin(), itDefinitions->second.end());
    }
  }
  // mChains is a std::map, so months come out in ascending month-start order.
  for (const auto& [tMonth, chain] : mChains) {
    std::vector<tagOPTIONSYMBOL> vTaken = ChooseAroundPrice(chain.definitions, chain.nStrikes, dLast);
    plan.vChosen.insert(plan.vChosen.end(), std::make_move_iterator(vTaken.begin()),
                        std::make_move_iterator(vTaken.end()));
  }
  return plan;
}
