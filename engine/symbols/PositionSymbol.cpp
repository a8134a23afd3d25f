/*
 * Keeps one position's trade list and answers the leg queries made from it. Each mutator first
 * checks the change with IsAcceptableTrade and the holding's CanApplyTrade, or with
 * MayReplaceTrades. It then captures the leg symbols, changes m_vTrades and runs
 * AfterTradesChanged. That hands the before and after legs to the group, notifies the instance and
 * marks the position's raw bits. Legs and holdings are never stored: each query rebuilds them from
 * m_vTrades, and FindLegSymbol resolves leg names through the instance's groups. IsSymbol decides
 * which invalidations reach the position, including those aimed at the underlying of an option it
 * holds.
 */
#include "engine/symbols/PositionSymbol.h"

#include <algorithm>
#include <cstring>

#include "engine/symbols/RawFields.h"
#include "engine/symbols/SymbolGroup.h"
#include "engine/symbols/SymbolInstance.h"

// The kind is SYMBOL_KIND_POSITION, with resolution and interval both 0, and the trade list starts
// empty.
CPositionSymbol::CPositionSymbol(const char16_t* pszName, ISymbolGroup* pGroup, int nOwnerKey)
    : CSymbol(pszName, SYMBOL_KIND_POSITION, 0, 0, pGroup, nOwnerKey) {}

// --- the trade list ---

bool CPositionSymbol::CanAddTrade(const tagTRADE& trade) const {
  // The holding is built only from the current trades of the same symbol, so trades in other legs
  // never limit this one.
  return IsAcceptableTrade(trade) && BuildHolding(m_vTrades, trade.strSymbol).CanApplyTrade(trade);
}

bool CPositionSymbol::CanSetTrades(const std::vector<tagTRADE>& vTrades) const {
  // Each trade is checked alone first, then MayReplaceTrades compares the whole current list with
  // the whole new one. all_of is true for an empty list.
  return std::all_of(vTrades.begin(), vTrades.end(), IsAcceptableTrade) && MayReplaceTrades(m_vTrades, vTrades);
}

int CPositionSymbol::AddTrade(const tagTRADE& trade, int nPropagate) {
  if (!CanAddTrade(trade)) return -1;
  // Legs are captured before the push so the group can see a symbol the trade adds; a trade in a
  // new symbol adds one leg.
  const std::vector<std::u16string> vBefore = LegSymbols();
  m_vTrades.push_back(trade);
  AfterTradesChanged(nPropagate, vBefore);
  // The new trade is last, so for the fourth trade the answer is 3.
  return static_cast<int>(m_vTrades.size()) - 1;
}

bool CPositionSymbol::RemoveTrade(int nIndex, int nPropagate) {
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_vTrades.size()) return false;
  // Without a sale that consumed part of them, the earlier buys may add up past the count.
  std::vector<tagTRADE> vAfter = m_vTrades;
  // The check works on a copy, so a refused removal leaves m_vTrades untouched.
  vAfter.erase(vAfter.begin() + nIndex);
  if (!MayReplaceTrades(m_vTrades, vAfter)) return false;
  const std::vector<std::u16string> vBefore = LegSymbols();
  // The copy is moved in only after the check; removing the last trade of a symbol drops that leg.
  m_vTrades = std::move(vAfter);
  AfterTradesChanged(nPropagate, vBefore);
  return true;
}

bool CPositionSymbol::SetTrades(const std::vector<tagTRADE>& vTrades) {
  if (!CanSetTrades(vTrades)) return false;
  const std::vector<std::u16string> vBefore = LegSymbols();
  m_vTrades = vTrades;
  // Unlike AddTrade and RemoveTrade, this always propagates at once (nPropagate 1).
  AfterTradesChanged(1, vBefore);
  return true;
}

// There is no check, since an empty list grows no holding. Clearing an already empty list still
// notifies and marks the bits.
void CPositionSymbol::ClearTrades() {
  const std::vector<std::u16string> vBefore = LegSymbols();
  m_vTrades.clear();
  AfterTradesChanged(1, vBefore);
}

std::vector<std::u16string> CPositionSymbol::LegSymbols() const {
  std::vector<std::u16string> vLegs;
  GetLegSymbols(vLegs);
  return vLegs;
}

void CPositionSymbol::AfterTradesChanged(int nPropagate, const std::vector<std::u16string>& vLegsBefore) {
  // The group gets both lists, the after list recomputed here from the changed trades, so it can
  // compare them.
  if (ISymbolGroup* pGroup = GetGroup()) pGroup->TradedSymbolsChanged(vLegsBefore, LegSymbols());
  if (ISymbolInstance* pInstance = GetInstance()) {
    pInstance->NotifyValuesChanged(SYMBOL_KIND_POSITION, GetName(), nullptr, GetOwnerKey());
  }
  // With nNewBars 0, a trade change leaves the pending new-bar count alone.
  MarkRawChanged(RAW_POSITION_TRADES_MASK, 0, nPropagate);
}

// --- legs and holdings ---

bool CPositionSymbol::GetLegSymbols(std::vector<std::u16string>& vOut) const {
  vOut.clear();
  for (const tagTRADE& trade : m_vTrades) {
    // A linear search keeps first-trade order: trades A, B, A, C give the legs A, B, C.
    if (std::find(vOut.begin(), vOut.end(), trade.strSymbol) == vOut.end()) vOut.push_back(trade.strSymbol);
  }
  return true;
}

int CPositionSymbol::GetLegCount() const {
  std::vector<std::u16string> vLegs;
  // The whole leg list is built just to count it, on every RawPosItemsCount read.
  GetLegSymbols(vLegs);
  return static_cast<int>(vLegs.size());
}

bool CPositionSymbol::GetHolding(const char16_t* pszSymbol, CHolding& out) const {
  if (pszSymbol == nullptr) return false;
  // out is overwritten on every call, even when the answer is false.
  out = BuildHolding(m_vTrades, pszSymbol);
  return !out.IsEmpty();
}

bool CPositionSymbol::GetNetPosition(const char16_t* pszSymbol, CValueRecord* pOut) {
  CHolding holding;
  // A null pOut or a holding with no lots fails before pOut is touched.
  if (pOut == nullptr || !GetHolding(pszSymbol, holding)) return false;
  CFieldValue units(u"Units", nullptr, FIELD_TYPE_INT, 0);
  // The sign follows the side: a holding that is not long with 4 units gives -4.
  units.SetInt(holding.IsLong() ? holding.GetTotalUnits() : -holding.GetTotalUnits());
  CFieldValue price(u"Price", nullptr, FIELD_TYPE_DOUBLE, 0);
  price.SetDouble(holding.GetLastPrice());
  // Old values are cleared, so only Units and Price remain in the record.
  pOut->Values().Clear();
  pOut->Values().Add(units);
  pOut->Values().Add(price);
  // This sets the has-value flag and clears failed, pending and restart, keeping any other flags.
  pOut->SetFlags((pOut->Flags() | RECORD_FLAG_HAS_VALUE) &
                 ~(RECORD_FLAG_FAILED | RECORD_FLAG_PENDING | RECORD_FLAG_RESTART));
  pOut->SetNewBarCount(0);
  return true;
}

// --- CSymbol ---

bool CPositionSymbol::GetRawById(int nId, void* pOut, CRawArgument argument) {
  // These three ids are answered without the base's CanAnswer check; every other id goes through
  // it.
  switch (nId) {
    case RAW_POS_ITEMS_COUNT:
      return PutLegCount(pOut);
    case RAW_POS_ITEMS:
      return PutLegSymbols(static_cast<CSymbol**>(pOut));
    case RAW_POS_LEGS:
      return PutLegHoldings(static_cast<CHolding*>(pOut));
    default:
      return CSymbol::GetRawById(nId, pOut, argument);
  }
}

bool CPositionSymbol::PutLegCount(void* pOut) const {
  if (pOut == nullptr) return false;
  const std::int32_t nCount = GetLegCount();
  // memcpy writes the int32 without needing pOut to be aligned for it.
  std::memcpy(pOut, &nCount, sizeof nCount);
  return true;
}

// Without legs there is nothing to write, whatever room the caller gave.
bool CPositionSymbol::PutLegSymbols(CSymbol** ppOut) const {
  std::vector<std::u16string> vLegs;
  GetLegSymbols(vLegs);
  if (vLegs.empty()) return true;
  if (ppOut == nullptr) return false;
  // Writes one pointer per leg, in leg order, so the array needs at least the leg count; a leg no
  // group holds gets null.
  for (const std::u16string& strLeg : vLegs) *ppOut++ = FindLegSymbol(strLeg.c_str());
  return true;
}

bool CPositionSymbol::PutLegHoldings(CHolding* pOut) const {
  std::vector<std::u16string> vLegs;
  GetLegSymbols(vLegs);
  if (vLegs.empty()) return true;
  if (pOut == nullptr) return false;
  // GetHolding's false for a leg without lots is ignored, so that slot still receives the empty
  // holding it built.
  for (const std::u16string& strLeg : vLegs) GetHolding(strLeg.c_str(), *pOut++);
  return true;
}

// The asset first, then the positions, then the options: the order in which the instance finds a
// symbol by name.
CSymbol* CPositionSymbol::FindLegSymbol(const char16_t* pszName) const {
  const ISymbolInstance* pInstance = GetInstance();
  if (pInstance == nullptr) return nullptr;
  for (const int nKind : {SYMBOL_KIND_ASSET, SYMBOL_KIND_POSITION, SYMBOL_KIND_OPTION}) {
    const ISymbolGroup* pGroup = pInstance->GetGroup(nKind);
    // A missing group is skipped rather than ending the search.
    CSymbol* pFound = pGroup != nullptr ? pGroup->FindSymbol(pszName) : nullptr;
    if (pFound != nullptr) return pFound;
  }
  return nullptr;
}

bool CPositionSymbol::IsSymbol(int nKind, const char16_t* pszName) const {
  // A null name concerns the position whatever the kind.
  if (pszName == nullptr) return true;
  // Measured once: every position of a group is asked, and most answer no at a length compare.
  const std::u16string_view name(pszName);
  // The position's own name counts only for a position-kind change.
  if (nKind == SYMBOL_KIND_POSITION && name == GetName()) return true;
  // TradesSymbol matches a traded name of any kind; the option lookup runs only for asset changes
  // and comes last because it resolves every leg.
  return TradesSymbol(name) || (nKind == SYMBOL_KIND_ASSET && HoldsOptionOf(pszName));
}

// An option follows every move of its underlying, so a position holding the option does as well,
// even when it trades no share of the underlying itself.
bool CPositionSymbol::HoldsOptionOf(const char16_t* pszAsset) const {
  std::vector<std::u16string> vLegs;
  GetLegSymbols(vLegs);
  return std::any_of(vLegs.begin(), vLegs.end(), [this, pszAsset](const std::u16string& strLeg) {
    const CSymbol* pLeg = FindLegSymbol(strLeg.c_str());
    // For an option leg, its own IsSymbol with the asset kind decides whether the change reaches
    // it.
    return pLeg != nullptr && pLeg->GetKind() == SYMBOL_KIND_OPTION && pLeg->IsSymbol(SYMBOL_KIND_ASSET, pszAsset);
  });
}

bool CPositionSymbol::TradesSymbol(std::u16string_view name) const {
  // An exact code-unit comparison over every trade, stopping at the first match.
  return std::any_of(m_vTrades.begin(), m_vTrades.end(),
                     [name](const tagTRADE& trade) { return std::u16string_view(trade.strSymbol) == name; });
}
