#pragma once
// The series of one technical indicator column, keyed by name hash. Names are hashed from the seed
// of the innermost call scope, so every call of an indicator function has series of its own; the
// six base fields ("Open", "High", "Low", "Close", "Volume", "DailyLimit") are hashed from 0 and so
// are shared by every call.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/indicators/BarSeries.h"

// What a function keeps between its calls outside the series: where a computation over the window
// stopped, so the next call resumes it instead of starting again from the window's first bar, or
// the series a call writes, so it need not look them up on every bar. The store drops every memo
// whenever its series or the values of the window may move (Clear and Trim); a memo must itself
// check that the bars it covers are the ones of the call.
class CCallMemo {
 public:
  virtual ~CCallMemo() = default;
};

// Folds UTF-16 units into h: h = h * 33 + unit, unsigned 32-bit.
constexpr std::uint32_t FoldHash(std::uint32_t h, std::uint32_t unit) { return h * 33u + unit; }
constexpr std::uint32_t FoldHash(std::uint32_t h, std::u16string_view units) {
  for (char16_t unit : units) h = FoldHash(h, static_cast<std::uint32_t>(unit));
  return h;
}

// The folds from 0 of the six base field names.
inline constexpr std::uint32_t kBaseFieldHashes[] = {FoldHash(0, u"Open"),  FoldHash(0, u"High"),
                                                     FoldHash(0, u"Low"),   FoldHash(0, u"Close"),
                                                     FoldHash(0, u"Volume"), FoldHash(0, u"DailyLimit")};
constexpr bool IsBaseFieldHash(std::uint32_t hashFromZero) {
  for (std::uint32_t base : kBaseFieldHashes) {
    if (base == hashFromZero) return true;
  }
  return false;
}

// A name as the library spells it, hashed as it is compiled: its fold from 0 and 33 to the power of
// its length, so that its fold from any start h is h x Scale() + HashFromZero().
class CSeriesName {
 public:
  template <std::size_t N>
  consteval CSeriesName(const char16_t (&name)[N])  // NOLINT: implicit from a literal by design
      : CSeriesName(std::u16string_view(name, N - 1)) {}
  constexpr explicit CSeriesName(std::u16string_view name) : m_text(name) {
    for (char16_t unit : name) {
      m_uHashFromZero = FoldHash(m_uHashFromZero, static_cast<std::uint32_t>(unit));
      m_uScale *= 33u;
    }
    m_bBaseField = IsBaseFieldHash(m_uHashFromZero);
  }

  std::u16string_view Text() const { return m_text; }
  std::uint32_t HashFromZero() const { return m_uHashFromZero; }
  std::uint32_t Scale() const { return m_uScale; }
  std::uint32_t FoldInto(std::uint32_t h) const { return h * m_uScale + m_uHashFromZero; }
  // Base fields are hashed from 0 in every scope.
  bool IsBaseField() const { return m_bBaseField; }

 private:
  std::u16string_view m_text;
  std::uint32_t m_uHashFromZero = 0;
  std::uint32_t m_uScale = 1;
  bool m_bBaseField = false;
};

class CSeriesStore {
 public:
  CSeriesStore() = default;
  ~CSeriesStore();
  CSeriesStore(const CSeriesStore&) = delete;
  CSeriesStore& operator=(const CSeriesStore&) = delete;

  // The series of that name in the current scope, made empty on first use. Names whose hashes
  // collide share one series.
  CBarSeries* GetSeries(std::u16string_view name);
  // The same for a name hashed beforehand.
  CBarSeries* SeriesNamed(const CSeriesName& name) {
    return FindOrMake(name.IsBaseField() ? name.HashFromZero() : name.FoldInto(m_uSeed));
  }
  static bool IsBaseField(std::u16string_view name);

  // One new bar for every series, carrying its newest value.
  void AdvanceBar();
  // Keeps the newest `count` values of every series; 1 on success.
  int Trim(int count);
  // Drops every series and every scope.
  void Clear();

  // Call scopes (see CSeriesScope): enter with the scope's key hash, leave restores the seed.
  void EnterScope(std::uint32_t keyHash);
  // The seed that EnterScope (keyHash) would set, without entering.
  std::uint32_t SeedInside(std::uint32_t keyHash) const {
    return FoldHash(FoldHash(m_uSeed, keyHash & 0xFFFFu), keyHash >> 16);
  }
  void LeaveScope();
  std::uint32_t Seed() const { return m_uSeed; }
  std::size_t ScopeDepth() const { return m_vSeedStack.size(); }
  std::size_t SeriesCount() const { return m_mSeries.size(); }

  // How many times AdvanceBar ran since the store was made or cleared: the bar standing n bars
  // back from the newest is bar BarsAdvanced() - n, whatever was trimmed in between.
  std::int64_t BarsAdvanced() const { return m_iBarsAdvanced; }

  // The memo of type TMemo under that key (a call's seed), made empty when there is none yet.
  template <class TMemo>
  TMemo& Memo(std::uint32_t key) {
    std::unique_ptr<CCallMemo>& slot = m_mMemos[key];
    auto* memo = dynamic_cast<TMemo*>(slot.get());
    if (memo == nullptr) {
      auto made = std::make_unique<TMemo>();
      memo = made.get();
      slot = std::move(made);
    }
    return *memo;
  }

 private:
  // The series found last under each hash slot, so that the calls made on every bar mostly skip the
  // map. Series are only ever dropped all at once (Clear), which empties this too.
  struct RecentSeries {
    std::uint32_t hash = 0;
    CBarSeries* series = nullptr;
  };
  static constexpr std::size_t kRecentSlots = 512;

  CBarSeries* FindOrMake(std::uint32_t hash) {
    const RecentSeries& recent = m_aRecent[(hash ^ (hash >> 9) ^ (hash >> 18)) % kRecentSlots];
    if (recent.series != nullptr && recent.hash == hash) return recent.series;
    return FindOrMakeInMap(hash);
  }
  CBarSeries* FindOrMakeInMap(std::uint32_t hash);

  std::unordered_map<std::uint32_t, std::unique_ptr<CBarSeries>> m_mSeries;
  std::vector<CBarSeries*> m_vSeries;  // the series of the map, in the order they were made, for the per-bar walks
  std::array<RecentSeries, kRecentSlots> m_aRecent{};
  std::unordered_map<std::uint32_t, std::unique_ptr<CCallMemo>> m_mMemos;
  std::int64_t m_iBarsAdvanced = 0;
  // How many values the longest series held when the store was last cleared (at most a full
  // window): a restart feeds the history again, and every series grows by one value per bar, so new
  // series get that much room at once instead of being copied each time they double.
  std::size_t m_uReserve = 0;
  std::vector<std::uint32_t> m_vSeedStack;
  std::uint32_t m_uSeed = 0;
};
