#pragma once
// The option chain as a row sees it: every option of its group, and the search for the option of a
// series whose strike lies a given number of strikes away from the asset price.

#include <vector>

class CSymbol;

// Every symbol of the row's group ("RawSymbolsCount", then "RawSymbols"), in the group's order;
// false when either read fails.
bool ReadChainSymbols(CSymbol* pRow, int nOwnerKey, std::vector<CSymbol*>& vOut);

// The option of type optionType (compared with each option's "OpType"; 0 calls, any other value
// puts) in the series at seriesIndex (0 the nearest expiration; out of range: the farthest) whose
// strike is strikeOffset strikes away from the asset's "Last": 0 the strike nearest to it, > 0
// counting out-of-the-money strikes, < 0 in-the-money strikes. False when a read fails, when there
// is no option of the type, or when the position falls outside the series' strikes.
bool FindSeriesOption(CSymbol* pRow, int nOwnerKey, int seriesIndex, int strikeOffset, int optionType,
                      CSymbol*& pOption);
