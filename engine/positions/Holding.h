#pragma once
// CHolding: the net holding of one symbol inside one position, built first-in first-out from the
// position's trades of that symbol: a list of open lots, oldest first, all of one side (a holding is
// long or short, never both) and none of them empty. A trade of the other side consumes the oldest
// lots first; what is left of it opens a lot of its own side. Holdings are never stored: they are
// rebuilt from the trades whenever they are needed, so they always match the trade list.
//
// Kept in the header: the position rows of the symbol library rebuild holdings without linking the
// positions library.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/positions/Trade.h"

class CHolding {
 public:
  const std::u16string& GetSymbol() const { return m_strSymbol; }
  const std::vector<tagTRADELOT>& GetLots() const { return m_vLots; }

  // Names the holding's symbol and empties it.
  void Reset(const std::u16string& strSymbol) {
    m_strSymbol = strSymbol;
    m_vLots.clear();
  }

  // Applies one trade of the holding's symbol. A trade without units (0 or fewer) changes nothing.
  void ApplyTrade(const tagTRADE& trade) {
    if (trade.nUnits <= 0) return;
    const bool bBuy = trade.bIsBuy != 0;
    std::int32_t nRemaining = trade.nUnits;
    auto it = m_vLots.begin();
    while (it != m_vLots.end() && (it->bIsBuy != 0) != bBuy && nRemaining > 0) {
      const std::int32_t nTaken = it->nUnits < nRemaining ? it->nUnits : nRemaining;
      it->nUnits -= nTaken;
      nRemaining -= nTaken;
      it = it->nUnits == 0 ? m_vLots.erase(it) : it + 1;
    }
    if (nRemaining > 0) m_vLots.push_back({nRemaining, trade.dPrice, trade.bIsBuy, trade.tTime});
  }

  // The most open units a holding may count: its count is an int wherever it is read.
  static constexpr std::int64_t kMaxUnits = INT32_MAX;

  // The open units of all lots; never negative (held at kMaxUnits rather than wrapping).
  std::int32_t GetTotalUnits() const {
    const std::int64_t nTotal = CountUnits();
    return nTotal > kMaxUnits ? static_cast<std::int32_t>(kMaxUnits) : static_cast<std::int32_t>(nTotal);
  }
  // The open units of all lots, summed without a bound: a holding read from a file written before
  // the bound was kept may already hold more than kMaxUnits.
  std::int64_t CountUnits() const {
    std::int64_t nTotal = 0;
    for (const tagTRADELOT& lot : m_vLots) nTotal += lot.nUnits;
    return nTotal;
  }
  // Whether the holding may take the trade: a holding never grows past kMaxUnits, since past it the
  // count would stop while the cost of the lots went on. A trade that leaves a holding no larger than
  // it was is always taken, so one read from a file above the bound can still be reduced.
  bool CanApplyTrade(const tagTRADE& trade) const {
    CHolding after = *this;
    after.ApplyTrade(trade);
    return MayBecome(after);
  }
  // Whether the holding may become the other: the other stays within kMaxUnits, or holds no more
  // units than this one.
  bool MayBecome(const CHolding& after) const {
    const std::int64_t nAfter = after.CountUnits();
    return nAfter <= kMaxUnits || nAfter <= CountUnits();
  }
  // What the open lots cost: units times price, summed.
  double GetCost() const {
    double dCost = 0.0;
    for (const tagTRADELOT& lot : m_vLots) dCost += lot.nUnits * lot.dPrice;
    return dCost;
  }
  // The newest lot's price; 0.0 without lots.
  double GetLastPrice() const { return m_vLots.empty() ? 0.0 : m_vLots.back().dPrice; }
  // Long with no lots, or when the oldest lot is a buy.
  bool IsLong() const { return m_vLots.empty() || m_vLots.front().bIsBuy != 0; }
  bool IsEmpty() const { return m_vLots.empty(); }

 private:
  std::vector<tagTRADELOT> m_vLots;
  std::u16string m_strSymbol;
};

// The holding of the symbol's trades in the list, in list order.
inline CHolding BuildHolding(const std::vector<tagTRADE>& vTrades, const std::u16string& strSymbol) {
  CHolding holding;
  holding.Reset(strSymbol);
  for (const tagTRADE& trade : vTrades) {
    if (trade.strSymbol == strSymbol) holding.ApplyTrade(trade);
  }
  return holding;
}

// Whether a position holding the first list may hold the second instead: every symbol's holding
// built from the second may become it (CHolding::MayBecome) from the first's.
inline bool MayReplaceTrades(const std::vector<tagTRADE>& vNow, const std::vector<tagTRADE>& vAfter) {
  std::vector<std::u16string> vChecked;
  for (const tagTRADE& trade : vAfter) {
    if (std::find(vChecked.begin(), vChecked.end(), trade.strSymbol) != vChecked.end()) continue;
    vChecked.push_back(trade.strSymbol);
    if (!BuildHolding(vNow, trade.strSymbol).MayBecome(BuildHolding(vAfter, trade.strSymbol))) return false;
  }
  return true;
}
