#pragma once
// The series of one technical indicator column, keyed by name hash. Names are hashed from the seed
// of the innermost call scope, so every call of an indicator function has series of its own; the
// six base fields ("Open", "High", "Low", "Close", "Volume", "DailyLimit") are hashed from 0 and so
// are shared by every call.

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/indicators/BarSeries.h"

// Folds UTF-16 units into h: h = h * 33 + unit, unsigned 32-bit.
inline std::uint32_t FoldHash(std::uint32_t h, std::uint32_t unit) { return h * 33u + unit; }
std::uint32_t FoldHash(std::uint32_t h, std::u16string_view units);

class CSeriesStore {
 public:
  CSeriesStore() = default;
  ~CSeriesStore();
  CSeriesStore(const CSeriesStore&) = delete;
  CSeriesStore& operator=(const CSeriesStore&) = delete;

  // The series of that name in the current scope, made empty on first use. Names whose hashes
  // collide share one series.
  CBarSeries* GetSeries(std::u16string_view name);
  static bool IsBaseField(std::u16string_view name);

  // One new bar for every series, carrying its newest value.
  void AdvanceBar();
  // Keeps the newest `count` values of every series; 1 on success.
  int Trim(int count);
  // Drops every series and every scope.
  void Clear();

  // Call scopes (see CSeriesScope): enter with the scope's key hash, leave restores the seed.
  void EnterScope(std::uint32_t keyHash);
  void LeaveScope();
  std::uint32_t Seed() const { return m_uSeed; }
  std::size_t ScopeDepth() const { return m_vSeedStack.size(); }
  std::size_t SeriesCount() const { return m_mSeries.size(); }

 private:
  std::unordered_map<std::uint32_t, std::unique_ptr<CBarSeries>> m_mSeries;
  std::vector<std::uint32_t> m_vSeedStack;
  std::uint32_t m_uSeed = 0;
};
