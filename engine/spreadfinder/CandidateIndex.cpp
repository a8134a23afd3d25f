#include "engine/spreadfinder/CandidateIndex.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

bool KeepsCandidate(int mode, const tagSPREADFINDERCANDIDATE& candidate) {
  switch (mode) {
    case CCandidateIndex::kUnderlying: return candidate.isStock != 0;
    case CCandidateIndex::kPuts: return candidate.isStock == 0 && candidate.isPut != 0;
    default: return candidate.isStock == 0 && candidate.isPut == 0;
  }
}

// Expiration keys compare as signed integers, strikes as doubles; a strike that is not a number
// sorts after every other, so that a malformed candidate cannot upset the ordering.
bool KeyLess(int mode, const tagSPREADFINDERCANDIDATE& a, const tagSPREADFINDERCANDIDATE& b) {
  if (mode == CCandidateIndex::kByExpiryKey) return a.expiryKey < b.expiryKey;
  if (std::isnan(a.strike) || std::isnan(b.strike)) return !std::isnan(a.strike) && std::isnan(b.strike);
  return a.strike < b.strike;
}

bool KeyEqual(int mode, const tagSPREADFINDERCANDIDATE& a, const tagSPREADFINDERCANDIDATE& b) {
  return !KeyLess(mode, a, b) && !KeyLess(mode, b, a);
}

}  // namespace

CCandidateIndex::CCandidateIndex(const SpreadfinderCandidateList& candidates)
    : m_candidates(candidates), m_mode(kRoot), m_groups(1) {
  m_groups[0].reserve(candidates.size());
  for (std::uint32_t i = 0; i < candidates.size(); ++i) m_groups[0].push_back(i);
}

CCandidateIndex::CCandidateIndex(const SpreadfinderCandidateList& candidates, int mode,
                                 std::vector<Group> groups)
    : m_candidates(candidates), m_mode(mode), m_groups(std::move(groups)) {}

CCandidateIndex& CCandidateIndex::GetChild(int mode) {
  if (mode < 0 || mode >= kModeCount) throw std::out_of_range("candidate index mode");
  auto& child = m_children[mode];
  if (!child) {
    auto groups = mode <= kCalls ? FilteredGroups(mode) : RegroupedByKey(mode);
    child.reset(new CCandidateIndex(m_candidates, mode, std::move(groups)));
  }
  return *child;
}

// Every group keeps its place and its order, even when nothing of it remains.
std::vector<CCandidateIndex::Group> CCandidateIndex::FilteredGroups(int mode) const {
  std::vector<Group> groups;
  groups.reserve(m_groups.size());
  for (const Group& group : m_groups) {
    Group& kept = groups.emplace_back();
    for (std::uint32_t position : group)
      if (KeepsCandidate(mode, m_candidates[position])) kept.push_back(position);
  }
  return groups;
}

// The flat sequence is ordered by key and poured back into the node's group sizes; every group is
// then split where the key changes, and empty groups are dropped. Equal keys keep their flat order.
std::vector<CCandidateIndex::Group> CCandidateIndex::RegroupedByKey(int mode) const {
  Group flat;
  for (const Group& group : m_groups) flat.insert(flat.end(), group.begin(), group.end());
  std::stable_sort(flat.begin(), flat.end(), [&](std::uint32_t a, std::uint32_t b) {
    return KeyLess(mode, m_candidates[a], m_candidates[b]);
  });

  std::vector<Group> groups;
  auto next = flat.begin();
  for (const Group& sized : m_groups) {
    const auto end = next + static_cast<std::ptrdiff_t>(sized.size());
    for (auto it = next; it != end; ++it) {
      if (it == next || !KeyEqual(mode, m_candidates[*(it - 1)], m_candidates[*it]))
        groups.emplace_back();
      groups.back().push_back(*it);
    }
    next = end;
  }
  return groups;
}
