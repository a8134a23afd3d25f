/*
 * Maps raw field ids to their names and back. The name table is indexed by id. The reverse map is
 * built once from that table and skips entry 0, so the empty name never yields an id and
 * RawFieldId answers 0 for it as for any unknown name.
 */
#include "engine/symbols/RawFields.h"

#include <map>
#include <string_view>

// The order must follow the RAW_* constants, because index n holds the name of id n; for example,
// index 21 is RawPosItemsCount.
const char16_t* const g_RawFieldNameTable[RAW_FIELD_COUNT] = {
    u"",
    u"RawBarResolution",
    u"RawSessionStart",
    u"RawSessionEnd",
    u"RawExpDate",
    u"RawLastBarTime",
    u"RawMinMov",
    u"RawOpType",
    u"RawAssetSymbol",
    u"RawOption",
    u"RawPosition",
    u"RawAsset",
    u"RawStrike",
    u"RawLast",
    u"RawVolume",
    u"RawBid",
    u"RawAsk",
    u"RawSymbols",
    u"RawSymbolsCount",
    u"RawSeriesCount",
    u"RawSeriesExpirationDate",
    u"RawPosItemsCount",
    u"RawPosItems",
    u"RawPosLegs",
    u"RawTradeDate",
    u"RawLastBars",
    u"RawLastBarsCount",
    u"RawTotalVolume",
    u"OpenInterest",
    u"RawPointValue",
    u"RawAskSize",
    u"RawBidSize",
};

namespace {

using RawFieldIds = std::map<std::u16string_view, int>;

// Built on first use from the name table, then only read (the engine thread is its one reader).
const RawFieldIds& GetRawFieldIds() {
  // A function-local static is initialized once, on the first call.
  static const RawFieldIds ids = [] {
    RawFieldIds map;
    // Starting at 1 keeps the empty entry 0 out of the keys; the keys view the static table's
    // strings.
    for (int id = 1; id < RAW_FIELD_COUNT; ++id) map.emplace(g_RawFieldNameTable[id], id);
    return map;
  }();
  return ids;
}

}  // namespace

const char16_t* RawFieldName(int nId) {
  if (nId < 0 || nId >= RAW_FIELD_COUNT) return nullptr;
  return g_RawFieldNameTable[nId];
}

int RawFieldId(const char16_t* pszName) {
  // A null name gives 0, the same as an unknown name.
  if (pszName == nullptr) return 0;
  const RawFieldIds& ids = GetRawFieldIds();
  const auto it = ids.find(std::u16string_view(pszName));
  return it == ids.end() ? 0 : it->second;
}
