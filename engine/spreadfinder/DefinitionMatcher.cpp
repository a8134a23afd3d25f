/*
 * Tests a position's legs against a strategy definition by trying every ordering of the legs: in
 * each ordering, position leg order[d] stands for definition leg d. An ordering fits when every
 * pair agrees in side and kind, passes its quantity test, and keeps the strike and expiration
 * relations between the paired legs. The first fitting ordering yields the definition's name.
 */
#include "engine/spreadfinder/DefinitionMatcher.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace {

// Any op outside the five named ones tests equality.
bool QuantityHolds(std::int32_t op, std::int32_t left, std::int32_t right) {
  switch (op) {
    case kLegNotEqual: return left != right;
    case kLegAtMost: return left <= right;
    case kLegAtLeast: return left >= right;
    case kLegLess: return left < right;
    case kLegGreater: return left > right;
    default: return left == right;
  }
}

// Stock must match underlying and buy must match buy; put or call matters only for option legs.
bool SameKind(const tagSTRATEGYLEG& d, const CTradeLeg& leg) {
  if ((leg.isStock != 0) != (d.isUnderlying != 0) || (leg.isBuy != 0) != (d.isBuy != 0)) return false;
  return d.isUnderlying || (leg.isPut != 0) == (d.isPut != 0);
}

// The quantity test of one leg; the first ratio-tested leg fixes the base.
bool QuantityFits(const tagSTRATEGYLEG& d, const CTradeLeg& leg, std::optional<std::int32_t>& base) {
  // Legs of any other quantity kind pass untested.
  if (d.quantityKind != kQuantityRatio && d.quantityKind != kQuantityAbsolute) return true;
  if (leg.quantity < 0) throw std::invalid_argument("negative quantity on a strategy leg");
  if (d.quantityKind == kQuantityAbsolute) return QuantityHolds(d.quantityOp, leg.quantity, d.count);
  // A count of zero or less fails the leg instead of dividing.
  if (d.count <= 0) return false;
  // Integer division truncates: quantity 5 over count 2 gives multiple 2, equal to a base of 2 set
  // by quantity 4 over count 2.
  const std::int32_t multiple = leg.quantity / d.count;
  if (!base) base = multiple;
  return QuantityHolds(d.quantityOp, multiple, *base);
}

bool LegsFit(const std::vector<CTradeLeg>& legs, const std::vector<std::size_t>& order,
             const CStrategyDefinition& definition) {
  // Starts empty for each ordering, so a base fixed by one ordering never carries into the next.
  std::optional<std::int32_t> base;
  for (std::size_t d = 0; d < definition.legs.size(); ++d) {
    const CTradeLeg& leg = legs[order[d]];
    if (!SameKind(definition.legs[d], leg) || !QuantityFits(definition.legs[d], leg, base)) return false;
  }
  return true;
}

bool InRange(const tagLEGRELATION& relation, std::size_t legCount) {
  return relation.left >= 0 && relation.right >= 0 && static_cast<std::size_t>(relation.left) < legCount &&
         static_cast<std::size_t>(relation.right) < legCount;
}

bool RelationsFit(const std::vector<CTradeLeg>& legs, const std::vector<std::size_t>& order,
                  const CStrategyDefinition& definition) {
  for (const tagLEGRELATION& r : definition.strikeRelations) {
    // A relation naming a leg index past the leg count rejects every ordering.
    if (!InRange(r, order.size())) return false;
    if (!RelationHolds(r.op, legs[order[r.left]].strike, legs[order[r.right]].strike)) return false;
  }
  for (const tagLEGRELATION& r : definition.expirationRelations) {
    if (!InRange(r, order.size())) return false;
    if (definition.legs[r.left].isUnderlying || definition.legs[r.right].isUnderlying) continue;
    if (!RelationHolds(r.op, legs[order[r.left]].expiration, legs[order[r.right]].expiration)) return false;
  }
  return true;
}

}  // namespace

const CHashedString* MatchDefinition(const std::vector<CTradeLeg>& legs, const CStrategyDefinition& definition) {
  // Unequal counts cannot pair one to one, and an empty position matches nothing.
  if (legs.empty() || legs.size() != definition.legs.size()) return nullptr;
  std::vector<std::size_t> order(legs.size());
  // Starting from the sorted identity order lets next_permutation visit all orderings before it
  // returns false.
  std::iota(order.begin(), order.end(), std::size_t{0});
  do {
    if (LegsFit(legs, order, definition) && RelationsFit(legs, order, definition)) return &definition.name;
  } while (std::next_permutation(order.begin(), order.end()));
  return nullptr;
}
