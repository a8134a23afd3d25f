#pragma once
// CLookupResults: the combinations one Spreadfinder result view received for its current search, and
// the engine positions made of them. Each combination becomes a position under the view's owner key,
// named after its strategy ("S", "S (2)", ... in arrival order within a run of one strategy)
// followed by the suffix, a newline and the key, so that two views never share a name and the grid
// can show the name without it. The option legs are valued with the search's target price, holding
// period and volatility as what-if values under the same key.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/spreadfinder/SpreadfinderMatch.h"

class CVelmoraDoc;

// The values a search prices its proposals with.
struct tagLOOKUPWHATIF {
  double dTargetPrice = 0.0;
  int nHoldingPeriod = 0;
  double dVolatility = 0.0;  // percent
};

class CLookupResults {
 public:
  explicit CLookupResults(int nOwnerKey);

  int OwnerKey() const { return m_nOwnerKey; }
  // A newline and the owner key in decimal.
  const std::string& Suffix() const { return m_suffix; }

  // Starts a new search's naming and what-if values: the asset's "Asset" value under the key becomes
  // the target price.
  void BeginSearch(CVelmoraDoc& doc, const tagLOOKUPWHATIF& whatIf);
  // Forgets the naming state (the last strategy and its count).
  void ResetNaming();
  // One combination of the current search: kept, named, and made a position with one trade per leg;
  // its full name. A name the engine already has keeps its position untouched: no trades are added.
  std::string Add(CVelmoraDoc& doc, const tagSPREADFINDERMATCH& match);
  // Combinations in arrival order, each as Add makes it, in three engine requests for all of them
  // (the what-if values read and written, and the positions with their trades): every request waits
  // for the engine's thread, so one per result would cost more than the positions themselves.
  // Their full names, in order.
  std::vector<std::string> Add(CVelmoraDoc& doc, const std::vector<tagSPREADFINDERMATCH>& matches);
  // Removes every position under the key (what this view made, and whatever a saved document left
  // there) and forgets the combinations.
  void Clear(CVelmoraDoc& doc);

  bool IsEmpty() const { return m_results.empty(); }
  std::size_t Count() const { return m_results.size(); }
  // The combination of a full position name, or null.
  const tagSPREADFINDERMATCH* Find(const std::string& fullName) const;

  // Copies the combination of a full name into the user's positions (key 0) under its name without
  // suffix or number, numbered "%s (%d)" from 2 while the engine has the name; the new name, or empty
  // when the name is no result's or the engine refused the position.
  std::string SendToChainscope(CVelmoraDoc& doc, const std::string& fullName) const;

  // The name the user sees: the text before the first newline.
  static std::string VisibleName(const std::string& fullName);
  // The strategy's name of a full name: the visible name without a trailing " (n)".
  static std::string BaseName(const std::string& fullName);
  // One trade per leg, bought or sold at the leg's price: the quantity in units for the underlying,
  // in contracts of 100 (truncated) for an option.
  static void AddLegTrades(CVelmoraDoc& doc, const std::string& position, const std::vector<CTradeLeg>& legs,
                           std::int32_t tTime);

 private:
  std::string NextName(const tagSPREADFINDERMATCH& match);
  // The what-if values of the options that the legs trade and this search has not valued yet.
  void WriteOptionWhatIf(CVelmoraDoc& doc, const std::vector<tagSPREADFINDERMATCH>& matches);

  const int m_nOwnerKey;
  const std::string m_suffix;
  tagLOOKUPWHATIF m_whatIf;
  std::u16string m_lastStrategy;
  int m_nStrategyCount = 0;
  std::vector<tagSPREADFINDERMATCH> m_results;
  std::unordered_map<std::string, std::size_t> m_index;  // full name -> result
  // Options whose what-if values this search wrote: each is written once, with the same values.
  std::set<std::string> m_valuedOptions;
};
