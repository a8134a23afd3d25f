#pragma once
// CPositionLookupCriteria: what a Spreadfinder search looks for (the strategies to evaluate, the
// capital, the holding period, the target price and the volatility) and which of these the user has
// set, so that a later opening of the criteria dialog shows the user's values rather than those
// worked out from the option chain. Flags are only ever set.
//
// Strategies are kept by name (UTF-8); stored data (the profile's defaults, a document's view state)
// names them by JenkinsHashBytes of the name, and a stored hash that names no strategy of the
// catalogue any more is dropped when read.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CArchive;

class CPositionLookupCriteria {
 public:
  // The set flags.
  static constexpr int kStrategiesSet = 1;
  static constexpr int kHoldingPeriodSet = 2;
  static constexpr int kCapitalSet = 4;
  static constexpr int kTargetPriceSet = 8;
  static constexpr int kVolatilitySet = 16;

  // The user's defaults in the application profile.
  static constexpr const char* kDefaultsSection = "PositionLookupDefaults";
  static constexpr const char* kCapitalEntry = "AvailableCapital";
  static constexpr const char* kStrategyHashesEntry = "StrategyHashes";
  static constexpr int kDefaultCapital = 5000;
  static constexpr int kDefaultHoldingPeriod = 10;

  bool IsSet(int nFlag) const { return (m_nFlags & nFlag) != 0; }
  void MarkSet(int nFlag) { m_nFlags |= nFlag; }

  // Fills what the user has not set from the profile: the capital ("AvailableCapital", 5000 when
  // missing) and the strategies ("StrategyHashes": one 32-bit little-endian hash per name). A hash
  // value that is empty, missing or not a whole number of hashes leaves the strategies as they are.
  void LoadDefaults();
  // Writes the capital and the hashes of the strategies in their order.
  void SaveDefaults() const;

  // Stores or loads the criteria: the count and hashes of the strategies, the flags, the capital,
  // the holding period, the target price and the volatility (32-bit ints, 64-bit doubles). After a
  // load the strategies and the capital count as set. A load that fails (CArchiveException) leaves
  // the criteria as they were.
  void Serialize(CArchive& ar);

  // The hashes by which stored data names the strategies.
  static std::uint32_t StrategyHash(const std::string& name);
  static std::vector<std::uint8_t> HashBytes(const std::vector<std::string>& names);
  // The catalogue's strategies (those the dialog offers) by hash; a later name of the same hash
  // replaces an earlier one.
  static std::map<std::uint32_t, std::string> CatalogueByHash();
  // The names of the hashes that the catalogue knows, in the hashes' order.
  static std::vector<std::string> NamesOfHashes(const std::vector<std::uint32_t>& hashes);

  int m_nFlags = 0;
  std::vector<std::string> m_vStrategies;
  int m_nCapital = kDefaultCapital;
  int m_nHoldingPeriod = kDefaultHoldingPeriod;
  double m_dTargetPrice = 0.0;
  double m_dVolatility = 0.0;
};

// Every exact strategy of the catalogue, in catalogue order (UTF-8).
std::vector<std::string> SpreadfinderStrategyNames();
