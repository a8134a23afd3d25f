#pragma once
// The pricing models and the days to expiration of one option row: each reads what it needs from
// the row through CSymbol::GetRaw under the owner key of the value set being calculated, and
// answers false when a read fails (an input without a current value); the calling column then
// records a failed calculation. The row's inputs are read in this order: "Strike", "OpType",
// "Asset", "Model Volatility", "Days To Expiration".

#include "engine/pricing/OptionModelValues.h"

class CSymbol;

// The five inputs of a pricing model; false at the first read that fails.
bool ReadOptionModelInputs(CSymbol* pRow, int nOwnerKey, COptionModelInputs& in);

bool ComputeBlackScholes(CSymbol* pRow, int nOwnerKey, double ratePercent, COptionModelValues& out);
bool ComputeBlack(CSymbol* pRow, int nOwnerKey, double ratePercent, COptionModelValues& out);
bool ComputeBjerksundStensland(CSymbol* pRow, int nOwnerKey, double ratePercent,
                               COptionModelValues& out);
// Also false when the tree cannot value the row's inputs (see BinomialModel); `out` is then
// untouched.
bool ComputeBinomial(CSymbol* pRow, int nOwnerKey, bool isEuropean, int branches,
                     double carryPercent, double ratePercent, COptionModelValues& out);

// Whole days from the asset's last bar to the row's "Expiration Date" (never below 0). With
// bAdjust, a count of one day or more loses the day when the session of the last bar's day is over
// (the row's "RawSessionStart" and "RawSessionEnd"). Reads the row's "Expiration Date", its
// "RawAssetSymbol" and that asset's "RawLastBarTime"; false when a read fails.
bool ComputeDaysToExpiration(CSymbol* pRow, int nOwnerKey, bool bAdjust, int& nDays);
