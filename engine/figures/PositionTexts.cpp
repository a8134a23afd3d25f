// The text figures of a position: its status, the description of its legs and the name of the
// strategy they form.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

#include "engine/figures/PositionFigures.h"
#include "engine/figures/PositionLegReads.h"
#include "engine/spreadfinder/PositionIDKeeper.h"
#include "engine/spreadfinder/SpreadfinderApi.h"
#include "engine/spreadfinder/TradeLeg.h"
#include "engine/symbols/Symbol.h"

namespace {

// Units of the underlying one option contract stands for.
constexpr std::int64_t kUnitsPerContract = 100;

// The most legs a strategy of the catalogue has; a position with more is "complex" at once.
constexpr int kMostStrategyLegs = 4;

enum class ELegText { Description, Identification };

// The side, quantity and option terms of one leg; false when a value it needs has none. Stock legs
// carry a put flag of 1, a strike of 0.0 and no expiration (-1), as every list of trade legs does.
bool MakeTradeLeg(const tagPOSITIONLEG& leg, int nOwnerKey, ELegText use, CTradeLeg& out) {
  out = CTradeLeg{};
  out.isStock = leg.IsOption() ? 0 : 1;
  out.isBuy = leg.IsLong() ? 1 : 0;
  out.isPut = 1;
  out.expiration = -1;
  std::int64_t nQuantity = leg.pHolding->GetTotalUnits();
  if (leg.IsOption()) {
    int nExpiration = 0;
    int nType = 0;
    if (!ReadLegInt(*leg.pSymbol, u"Expiration Date", nOwnerKey, nExpiration) ||
        !ReadLegDouble(*leg.pSymbol, u"Strike", nOwnerKey, out.strike) ||
        !ReadLegInt(*leg.pSymbol, u"OpType", nOwnerKey, nType)) {
      return false;
    }
    out.expiration = nExpiration;
    out.isPut = nType;
    if (use == ELegText::Identification) nQuantity *= kUnitsPerContract;
  }
  out.quantity = static_cast<std::int32_t>(std::min<std::int64_t>(nQuantity, std::numeric_limits<std::int32_t>::max()));
  const bool bPriced = use == ELegText::Description || leg.IsOption();
  if (bPriced && !ReadLegDouble(*leg.pSymbol, u"Last", nOwnerKey, out.price)) return false;
  if (use == ELegText::Description) out.symbol = CHashedString(std::u16string_view(leg.pSymbol->GetName()));
  return true;
}

// Every leg as a trade leg; false when a leg has no symbol or a value it needs has none.
bool MakeTradeLegs(const CPositionLegs& legs, int nOwnerKey, ELegText use, std::vector<CTradeLeg>& vOut) {
  vOut.assign(static_cast<std::size_t>(legs.Count()), CTradeLeg{});
  for (int i = 0; i < legs.Count(); ++i) {
    const tagPOSITIONLEG leg = legs.At(i);
    if (leg.pSymbol == nullptr || !MakeTradeLeg(leg, nOwnerKey, use, vOut[i])) return false;
  }
  return true;
}

}  // namespace

bool ComputePositionStatus(CSymbol& position, int nOwnerKey, std::u16string& strOut) {
  CPositionLegs legs;
  if (!legs.Read(position, nOwnerKey)) return false;
  strOut = legs.AllHeld() ? u"Active" : u"Inoperative";
  return true;
}

bool ComputePositionDescription(CSymbol& position, int nOwnerKey, std::u16string& strOut) {
  try {
    CPositionLegs legs;
    std::vector<CTradeLeg> vLegs;
    if (!legs.Read(position, nOwnerKey) || !MakeTradeLegs(legs, nOwnerKey, ELegText::Description, vLegs)) {
      return false;
    }
    // The whole text, however many legs: nothing is cut.
    strOut = FormatTradeList(vLegs);
    return !strOut.empty();
  } catch (...) {
    return false;
  }
}

bool ComputePositionId(CSymbol& position, int nOwnerKey, std::u16string& strOut) {
  try {
    int nCount = 0;
    if (!CPositionLegs::ReadCount(position, nOwnerKey, nCount) || nCount <= 0) return false;
    strOut = kComplexPosition;
    CPositionLegs legs;
    if (nCount > kMostStrategyLegs || !legs.ReadLegs(position, nCount, nOwnerKey)) return true;
    if (!legs.AllHeld()) return false;
    std::vector<CTradeLeg> vLegs;
    if (!MakeTradeLegs(legs, nOwnerKey, ELegText::Identification, vLegs)) return true;
    const CHashedString* pName = PositionIndicatorID::CPositionIDKeeper::Instance().IdentifyPosition(vLegs);
    if (pName != nullptr) strOut = pName->Text();
    return true;
  } catch (...) {
    return false;
  }
}
