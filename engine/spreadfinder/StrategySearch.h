#pragma once
// CStrategySearch: the search of one strategy over a request's candidates. The legs are assigned
// stage by stage (underlying legs, then calls, then puts); within a stage every tuple of distinct
// candidates of one group is tried in lexicographic order, and a candidate that is part of an
// accepted tuple is not offered again in that group. Every complete combination is sized to the
// capital and kept when the capital buys at least one contract of it.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/spreadfinder/CandidateIndex.h"
#include "engine/spreadfinder/SpreadfinderMatch.h"
#include "engine/spreadfinder/StrategyDefinition.h"

class CStrategySearch {
 public:
  // Called often during the search; abandons it by throwing.
  using CancelPoll = std::function<void()>;

  CStrategySearch(CCandidateIndex& root, const CStrategyDefinition& definition, std::int32_t capital,
                  CancelPoll poll);

  // Appends the combinations found, in the order found. Matches appended before an abandonment stay.
  void Run(std::vector<tagSPREADFINDERMATCH>& matches);

 private:
  struct ChosenLeg {
    std::uint32_t word;  // candidate position and buy flag
    std::int32_t count;
  };
  using ChosenLegs = std::vector<ChosenLeg>;
  using Group = CCandidateIndex::Group;

  void SearchStage(int stage, std::size_t first, const ChosenLegs& chosen);
  void SearchGroup(const Group& group, std::size_t first, std::size_t end, int stage, const ChosenLegs& chosen);
  CCandidateIndex& NodeForStage(int stage);
  std::size_t StageEnd(int stage, std::size_t first) const;
  bool RelationsHold(const Group& group, const std::vector<std::size_t>& tuple, std::size_t first,
                     std::size_t end, const ChosenLegs& chosen) const;
  bool RelationsHold(const std::vector<tagLEGRELATION>& relations, bool strikes, const Group& group,
                     const std::vector<std::size_t>& tuple, std::size_t first, std::size_t end,
                     const ChosenLegs& chosen) const;
  void Complete(const ChosenLegs& chosen);

  CCandidateIndex& m_root;
  const CStrategyDefinition& m_definition;
  const std::int32_t m_capital;
  const CancelPoll m_poll;
  const bool m_groupByExpiry;
  const bool m_groupByStrike;
  std::vector<tagSPREADFINDERMATCH>* m_matches = nullptr;
};
