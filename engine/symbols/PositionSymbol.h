#pragma once
// CPositionSymbol: the row of one position, with the trades the user recorded for it in the order
// they were added. Everything the position columns compute is derived from that list: the legs
// (the distinct traded symbols, in the order of their first trade) and, per leg, the first-in
// first-out holding of its trades. A position builds no bars (resolution 0) and uses the point
// values of its legs, not one of its own. Engine thread only.
//
// Every change of the trade list tells the instance's client that position values changed and marks
// "RawPosItemsCount" and "RawPosLegs" changed, so the columns that read the legs are calculated
// again. Scheduling that calculation is the positions group's part (CPositionsGroup).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/groups/NetPositionSource.h"
#include "engine/positions/Holding.h"
#include "engine/positions/Trade.h"
#include "engine/symbols/Symbol.h"

class CPositionSymbol : public CSymbol, public INetPositionSource {
 public:
  // A position with no trades.
  CPositionSymbol(const char16_t* pszName, ISymbolGroup* pGroup, int nOwnerKey);

  // --- the trade list; nPropagate: above 0 spread the change at once, 0 only when the instance
  // propagates in real time, below 0 leave it to the refresh timer ---

  // Whether the position takes the trade: an acceptable one (IsAcceptableTrade) that its symbol's
  // holding may take (CHolding::CanApplyTrade: no holding grows past the largest count).
  bool CanAddTrade(const tagTRADE& trade) const;
  // Whether the position takes the list in place of its trades: acceptable trades only, whose
  // holdings the current ones may become (MayReplaceTrades).
  bool CanSetTrades(const std::vector<tagTRADE>& vTrades) const;
  // Appends a copy of a trade the position takes (CanAddTrade); answers its index, or -1 and changes
  // nothing when the trade is refused.
  int AddTrade(const tagTRADE& trade, int nPropagate);
  // Erases the trade at the index (later trades move down); false outside the list, or when without
  // it a holding would grow past the largest count.
  bool RemoveTrade(int nIndex, int nPropagate);
  // Replaces every trade, spreading the change at once; false, nothing changed, when the position
  // does not take the list (CanSetTrades).
  bool SetTrades(const std::vector<tagTRADE>& vTrades);
  // Removes every trade (closes the position), spreading the change at once.
  void ClearTrades();
  const std::vector<tagTRADE>& GetTrades() const { return m_vTrades; }
  // For a position being built from a stored list, before it joins its group: the trades are taken
  // as they are, without telling anyone; a holding past the largest count too, so a file loses nothing.
  void AdoptTrades(std::vector<tagTRADE> vTrades) { m_vTrades = std::move(vTrades); }

  // --- legs and holdings ---

  // The distinct trade symbols in the order of their first trade (exact comparison); answers true.
  bool GetLegSymbols(std::vector<std::u16string>& vOut) const;
  std::vector<std::u16string> LegSymbols() const;
  int GetLegCount() const;
  // The holding of the symbol's trades (exact comparison), in trade order; true when lots remain.
  // False for a null name.
  bool GetHolding(const char16_t* pszSymbol, CHolding& out) const;
  // "Units" (int, negative when short) and "Price" (double, the newest lot's) of the symbol's
  // holding, marked as a current value; false, pOut untouched, when the symbol has no open lots.
  bool GetNetPosition(const char16_t* pszSymbol, CValueRecord* pOut) override;

  // --- CSymbol ---

  // "RawPosItemsCount" (int), "RawPosItems" (one CSymbol pointer per leg, found by exact name in the
  // asset, then the positions, then the options group; null when none holds it) and "RawPosLegs"
  // (one CHolding per leg) are answered here; the caller sizes the two arrays from the count read
  // just before. Any other id is the base's.
  bool GetRawById(int nId, void* pOut, CRawArgument argument) override;
  // A change concerns the position when it is of a position and names this one or none, when it
  // names no symbol at all, when it names a symbol the position trades, or when it is the underlying
  // of an option the position trades.
  bool IsSymbol(int nKind, const char16_t* pszName) const override;

 private:
  // Tells the group the traded symbols before and after, then the instance, and marks the legs changed.
  void AfterTradesChanged(int nPropagate, const std::vector<std::u16string>& vLegsBefore);
  bool PutLegCount(void* pOut) const;
  bool PutLegSymbols(CSymbol** ppOut) const;
  bool PutLegHoldings(CHolding* pOut) const;
  CSymbol* FindLegSymbol(const char16_t* pszName) const;
  bool TradesSymbol(std::u16string_view name) const;
  bool HoldsOptionOf(const char16_t* pszAsset) const;

  std::vector<tagTRADE> m_vTrades;
};
