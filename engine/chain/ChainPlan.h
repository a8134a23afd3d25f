#pragma once
// The choice of the option rows of a chain: for every expiration month of the series selection, the
// definitions of all its series merged into one chain (a strike and type once, the series first in
// root order winning), and from each chain the strikes nearest the asset's last price.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/chain/OptionDefinitions.h"
#include "marketdata/contract/VendorRecords.h"

struct tagCHAINPLAN {
  // Roots whose strike lists are to be requested now, in root order; each is marked requested.
  std::vector<std::u16string> vStrikeRequests;
  // The definitions chosen, month after month, each month's nearest strikes first.
  std::vector<tagOPTIONSYMBOL> vChosen;
};

// Takes up to nStrikes calls and nStrikes puts on each side of the last price: the up side from the
// first definition whose strike is not below the price, the down side from the one just below it,
// both sides moving outwards in step. A negative count takes everything, 0 nothing.
std::vector<tagOPTIONSYMBOL> ChooseAroundPrice(const OptionDefinitionSet& chain, std::int32_t nStrikes, double dLast);

// Plans the rows of the selection around the last price. A (root, month) without definitions is
// left out: its strike list is requested once (state none -> requested) when bCanRequestStrikes,
// and the months and series whose definitions are there are built meanwhile, so one strike list
// that never arrives does not keep the rest of the chain from being shown. Each chain takes the
// strikes count of the first series that contributed to it.
tagCHAINPLAN PlanOptionChain(SeriesSelectionMap& mSeries, const OptionDefinitionMap& mDefinitions, double dLast,
                             bool bCanRequestStrikes, MonthStartFunction pMonthStart);
