/*
 * Keeps the series in a map that owns them by hash, a creation-ordered list for the per-bar walks
 * and a 512-slot cache in front of the map, with a stack of seeds for nested call scopes. Clear
 * drops all of it but remembers how long the longest series was, so series made afterwards reserve
 * that room at once.
 */
#include "engine/indicators/SeriesStore.h"

#include <algorithm>

#include "engine/indicators/CalcContext.h"

namespace {

// No more room than the longest window a column keeps (it is trimmed when it passes this), so that
// a series once read very far back does not make every later series that long.
constexpr std::size_t kLongestReserve =
    static_cast<std::size_t>(CCalcContext::kMaxBars + CCalcContext::kMaxBars / 4 + 2);

}  // namespace

CSeriesStore::~CSeriesStore() { Clear(); }

bool CSeriesStore::IsBaseField(std::u16string_view name) { return IsBaseFieldHash(FoldHash(0, name)); }

CBarSeries* CSeriesStore::GetSeries(std::u16string_view name) { return SeriesNamed(CSeriesName(name)); }

CBarSeries* CSeriesStore::FindOrMakeInMap(std::uint32_t hash) {
  // operator[] inserts an empty slot for a new hash; only then is the series made, reserved and
  // listed.
  std::unique_ptr<CBarSeries>& slot = m_mSeries[hash];
  if (!slot) {
    slot = std::make_unique<CBarSeries>(hash);
    if (m_uReserve > 0) slot->Reserve(m_uReserve);
    m_vSeries.push_back(slot.get());
  }
  // Same slot formula as FindOrMake; a later hash landing on this slot evicts this one, which then
  // comes from the map again.
  m_aRecent[(hash ^ (hash >> 9) ^ (hash >> 18)) % kRecentSlots] = RecentSeries{hash, slot.get()};
  return slot.get();
}

void CSeriesStore::AdvanceBar() {
  ++m_iBarsAdvanced;
  for (CBarSeries* series : m_vSeries) series->AppendCarry();
}

int CSeriesStore::Trim(int count) {
  const std::size_t keep = static_cast<std::size_t>(std::max(count, 0));
  m_mMemos.clear();
  for (CBarSeries* series : m_vSeries) {
    // Stops at the first series not owning its values and returns 0; series before it in creation
    // order are already trimmed, and the memos are gone either way.
    if (!series->OwnsValues()) return 0;
    series->KeepNewest(keep);
  }
  return 1;
}

void CSeriesStore::Clear() {
  std::size_t longest = 0;
  for (const CBarSeries* series : m_vSeries) longest = std::max(longest, series->ValueCount());
  // Measured before the series are dropped, and capped at the longest window kept.
  m_uReserve = std::min(longest, kLongestReserve);
  m_vSeries.clear();
  m_mSeries.clear();
  m_aRecent.fill(RecentSeries{});
  m_mMemos.clear();
  m_iBarsAdvanced = 0;
  m_vSeedStack.clear();
  m_uSeed = 0;
}

void CSeriesStore::EnterScope(std::uint32_t keyHash) {
  m_vSeedStack.push_back(m_uSeed);
  m_uSeed = SeedInside(keyHash);
}

void CSeriesStore::LeaveScope() {
  // Clear empties the stack, so a scope that outlives a Clear leaves without changing the seed.
  if (m_vSeedStack.empty()) return;
  m_uSeed = m_vSeedStack.back();
  m_vSeedStack.pop_back();
}
