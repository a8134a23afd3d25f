#pragma once
// Whether the legs of a position are an instance of a strategy definition, in any order of the legs.

#include <vector>

#include "engine/spreadfinder/StrategyDefinition.h"
#include "engine/spreadfinder/TradeLeg.h"

// The definition's name when some order of legs fits the definition's legs (side, kind, quantity
// ratios on truncated multiples), its strike relations and its expiration relations (those that
// involve the underlying skipped); null otherwise. Throws std::invalid_argument for a negative
// quantity on a leg whose quantity is tested.
const CHashedString* MatchDefinition(const std::vector<CTradeLeg>& legs, const CStrategyDefinition& definition);
