#pragma once
// What a Spreadfinder search is offered from a document's option chain, and the values a search
// starts from. Every value is the document's own (owner key 0) and counts only when the engine holds
// it as current; a missing price (the largest double) counts as unreadable.

#include <optional>
#include <string>
#include <vector>

#include "engine/spreadfinder/SpreadfinderCandidate.h"

class CVelmoraDoc;

using StringArray = std::vector<std::string>;

// The smallest magnitude a price, a strike or a volatility must reach to count.
inline constexpr double kSmallestLookupValue = 0.001;
// The smallest strike and last price an option must have to be offered.
inline constexpr double kSmallestOptionPrice = 0.01;

// The asset's "Last" when it is readable and at least 0.001 in magnitude.
std::optional<double> ReadLookupAssetLast(CVelmoraDoc& doc);
// The first option's "Model Volatility" output "Volatility" in percent, when readable and at least
// 0.001 in magnitude; none also when options is empty.
std::optional<double> ReadLookupVolatility(CVelmoraDoc& doc, const StringArray& options);
// The longest "Days To Expiration" among the options less one day, at least 1 (unreadable and zero
// days skipped).
int LookupHoldingPeriod(CVelmoraDoc& doc, const StringArray& options);

// The underlying (strike: the target price; days: the holding period) when its "Last" counts, then
// every option of the document's list whose days left after the holding period are at least 1 and
// whose type, strike and prices count.
SpreadfinderCandidateList BuildLookupCandidates(CVelmoraDoc& doc, double dTargetPrice, int nHoldingPeriod);

// A number the engine holds as current for the column's first output, or its named output.
std::optional<double> ReadCurrentNumber(CVelmoraDoc& doc, int nKind, const std::string& symbol, const char* pszColumn,
                                        const char* pszOutput = nullptr);
