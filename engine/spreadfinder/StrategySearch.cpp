/*
 * Runs a depth-first search that fills a strategy's legs in definition order, one stage at a time.
 * Candidates come from the index node for each stage, and each recursive call carries the legs
 * chosen so far. A stage covers the run of legs from first that belong to it. A chain that reaches
 * the end goes to Complete, which prices and sizes the combination and appends it through
 * m_matches. The cancel poll runs between steps and ends the whole recursion by throwing.
 */
#include "engine/spreadfinder/StrategySearch.h"

#include <algorithm>

#include "engine/spreadfinder/CapitalSizing.h"
#include "engine/spreadfinder/SpreadfinderCandidate.h"

namespace {

enum Stage : int { kUnderlyingStage = 0, kCallStage = 1, kPutStage = 2 };

// Grouping is used only when the relations tie every leg to the next one by "=".
bool AllLegsEqual(const std::vector<tagLEGRELATION>& relations, std::size_t legCount) {
  // Only the count and the operators are checked: three legs need exactly two relations, all of
  // them '='.
  return legCount > 0 && relations.size() == legCount - 1 &&
         std::all_of(relations.begin(), relations.end(), [](const tagLEGRELATION& r) { return r.op == kRelEqual; });
}

// The call stage accepts every non-put leg and the put stage accepts every leg. StageEnd stops at
// the first leg outside the stage, so with legs ordered underlying, calls, puts, each stage takes
// only its own run.
bool BelongsToStage(const tagSTRATEGYLEG& leg, int stage) {
  switch (stage) {
    case kUnderlyingStage: return leg.isUnderlying != 0;
    case kCallStage: return leg.isPut == 0;
    default: return true;
  }
}

// The tuple's first position that repeats an earlier one or, for tuples of several legs, that an
// accepted tuple of this group already used; k when there is none.
std::size_t FirstRejectedDigit(const std::vector<std::size_t>& tuple, const std::vector<char>& used) {
  const std::size_t k = tuple.size();
  for (std::size_t p = 0; p < k; ++p) {
    // The used check applies only to tuples of several legs, so a single-leg stage may offer the
    // same candidate again.
    if (k > 1 && used[tuple[p]]) return p;
    for (std::size_t q = 0; q < p; ++q)
      if (tuple[q] == tuple[p]) return p;
  }
  return k;
}

// Moves to the next tuple in lexicographic order that differs at digit p or before (so every tuple
// sharing the first p + 1 digits is passed over); false after the last tuple.
bool AdvanceTuple(std::vector<std::size_t>& tuple, std::size_t p, std::size_t n) {
  // Example: with n = 3, tuple (0, 2, 1) and p = 1, the tail resets to give (0, 2, 0). Digit 1
  // then overflows to 0 and digit 0 moves to 1, giving (1, 0, 0).
  std::fill(tuple.begin() + static_cast<std::ptrdiff_t>(p) + 1, tuple.end(), 0);
  while (true) {
    if (++tuple[p] < n) return true;
    tuple[p] = 0;
    if (p == 0) return false;
    --p;
  }
}

}  // namespace

CStrategySearch::CStrategySearch(CCandidateIndex& root, const CStrategyDefinition& definition,
                                 std::int32_t capital, CancelPoll poll)
    : m_root(root),
      m_definition(definition),
      m_capital(capital),
      m_poll(std::move(poll)),
      m_groupByExpiry(AllLegsEqual(definition.expirationRelations, definition.legs.size())),
      m_groupByStrike(AllLegsEqual(definition.strikeRelations, definition.legs.size())) {}

void CStrategySearch::Run(std::vector<tagSPREADFINDERMATCH>& matches) {
  m_matches = &matches;
  // The search starts at the underlying stage with leg 0 and no legs chosen.
  SearchStage(kUnderlyingStage, 0, {});
}

std::size_t CStrategySearch::StageEnd(int stage, std::size_t first) const {
  std::size_t end = first;
  while (end < m_definition.legs.size() && BelongsToStage(m_definition.legs[end], stage)) ++end;
  return end;
}

CCandidateIndex& CStrategySearch::NodeForStage(int stage) {
  CCandidateIndex* node = &m_root;
  if (stage != kUnderlyingStage) {
    if (m_groupByExpiry) node = &node->GetChild(CCandidateIndex::kByExpiryKey);
    if (m_groupByStrike) node = &node->GetChild(CCandidateIndex::kByStrike);
    m_poll();
  }
  const int kind = stage == kUnderlyingStage ? CCandidateIndex::kUnderlying
                   : stage == kCallStage     ? CCandidateIndex::kCalls
                                             : CCandidateIndex::kPuts;
  return node->GetChild(kind);
}

void CStrategySearch::SearchStage(int stage, std::size_t first, const ChosenLegs& chosen) {
  m_poll();
  const std::size_t end = StageEnd(stage, first);
  // A stage with no legs at this point passes straight to the next stage; after the put stage,
  // every leg has been assigned.
  if (end == first) {
    if (stage < kPutStage) SearchStage(stage + 1, first, chosen);
    else Complete(chosen);
    return;
  }
  for (const Group& group : NodeForStage(stage).Groups()) {
    m_poll();
    SearchGroup(group, first, end, stage, chosen);
  }
}

void CStrategySearch::SearchGroup(const Group& group, std::size_t first, std::size_t end, int stage,
                                  const ChosenLegs& chosen) {
  const std::size_t n = group.size();
  const std::size_t k = end - first;
  // A group smaller than the stage's leg count cannot supply k distinct candidates.
  if (n < k) return;
  std::vector<char> used(n, 0);
  std::vector<std::size_t> tuple(k, 0);
  while (true) {
    const std::size_t rejected = FirstRejectedDigit(tuple, used);
    if (rejected < k) {
      if (!AdvanceTuple(tuple, rejected, n)) return;
      continue;
    }
    m_poll();
    if (RelationsHold(group, tuple, first, end, chosen)) {
      m_poll();
      // Each accepted tuple extends its own copy, so sibling tuples start from the same chosen
      // legs.
      ChosenLegs extended = chosen;
      for (std::size_t i = 0; i < k; ++i) {
        const tagSTRATEGYLEG& leg = m_definition.legs[first + i];
        extended.push_back({MakeChosenLegWord(group[tuple[i]], leg.isBuy != 0), leg.count});
        // The candidates are marked whether or not the deeper stages go on to complete a match.
        if (k > 1) used[tuple[i]] = 1;
      }
      SearchStage(stage + 1, end, extended);
    }
    if (!AdvanceTuple(tuple, k - 1, n)) return;
  }
}

bool CStrategySearch::RelationsHold(const Group& group, const std::vector<std::size_t>& tuple, std::size_t first,
                                    std::size_t end, const ChosenLegs& chosen) const {
  return RelationsHold(m_definition.strikeRelations, true, group, tuple, first, end, chosen) &&
         RelationsHold(m_definition.expirationRelations, false, group, tuple, first, end, chosen);
}

// Only relations between a leg of this stage and a leg of this or an earlier stage are judged here:
// those among earlier legs were judged before, those with a later leg are judged later.
bool CStrategySearch::RelationsHold(const std::vector<tagLEGRELATION>& relations, bool strikes,
                                    const Group& group, const std::vector<std::size_t>& tuple,
                                    std::size_t first, std::size_t end, const ChosenLegs& chosen) const {
  const auto& candidates = m_root.Candidates();
  const auto legCount = static_cast<std::int32_t>(m_definition.legs.size());
  auto candidateOf = [&](std::size_t leg) -> const tagSPREADFINDERCANDIDATE& {
    // Legs before first are taken from the position in the chosen word; legs of this stage are
    // taken from the group through the tuple.
    return candidates[leg < first ? ChosenLegPosition(chosen[leg].word) : group[tuple[leg - first]]];
  };
  for (const tagLEGRELATION& r : relations) {
    // A leg number out of range makes every combination fail.
    if (r.left < 0 || r.right < 0 || r.left >= legCount || r.right >= legCount) return false;
    const auto left = static_cast<std::size_t>(r.left);
    const auto right = static_cast<std::size_t>(r.right);
    // Example with four legs and stage legs 1 to 2 (first 1, end 3): relation 0-2 is judged here.
    // Relation 1-3 waits until leg 3 is assigned, and 0-0 was settled at an earlier stage.
    if (left >= end || right >= end || (left < first && right < first)) continue;
    const tagSPREADFINDERCANDIDATE& a = candidateOf(left);
    const tagSPREADFINDERCANDIDATE& b = candidateOf(right);
    const bool holds = strikes ? RelationHolds(r.op, a.strike, b.strike) : RelationHolds(r.op, a.expiryKey, b.expiryKey);
    if (!holds) return false;
  }
  return true;
}

void CStrategySearch::Complete(const ChosenLegs& chosen) {
  m_poll();
  tagSPREADFINDERMATCH match;
  match.definition = &m_definition;
  // Starting at 1 means a combination whose legs all have count 1 passes 1 to SizeToCapital.
  std::int32_t largestCount = 1;
  for (const ChosenLeg& leg : chosen) {
    match.legs.push_back(MakeTradeLeg(ChosenLegPosition(leg.word), ChosenLegIsBuy(leg.word), leg.count,
                                      m_root.Candidates()));
    largestCount = std::max(largestCount, leg.count);
  }
  // A size of zero drops the combination; otherwise each leg's quantity becomes its count times
  // the size.
  const std::int32_t size = SizeToCapital(TradeLegsCost(match.legs), m_capital, largestCount);
  if (size == 0) return;
  for (CTradeLeg& leg : match.legs) leg.quantity *= size;
  m_matches->push_back(std::move(match));
}
