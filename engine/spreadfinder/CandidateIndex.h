#pragma once
// CCandidateIndex: one node of the index over a request's candidates. The root holds every candidate
// in one group; children, built on first use and kept, keep only one kind of instrument (underlying,
// puts, calls) or regroup the node's candidates by expiration key or by strike.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/spreadfinder/SpreadfinderCandidate.h"

class CCandidateIndex {
 public:
  enum Mode : int {
    kRoot = -1,
    kUnderlying = 0,
    kPuts = 1,
    kCalls = 2,
    kByExpiryKey = 3,
    kByStrike = 4,
  };
  static constexpr int kModeCount = 5;

  using Group = std::vector<std::uint32_t>;  // candidate positions in order

  // The root node over candidates, which must outlive the index.
  explicit CCandidateIndex(const SpreadfinderCandidateList& candidates);
  CCandidateIndex(const CCandidateIndex&) = delete;
  CCandidateIndex& operator=(const CCandidateIndex&) = delete;

  // The child node for mode 0 to 4: built on the first call, the same node afterwards. The node is
  // owned by this one. Not thread-safe: an index belongs to one thread at a time.
  CCandidateIndex& GetChild(int mode);

  int Mode() const { return m_mode; }
  const std::vector<Group>& Groups() const { return m_groups; }
  const SpreadfinderCandidateList& Candidates() const { return m_candidates; }

 private:
  CCandidateIndex(const SpreadfinderCandidateList& candidates, int mode, std::vector<Group> groups);

  std::vector<Group> FilteredGroups(int mode) const;
  std::vector<Group> RegroupedByKey(int mode) const;

  const SpreadfinderCandidateList& m_candidates;
  int m_mode;
  std::vector<Group> m_groups;
  std::array<std::unique_ptr<CCandidateIndex>, kModeCount> m_children;
};
