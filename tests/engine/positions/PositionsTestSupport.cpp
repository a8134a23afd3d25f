/*
 * Defines test columns for the position, option and asset groups, registers them in a prototype
 * registry, and builds an engine instance whose three groups have every column active. The
 * position columns read raw fields of a position under the owner key they are given: the leg
 * count, the signed sum of units held, and the sum of each leg's own "Last". The raw-field columns
 * expose single raw fields of options and assets. FlagsOf reads back a record's flags, and CBytes
 * writes little-endian stream bytes for the tests to feed in.
 */
#include "tests/engine/positions/PositionsTestSupport.h"

#include <cstring>

#include "columns/base/IndicatorColumnBase.h"
#include "engine/positions/Holding.h"
#include "engine/symbols/Symbol.h"
#include "tests/support/RawFieldColumn.h"

namespace {

// Short names for the column kinds, used both as a column's own kind and as the kind of a
// dependency.
constexpr int P = COLUMN_KIND_POSITION;
constexpr int O = COLUMN_KIND_OPTION;
constexpr int A = COLUMN_KIND_ASSET;

class CLegCountColumn final : public CIndicatorColumnBase {
 public:
  CLegCountColumn() : CIndicatorColumnBase(P, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CLegCountColumn>(); }

 protected:
  // Fails without touching pResult when the raw count is not available under this owner key.
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override {
    std::int32_t nCount = 0;
    if (!pSymbol->GetRaw(u"RawPosItemsCount", nullptr, &nCount, nOwnerKey)) return false;
    pResult->Values().MutableAt(0)->SetInt(nCount);
    return true;
  }

 private:
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(u"Leg Count", 1, 0);
    describer.AddOutput(CFieldValue(u"Value", nullptr, FIELD_TYPE_INT, 0));
    describer.AddDependency(P, u"RawPosItemsCount");
  }
};

class CUnitsHeldColumn final : public CIndicatorColumnBase {
 public:
  CUnitsHeldColumn() : CIndicatorColumnBase(P, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CUnitsHeldColumn>(); }

 protected:
  // Reads the count first because RawPosLegs is written into the caller's buffer, which must
  // already hold nCount holdings. Long legs add their units and short legs subtract them, so a
  // long leg of 3 and a short leg of 5 give -2.
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override {
    std::int32_t nCount = 0;
    if (!pSymbol->GetRaw(u"RawPosItemsCount", nullptr, &nCount, nOwnerKey)) return false;
    std::vector<CHolding> vLegs(static_cast<std::size_t>(nCount));
    if (!pSymbol->GetRaw(u"RawPosLegs", nullptr, vLegs.data(), nOwnerKey)) return false;
    int nUnits = 0;
    for (const CHolding& leg : vLegs) nUnits += leg.IsLong() ? leg.GetTotalUnits() : -leg.GetTotalUnits();
    pResult->Values().MutableAt(0)->SetInt(nUnits);
    return true;
  }

 private:
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(u"Units Held", 2, 0);
    describer.AddOutput(CFieldValue(u"Value", nullptr, FIELD_TYPE_INT, 0));
    describer.AddDependency(P, u"RawPosLegs");
  }
};

class CLegLastColumn final : public CIndicatorColumnBase {
 public:
  CLegLastColumn() : CIndicatorColumnBase(P, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CLegLastColumn>(); }

 protected:
  // Sums the "Last" of every leg symbol, each read under key -1 (the key FlagsOf also uses). A
  // null item or a failed read fails the whole column, so a partial sum is never stored. For
  // example, legs at 1.5 and 2.25 store 3.75.
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override {
    std::int32_t nCount = 0;
    if (!pSymbol->GetRaw(u"RawPosItemsCount", nullptr, &nCount, nOwnerKey)) return false;
    std::vector<CSymbol*> vItems(static_cast<std::size_t>(nCount));
    if (!pSymbol->GetRaw(u"RawPosItems", nullptr, vItems.data(), nOwnerKey)) return false;
    double dSum = 0.0;
    for (CSymbol* pItem : vItems) {
      double dLast = 0.0;
      if (pItem == nullptr || !pItem->GetRaw(u"Last", nullptr, &dLast, -1)) return false;
      dSum += dLast;
    }
    pResult->Values().MutableAt(0)->SetDouble(dSum);
    return true;
  }

 private:
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(u"Leg Last", 3, 0);
    describer.AddOutput(CFieldValue(u"Value", nullptr, FIELD_TYPE_DOUBLE, 0));
    // The dependency on the option kind's "Last" ties this position column to values computed in
    // the option group.
    describer.AddDependency(P, u"RawPosItemsCount");
    describer.AddDependency(O, u"Last");
  }
};

// "Last" is defined once per kind, so the asset and option groups each get a column of that name
// reading "RawLast".
constexpr tagRAWFIELDCOLUMN kAssetLast{u"Last", u"Value", A, 2, 0, u"RawLast", FIELD_TYPE_DOUBLE, A};
constexpr tagRAWFIELDCOLUMN kOptionLast{u"Last", u"Value", O, 2, 0, u"RawLast", FIELD_TYPE_DOUBLE, O};
constexpr tagRAWFIELDCOLUMN kOpType{u"OpType", u"Value", O, 22, 0, u"RawOpType", FIELD_TYPE_INT, O};
constexpr tagRAWFIELDCOLUMN kStrike{u"Strike", u"Value", O, 20, 0, u"RawStrike", FIELD_TYPE_DOUBLE, O};
constexpr tagRAWFIELDCOLUMN kExpiration{u"Expiration Date", u"Value", O, 21, 0, u"RawExpDate", FIELD_TYPE_INT, O};

}  // namespace

// Takes any registry, so the same eight prototypes can go into the shared test registry or into
// the engine's own.
void RegisterPositionTestColumns(CColumnPrototypeRegistry& registry) {
  RegisterPrototypeOf<CLegCountColumn>(registry);
  RegisterPrototypeOf<CUnitsHeldColumn>(registry);
  RegisterPrototypeOf<CLegLastColumn>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kAssetLast>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kOptionLast>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kOpType>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kStrike>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kExpiration>>(registry);
}

// The lambda runs once, on the first call; C++ runs a static local's initialiser only once even
// when threads race. The registry is never deleted, so the reference stays valid until the program
// ends.
const CColumnPrototypeRegistry& PositionTestPrototypes() {
  static const CColumnPrototypeRegistry* registry = [] {
    auto* made = new CColumnPrototypeRegistry;
    RegisterPositionTestColumns(*made);
    return made;
  }();
  return *registry;
}

// Groups 0, 1 and 2 are the asset, option and position groups. Each group's full list of column
// names is set as its active list.
CPositionsTestInstance::CPositionsTestInstance() {
  CreateGroups(PositionTestPrototypes());
  for (std::size_t i = 0; i < 3; ++i) {
    CQXIndicatorsGroup::NameList vColumns;
    Group(i).GetColumnNames(vColumns, false);
    Group(i).SetActiveIndicator(vColumns);
  }
  // Until the dependants maps are transitive (the asset group has no columns here, so the engine's
  // own passes would stop at once).
  ResolveAllDependencies();
}

// Undoes CreateGroups from the constructor.
CPositionsTestInstance::~CPositionsTestInstance() { DestroyGroups(); }

unsigned FlagsOf(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn) {
  CValueRecord record;
  if (!group.GetFieldValue(pszSymbol, pszColumn, &record, false, -1)) return 0xDEAD;
  return record.Flags();
}

// Writes the low byte first: 0x1234 becomes 34 12.
CBytes& CBytes::I16(std::uint16_t n) {
  bytes.push_back(static_cast<std::uint8_t>(n & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(n >> 8));
  return *this;
}

// Casting to unsigned makes the shifts well defined for negative values: -2 becomes FE FF FF FF.
CBytes& CBytes::I32(std::int32_t n) {
  const auto u = static_cast<std::uint32_t>(n);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  return *this;
}

CBytes& CBytes::F64(double d) {
  std::uint64_t u = 0;
  // memcpy copies the double's bit pattern without aliasing it through a pointer cast; 1.0 then
  // becomes 00 00 00 00 00 00 F0 3F.
  std::memcpy(&u, &d, sizeof u);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  return *this;
}

// size() counts UTF-16 code units, so a surrogate pair counts as 2. For u"ab": prefix 6 (2 x (2 +
// 1)), then 61 00 62 00, then 00 00, for 10 bytes in all.
CBytes& CBytes::Str(const std::u16string& str) {
  I32(static_cast<std::int32_t>(2 * (str.size() + 1)));
  for (const char16_t c : str) I16(c);
  return I16(0);
}
