/*
 * Finds options in a row's option chain. ReadChainSymbols fetches every symbol of the row's group.
 * FindSeriesOption filters those symbols by type and expiration into a sorted list of distinct
 * strikes, then steps a given number of strikes away from the asset price. Column readers for
 * "OpType" and "Expiration Date" are built once per search and shared by both collection helpers,
 * so each option's record is found by index rather than by name. Every step stops at the first
 * failed read and passes false upward.
 */
#include "engine/volatility/OptionChain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

#include "engine/pricing/RowReads.h"
#include "engine/symbols/Symbol.h"
#include "engine/symbols/SymbolGroup.h"
#include "engine/volatility/ChainReader.h"

bool ReadChainSymbols(CSymbol* pRow, int nOwnerKey, std::vector<CSymbol*>& vOut) {
  int nCount = 0;
  if (!ReadRowInt(pRow, u"RawSymbolsCount", nOwnerKey, nCount)) return false;
  // A negative count is treated as zero: the vector is emptied and the call succeeds with no
  // symbols.
  vOut.assign(static_cast<std::size_t>(std::max(nCount, 0)), nullptr);
  if (nCount <= 0) return true;
  // The answer fills one entry per symbol of the group, so the room must match the group's size.
  if (pRow->GetGroup() == nullptr || pRow->GetGroup()->GetSymbolCount() != nCount) return false;
  return pRow->GetRaw(u"RawSymbols", nullptr, vOut.data(), nOwnerKey);
}

namespace {

struct CStrikeEntry {
  double strike;
  CSymbol* pOption;
};

bool IsCallType(int optionType) { return optionType == 0; }

// The distinct expirations of the options of the type, ascending.
bool CollectExpirations(const std::vector<CSymbol*>& vChain, int nOwnerKey, int optionType,
                        const CChainColumnReader& opType, const CChainColumnReader& expiration,
                        std::vector<int>& vOut) {
  // A set both drops repeated expirations and yields them in ascending order, which is what lets
  // seriesIndex 0 mean the first expiration.
  std::set<int> expirations;
  for (CSymbol* pOption : vChain) {
    int nType = 0;
    if (!opType.ReadInt(pOption, nOwnerKey, nType)) return false;
    if (nType != optionType) continue;
    int nExpiration = 0;
    if (!expiration.ReadInt(pOption, nOwnerKey, nExpiration)) return false;
    expirations.insert(nExpiration);
  }
  vOut.assign(expirations.begin(), expirations.end());
  return true;
}

// The series' strikes, each once (the first option in chain order keeps it), ascending for calls
// and descending for puts.
bool CollectStrikes(const std::vector<CSymbol*>& vChain, int nOwnerKey, int optionType, int nExpiration,
                    const CChainColumnReader& opType, const CChainColumnReader& expiration,
                    std::vector<CStrikeEntry>& vOut) {
  // This reader is keyed to the first option's group rather than the row's; an option outside that
  // group is read by name instead.
  CChainColumnReader strike(vChain.empty() ? nullptr : vChain.front(), u"Strike");
  for (CSymbol* pOption : vChain) {
    int nType = 0;
    if (!opType.ReadInt(pOption, nOwnerKey, nType)) return false;
    if (nType != optionType) continue;
    int nOptionExpiration = 0;
    if (!expiration.ReadInt(pOption, nOwnerKey, nOptionExpiration)) return false;
    if (nOptionExpiration != nExpiration) continue;
    double dStrike = 0.0;
    if (!strike.ReadDouble(pOption, nOwnerKey, dStrike)) return false;
    const bool bKnown =
        std::any_of(vOut.begin(), vOut.end(), [&](const CStrikeEntry& e) { return e.strike == dStrike; });
    if (!bKnown) vOut.push_back({dStrike, pOption});
  }
  const bool bCalls = IsCallType(optionType);
  std::stable_sort(vOut.begin(), vOut.end(), [bCalls](const CStrikeEntry& a, const CStrikeEntry& b) {
    // With puts in descending order, a larger position always means a strike farther out of the
    // money, for both types.
    return bCalls ? a.strike < b.strike : a.strike > b.strike;
  });
  return true;
}

// The position of the strike nearest to the asset price, the first in list order among equals.
std::ptrdiff_t NearestStrike(const std::vector<CStrikeEntry>& vStrikes, double dLast) {
  // A later entry replaces the best only when it is strictly closer, so a tie keeps the earlier
  // one: the lower strike for calls, the higher for puts.
  std::ptrdiff_t nBest = 0;
  for (std::size_t i = 1; i < vStrikes.size(); ++i) {
    if (std::fabs(vStrikes[i].strike - dLast) < std::fabs(vStrikes[static_cast<std::size_t>(nBest)].strike - dLast)) {
      nBest = static_cast<std::ptrdiff_t>(i);
    }
  }
  return nBest;
}

}  // namespace

bool FindSeriesOption(CSymbol* pRow, int nOwnerKey, int seriesIndex, int strikeOffset, int optionType,
                      CSymbol*& pOption) {
  CSymbol* pAsset = nullptr;
  std::vector<CSymbol*> vChain;
  if (!ReadRowSymbol(pRow, u"RawAssetSymbol", nOwnerKey, pAsset) || !ReadChainSymbols(pRow, nOwnerKey, vChain)) {
    return false;
  }
  const CChainColumnReader opType(pRow, u"OpType");
  const CChainColumnReader expiration(pRow, u"Expiration Date");
  std::vector<int> vExpirations;
  if (!CollectExpirations(vChain, nOwnerKey, optionType, opType, expiration, vExpirations)) return false;
  if (vExpirations.empty()) return false;
  // A negative or too large seriesIndex falls back to the last expiration instead of failing.
  const bool bInRange = seriesIndex >= 0 && static_cast<std::size_t>(seriesIndex) < vExpirations.size();
  const int nExpiration = bInRange ? vExpirations[static_cast<std::size_t>(seriesIndex)] : vExpirations.back();

  std::vector<CStrikeEntry> vStrikes;
  if (!CollectStrikes(vChain, nOwnerKey, optionType, nExpiration, opType, expiration, vStrikes)) return false;
  double dLast = 0.0;
  if (!ReadRowDouble(pAsset, u"Last", nOwnerKey, dLast)) return false;

  const bool bCalls = IsCallType(optionType);
  std::ptrdiff_t nBest = NearestStrike(vStrikes, dLast);
  const auto strikeAt = [&](std::ptrdiff_t n) { return vStrikes[static_cast<std::size_t>(n)].strike; };
  // A call whose nearest strike still lies more than one strike interval (and a half point) away
  // is taken one strike lower.
  if (bCalls && vStrikes.size() > 1 && nBest > 0 &&
      std::fabs(dLast - strikeAt(nBest)) - (strikeAt(1) - strikeAt(0)) > 0.5) {
    // Example with strikes 100, 105, 120 and a last price of 130: the nearest strike is 120 at
    // position 2, and |130 - 120| - (105 - 100) = 5 > 0.5, so position 1 (105) is used. The
    // interval comes from the first two strikes only.
    --nBest;
  }
  const double dBest = strikeAt(nBest);
  const bool bBeyond = bCalls ? dBest > dLast : dBest < dLast;  // already out of the money
  const bool bShort = bCalls ? dBest < dLast : dBest > dLast;   // already in the money
  // Example for calls at 90, 95, 100, 105 with a last price of 101: the nearest strike 100 lies
  // below the price, so bShort holds. Offset 1 gives 105. Offset -1 first gives position 1, which
  // is then moved back to 2, so the answer is 100 itself.
  std::ptrdiff_t nPosition = nBest + strikeOffset;
  if (strikeOffset > 0 && bBeyond) --nPosition;
  if (strikeOffset < 0 && bShort) ++nPosition;
  // An offset past either end of the list fails; it is not clamped to the outermost strike.
  if (nPosition < 0 || static_cast<std::size_t>(nPosition) >= vStrikes.size()) return false;
  pOption = vStrikes[static_cast<std::size_t>(nPosition)].pOption;
  return true;
}
