/*
 * Reorders a definition's legs into search order and renumbers its relations to match. It also
 * ranks definitions by the largest quantity kind and the largest operator found among their legs.
 */
#include "engine/spreadfinder/StrategyDefinition.h"

#include <algorithm>
#include <utility>

namespace {

void SwapLegNumbers(std::vector<tagLEGRELATION>& relations, std::int32_t i, std::int32_t j) {
  // Maps i to j and j to i, and leaves every other leg number unchanged.
  auto swapped = [&](std::int32_t leg) { return leg == i ? j : leg == j ? i : leg; };
  for (tagLEGRELATION& relation : relations) {
    relation.left = swapped(relation.left);
    relation.right = swapped(relation.right);
  }
}

// Example: with legs [put, call], the call (isPut 0) meets a put before it, so the two swap.
bool BelongsBefore(const tagSTRATEGYLEG& later, const tagSTRATEGYLEG& earlier) {
  return (later.isUnderlying && !earlier.isUnderlying) || (!later.isPut && earlier.isPut);
}

struct QuantityRank {
  std::int32_t kind = 0;
  std::int32_t op = 0;
};

QuantityRank RankOf(const CStrategyDefinition& definition) {
  QuantityRank rank;
  for (const tagSTRATEGYLEG& leg : definition.legs) {
    rank.kind = std::max(rank.kind, leg.quantityKind);
    rank.op = std::max(rank.op, leg.quantityOp);
  }
  return rank;
}

}  // namespace

bool CStrategyDefinition::IsExact() const {
  return std::all_of(legs.begin(), legs.end(),
                     [](const tagSTRATEGYLEG& leg) { return leg.quantityOp == kLegEqual; });
}

void NormalizeDefinitionLegs(CStrategyDefinition& definition) {
  auto& legs = definition.legs;
  const auto count = static_cast<std::int32_t>(legs.size());
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t j = i + 1; j < count; ++j) {
      // Each pair is compared once. After a swap, the leg now at i is the one compared with the
      // remaining j values.
      if (!BelongsBefore(legs[j], legs[i])) continue;
      std::swap(legs[i], legs[j]);
      SwapLegNumbers(definition.strikeRelations, i, j);
      SwapLegNumbers(definition.expirationRelations, i, j);
    }
  }
}

bool CompareDefinitionOrder(const CStrategyDefinition& p, const CStrategyDefinition& q) {
  const QuantityRank rp = RankOf(p);
  const QuantityRank rq = RankOf(q);
  // Example: p with kind 2 and op 3, against q with kind 1 and op 5, gives true because q's kind
  // is smaller.
  return rq.kind < rp.kind || rq.op < rp.op;
}
