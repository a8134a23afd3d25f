/*
 * Turns each leg symbol of a position into a trade leg. The leg names and their symbol objects are
 * fetched as two lists paired by index. Each pair goes through MakeLeg, which takes the side and
 * quantity from the position's holding of that leg and everything else from the leg symbol's raw
 * column values.
 */
#include "engine/positions/PositionTradeLegs.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/symbols/PositionSymbol.h"
#include "engine/symbols/RawFields.h"

namespace {

// Units of the underlying one option contract stands for.
constexpr std::int32_t kUnitsPerContract = 100;

// A column value of the leg's symbol, read into room for either answer (an int or a double).
union tagLEGVALUE {
  std::int32_t n;
  double d;
};

bool ReadLegValue(CSymbol& symbol, const char16_t* pszColumn, int nOwnerKey, tagLEGVALUE& value) {
  // The value is cleared first so each read starts from zero; a leg field is assigned only when
  // its read reports success.
  value = tagLEGVALUE{};
  return symbol.GetRaw(pszColumn, nullptr, &value, nOwnerKey);
}

void ReadPrice(CSymbol* pSymbol, int nOwnerKey, CTradeLeg& leg) {
  tagLEGVALUE value;
  if (pSymbol != nullptr && ReadLegValue(*pSymbol, u"Last", nOwnerKey, value)) leg.price = value.d;
}

void ReadOptionTerms(CSymbol& option, int nOwnerKey, CTradeLeg& leg) {
  tagLEGVALUE value;
  if (ReadLegValue(option, u"OpType", nOwnerKey, value)) leg.isPut = value.n;
  if (ReadLegValue(option, u"Strike", nOwnerKey, value)) leg.strike = value.d;
  if (ReadLegValue(option, u"Expiration Date", nOwnerKey, value)) leg.expiration = value.n;
}

CTradeLeg MakeLeg(CPositionSymbol& position, const std::u16string& strLeg, CSymbol* pSymbol, enumTradeLegUse use,
                  int nOwnerKey) {
  CTradeLeg leg;
  leg.isPut = 1;
  leg.expiration = -1;
  // A null symbol counts as a stock leg and is never priced.
  const bool bOption = pSymbol != nullptr && pSymbol->GetKind() == SYMBOL_KIND_OPTION;
  leg.isStock = bOption ? 0 : 1;
  CHolding holding;
  position.GetHolding(strLeg.c_str(), holding);
  leg.isBuy = holding.IsLong() ? 1 : 0;
  leg.quantity = holding.GetTotalUnits();
  if (bOption) ReadOptionTerms(*pSymbol, nOwnerKey, leg);
  if (use == enumTradeLegUse::Description) {
    leg.symbol = CHashedString(std::u16string_view(strLeg));
    ReadPrice(pSymbol, nOwnerKey, leg);
  } else if (bOption) {
    // Contracts become units of the underlying in 64 bits and are held at the int maximum: 3
    // contracts give 300, while 30,000,000 give 2,147,483,647 rather than a wrapped value.
    const std::int64_t nUnits = std::int64_t{leg.quantity} * kUnitsPerContract;
    leg.quantity = static_cast<std::int32_t>(std::min<std::int64_t>(nUnits, std::numeric_limits<std::int32_t>::max()));
    ReadPrice(pSymbol, nOwnerKey, leg);
  }
  return leg;
}

}  // namespace

std::vector<CTradeLeg> MakePositionTradeLegs(CPositionSymbol& position, enumTradeLegUse use, int nOwnerKey) {
  std::vector<std::u16string> vNames;
  position.GetLegSymbols(vNames);
  // The list is sized to the names and starts all null, so a leg whose entry stays null is built
  // as an unpriced stock leg.
  std::vector<CSymbol*> vSymbols(vNames.size(), nullptr);
  position.GetRawById(RAW_POS_ITEMS, vSymbols.data(), nullptr);
  std::vector<CTradeLeg> vLegs;
  for (std::size_t i = 0; i < vNames.size(); ++i) {
    vLegs.push_back(MakeLeg(position, vNames[i], vSymbols[i], use, nOwnerKey));
  }
  return vLegs;
}
